#pragma once
// What-if scenarios and their store: the workbook keeps its scenario list as compact JSON text
// cut into quoted pieces in the formula of one hidden, workbook-scoped defined name.

#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::json {

struct Scenario {
  std::string name;
  std::string sheet;                      // the sheet whose cells it changes
  std::string changing;                   // the changing cells as written ("B2:B4", "B2,B4")
  std::vector<base::json::Value> values;  // kept as given
  std::string comment;
  bool operator==(const Scenario&) const = default;
};

// Every key is written, `comment` too; only `comment` may be left out when reading.
inline const auto& json_record(base::json::RecordTag<Scenario>) {
  namespace j = base::json;
  static const auto desc = j::record<Scenario>(
      "Scenario", j::required("name", &Scenario::name), j::required("sheet", &Scenario::sheet),
      j::required("changing", &Scenario::changing), j::required("values", &Scenario::values),
      j::defaulted("comment", &Scenario::comment, std::string()));
  return desc;
}

inline constexpr std::string_view kScenarioStoreName = "_qz_scenarios";
inline constexpr std::string_view kScenarioStoreComment = "Tabulorix Scenario Manager data";
// Longest quoted piece of the stored text, in Unicode scalar values before quotes are doubled.
inline constexpr std::size_t kScenarioPieceLength = 250;

// Appends the compact array of the scenarios ("[]" for none).
base::json::Status json_write_scenarios(base::json::Writer& w, const std::vector<Scenario>& list);

// The workbook's scenarios: those stored in the first workbook-scoped store name (letters in any
// case). Empty when there is none or its text does not read; never fails.
std::vector<Scenario> load_scenarios(const std::vector<model::DefinedName>& names);
// Replaces every workbook-scoped store name by one holding the list (none for an empty list),
// appended at the end of `names`. Never fails.
void store_scenarios(std::vector<model::DefinedName>& names, const std::vector<Scenario>& list);

}  // namespace tabulorix::json
