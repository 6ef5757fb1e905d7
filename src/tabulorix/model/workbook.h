#pragma once
// The whole document in memory. A Workbook is a shared snapshot: versions share their sheets, and a
// sheet is made writable only through sheet_make_mut. Field order is the JSON key order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/json/value.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/name_list.h"
#include "tabulorix/model/passthrough.h"
#include "tabulorix/model/password_hash.h"
#include "tabulorix/model/records/macro.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/style.h"

namespace tabulorix::model {

enum class DateSystem : std::uint8_t { D1900, D1904 };
enum class ShowObjects : std::uint8_t { All, Placeholders, None };
enum class CalcMode : std::uint8_t { Automatic, AutomaticExceptTables, Manual };

struct CalcSettings {
  CalcMode mode = CalcMode::Automatic;
  bool iterative = false;
  std::uint32_t max_iterations = 100;
  double max_change = 0.001;
  bool precision_as_displayed = false;
  bool r1c1 = false;
  bool operator==(const CalcSettings&) const = default;
};

struct WorkbookView {
  bool show_sheet_tabs = true;
  bool show_horizontal_scroll = true;
  bool show_vertical_scroll = true;
  std::uint32_t tab_ratio = 600;
  bool operator==(const WorkbookView&) const = default;
};

struct DocProps {
  std::string title, subject, author, company, keywords, description;
  bool operator==(const DocProps&) const = default;
};

struct PhoneticRun {
  std::uint32_t start = 0;  // UTF-16 units in the base text
  std::uint32_t end = 0;
  std::string text;
  bool operator==(const PhoneticRun&) const = default;
};

struct PhoneticProps {
  std::uint32_t font_id = 0;
  std::optional<std::string> kind;
  std::optional<std::string> alignment;
  bool operator==(const PhoneticProps&) const = default;
};

struct PhoneticString {
  std::string text;
  std::vector<PhoneticRun> runs;
  std::optional<PhoneticProps> props;
  bool operator==(const PhoneticString&) const = default;
};

struct Workbook {
  std::vector<base::Arc<Sheet>> sheets;
  NameList names;
  StyleTable styles;
  Theme theme;
  DateSystem date_system = DateSystem::D1900;
  CalcSettings calc;
  ShowObjects show_objects = ShowObjects::All;
  bool remove_personal_info = false;
  std::uint32_t active_sheet = 0;
  WorkbookView view;
  DocProps props;
  bool protected_structure = false;
  std::optional<PasswordHash> structure_password;
  std::vector<std::vector<std::string>> custom_lists;
  std::vector<std::pair<std::string, Style>> cell_styles;
  std::vector<PhoneticString> phonetics;
  base::Arc<std::vector<std::uint8_t>> vba_project;  // kept unchanged, never run
  std::optional<std::uint8_t> csv_delimiter;
  base::Arc<std::vector<Macro>> macros;

  // Not written by any file format; copies keep them.
  // Macro records as a file delivered them, until the macro loader takes them.
  std::vector<base::json::Value> macro_values;
  // Macros of a newer stored format, kept unchanged so that saving writes them back.
  base::Arc<std::vector<base::json::Value>> newer_macros;
  // Workbook-level package content the model does not represent; null when there is none.
  base::Arc<PassthroughContent> passthrough;
  // The folder the workbook was opened from, with its flag byte.
  std::optional<std::pair<std::string, std::uint8_t>> source_folder;
};

// One sheet "Sheet1" and every default.
Workbook new_workbook();

// The sheet, writable: copied first when another version shares it (the copy keeps its id).
Sheet& sheet_make_mut(Workbook& workbook, std::size_t index);

// Name lookups compare ASCII letters without case; other bytes must match exactly.
std::optional<std::size_t> sheet_index_by_name(const std::vector<base::Arc<Sheet>>& sheets,
                                               std::string_view name);
// "Sheet1", "Sheet2", … : the first that no sheet bears.
std::string next_sheet_name(const std::vector<base::Arc<Sheet>>& sheets);
// A user-facing sentence when the name can't be used; `own` is the sheet that is to bear it.
std::optional<std::string> validate_sheet_name(const std::vector<base::Arc<Sheet>>& sheets,
                                               std::string_view name,
                                               std::optional<std::size_t> own);
// A name scoped to `sheet` wins over a workbook-wide one; other sheets' names are never returned.
const DefinedName* find_defined_name(const Workbook& workbook, std::string_view name,
                                     std::size_t sheet);
std::optional<std::pair<std::size_t, std::size_t>> find_table_by_name(
    const std::vector<base::Arc<Sheet>>& sheets, std::string_view name);
std::optional<std::size_t> table_column_index(const Table& table, std::string_view name);

// New object ids unique across the workbook's charts, pictures, shapes, tables, slicers and form
// controls: above the largest in use first, then free ids from 1 up; never 0.
std::vector<std::uint32_t> allocate_object_ids(const std::vector<base::Arc<Sheet>>& sheets,
                                               std::size_t count);
std::uint32_t allocate_object_id(const std::vector<base::Arc<Sheet>>& sheets);

}  // namespace tabulorix::model
