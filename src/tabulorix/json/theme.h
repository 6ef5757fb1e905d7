#pragma once
// The JSON form of the workbook's theme: its name, the twelve colours of the scheme (0xRRGGBB, in
// slot order lt1 dk1 lt2 dk2 accent1-6 hlink folHlink), and the major and minor typefaces with
// their East Asian, complex-script and per-script variants.

#include <expected>

#include "base/json/record.h"
#include "tabulorix/model/color.h"

namespace tabulorix::model {

// Name, colours and the two Latin typefaces are required; the other six default to empty, also
// at the end of the array form.
inline const auto& json_record(base::json::RecordTag<Theme>) {
  namespace j = base::json;
  using Scripts = std::vector<std::pair<std::string, std::string>>;
  static const auto desc = j::record<Theme>(
      "Theme", j::required("name", &Theme::name), j::required("colors", &Theme::colors),
      j::required("major_font", &Theme::major_font), j::required("minor_font", &Theme::minor_font),
      j::defaulted("major_font_ea", &Theme::major_font_ea, std::string()),
      j::defaulted("minor_font_ea", &Theme::minor_font_ea, std::string()),
      j::defaulted("major_font_cs", &Theme::major_font_cs, std::string()),
      j::defaulted("minor_font_cs", &Theme::minor_font_cs, std::string()),
      j::defaulted("major_font_scripts", &Theme::major_font_scripts, Scripts()),
      j::defaulted("minor_font_scripts", &Theme::minor_font_scripts, Scripts()));
  return desc;
}

}  // namespace tabulorix::model

namespace tabulorix::json {

std::expected<model::Theme, base::json::JsonError> json_read_theme(base::json::Reader& r);
base::json::Status json_write_theme(base::json::Writer& w, const model::Theme& theme);
base::json::ValueResult theme_to_json_value(const model::Theme& theme);

}  // namespace tabulorix::json
