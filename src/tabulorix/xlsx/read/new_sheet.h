#pragma once
// Every importer builds its sheets through the model's one constructor: a process-unique id from
// an atomic counter and the defaults a sheet has when the file says nothing.

#include "tabulorix/model/sheet.h"

namespace tabulorix::xlsx {

using model::new_sheet;

}  // namespace tabulorix::xlsx
