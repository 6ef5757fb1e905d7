// The Sheet record's text reader, compiled apart from its writer and value forms: the record is
// large enough that one file holding all three is among the slowest of the build.

#include "base/json/reader.h"
#include "tabulorix/json/sheet.h"

namespace tabulorix::json {

base::json::Status json_read_sheet_fields(base::json::Reader& r, model::Sheet& out) {
  namespace j = base::json;
  return j::Codec<model::Sheet>::read_object(r, j::Codec<model::Sheet>::desc(), out);
}

}  // namespace tabulorix::json

BASE_JSON_INSTANTIATE_RECORD_READER(tabulorix::model::Sheet);
