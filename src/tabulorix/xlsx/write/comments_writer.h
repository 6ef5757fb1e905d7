#pragma once
// Notes and threaded comments of a sheet: the comments part every reader knows, the threaded
// comments part, the persons part, and the VML drawing that gives each note its box.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tabulorix/model/sheet.h"

namespace tabulorix::xlsx {

// The authors of threaded comments across a save, in order of first use.
struct PersonList {
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> index;
};
std::string person_id(PersonList& persons, const std::string& author);

// For each threaded comment of the sheet, in cell order, its id and one per reply.
using ThreadIds = std::map<core::CellRef, std::vector<std::string>>;
ThreadIds thread_ids_of_sheet(const model::Sheet& sheet, std::size_t sheet_index);

std::string write_comments_part(const model::Sheet& sheet, const ThreadIds& threads);
std::string write_threaded_comments_part(const model::Sheet& sheet, const ThreadIds& threads,
                                         PersonList& persons);
std::string write_persons_part(const PersonList& persons);
// `idmap` names the sheet's blocks of 1024 shape ids; the k-th note takes id base + 1 + k.
std::string write_note_vml(const model::Sheet& sheet, std::string_view idmap,
                           std::uint64_t shape_base, std::string_view extra_shapes);

}  // namespace tabulorix::xlsx
