#pragma once
// Records of things placed on a sheet (tables, filters, slicers, form controls, charts, sparklines,
// pictures and shapes, comments and hyperlinks, conditional formats, validations, pivot tables,
// protection). Their owners (data tools, charts, drawing, review, formatting, pivots, protection)
// give them meaning; the model stores, copies, compares and looks them up. Field order is the JSON
// key order; enumerators are spelled as their JSON variant names, in variant order.
//
// Enumerations whose variants carry data are small structs holding a std::variant `data` of one
// nested struct per variant (`FilterCriterion::Values`, `CfRule::CellIs`, …); `kind()` gives the
// variant as an enumeration and `get_if<T>()` the variant's record.

#include "tabulorix/model/records/anchor.h"
#include "tabulorix/model/records/chart.h"
#include "tabulorix/model/records/comments.h"
#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/model/records/drawing.h"
#include "tabulorix/model/records/form_control.h"
#include "tabulorix/model/records/pivot.h"
#include "tabulorix/model/records/protection.h"
#include "tabulorix/model/records/slicer.h"
#include "tabulorix/model/records/sparkline.h"
#include "tabulorix/model/records/tables.h"
