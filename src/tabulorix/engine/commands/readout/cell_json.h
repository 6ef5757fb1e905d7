#pragma once
// JSON forms of cell values and of the records the inspection commands answer. Objects are
// base::json::Object, so their keys are written in ascending byte order.

#include "base/json/record.h"
#include "base/json/value.h"
#include "tabulorix/core/value.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// Empty: null; Number: a number (null when not finite); Text: a string; Bool: a boolean;
// Error: {"error": literal}; Array: rows of values.
base::json::Value value_to_json(const core::Value& value);
// A number, or null when not finite.
base::json::Value finite_number_json(double x);

// {"alt", "bytes", "mime"}.
base::json::Value cell_picture_json(const model::CellPicture& picture);
// {"code", "output": "object"|"value", "preview", "stale", "typeName"}.
base::json::Value python_code_json(const model::PyCode& code);

// The reply of "selection.stats": {"average", "count", "max", "min", "numeric", "sum"}; the
// average is null without numbers.
base::json::ValueResult stats_to_json_value(const display::SelectionStats& stats);

}  // namespace tabulorix::engine
