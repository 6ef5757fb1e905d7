// The Sheet record's value forms, compiled apart from its reader and writer (see sheet_read.cpp).

#include "tabulorix/json/sheet.h"

BASE_JSON_INSTANTIATE_RECORD_VALUES(tabulorix::model::Sheet);
