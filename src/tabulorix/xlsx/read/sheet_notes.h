#pragma once
// Notes, threaded comments and note shapes of a worksheet on read, applied in that order: a
// threaded comment replaces the note of its cell, and note shapes place and show notes.

#include <expected>
#include <span>

#include "base/hash.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/worksheet_context.h"
#include "vexil/xlsx/comments.h"
#include "vexil/xlsx/vml_notes.h"
#include "vexil/xlsx/worksheet.h"

namespace tabulorix::xlsx {

// One non-threaded comment per note; "Author:\n" before the text is dropped.
void apply_sheet_notes(const vexil::xlsx::XlsxComments& notes, model::Sheet& sheet);
// The threads of one threaded comments part and their replies; `persons` maps person ids to
// display names.
void apply_threaded_comments(const base::FlatMap<std::string, std::string>& persons,
                             const XlsxElement& root, model::Sheet& sheet);
// Visibility and box of the comments already stored.
void apply_note_shapes(std::span<const vexil::xlsx::XlsxVmlNote> shapes, model::Sheet& sheet);

// The worksheet's notes, threaded comments and note shapes; an unreadable comments or threaded
// comments part is the sheet's error.
std::expected<void, XlsxReadError> read_sheet_notes(XlsxReadContext& context,
                                                    const vexil::xlsx::XlsxWorksheet& worksheet,
                                                    std::string_view sheet_name,
                                                    model::Sheet& sheet);

}  // namespace tabulorix::xlsx
