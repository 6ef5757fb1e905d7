#include "vexil/ui/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "base/log.h"

// fontconfig leaks a little of its parsed configuration (in its XML reader); nothing of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace vexil::ui {
namespace {

// fontconfig's configuration, loaded once per process (FcInit is not thread-safe).
FcConfig* config() {
  static FcConfig* cfg = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    if (!c) base::log_warn("ui", "fontconfig did not load; system fonts are not found");
    return c;
  }();
  return cfg;
}
std::mutex& config_mutex() {
  static std::mutex m;
  return m;
}

std::optional<SystemFont> from_pattern(FcPattern* p) {
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FcPatternGetInteger(p, FC_INDEX, 0, &index);
  SystemFont f{reinterpret_cast<const char*>(file), index, ""};
  if (FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch)
    f.family = reinterpret_cast<const char*>(family);
  return f;
}

// The best match of `pattern` (consumed), if `accept` takes it.
template <class Accept>
std::optional<SystemFont> match(FcPattern* pattern, Accept accept) {
  std::lock_guard lock(config_mutex());
  FcConfig* cfg = config();
  if (!cfg || !pattern) {
    if (pattern) FcPatternDestroy(pattern);
    return std::nullopt;
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(cfg, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(cfg, pattern, &result);
  std::optional<SystemFont> out;
  if (found && result == FcResultMatch && accept(found)) out = from_pattern(found);
  if (found) FcPatternDestroy(found);
  FcPatternDestroy(pattern);
  return out;
}

// Family names compare as fontconfig compares them: ASCII case and blanks ignored.
std::string family_key(std::string_view name) {
  std::string out;
  for (char ch : name) {
    if (ch == ' ') continue;
    out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  return out;
}

}  // namespace

std::optional<SystemFont> find_system_font(std::string_view family) {
  if (family.empty()) return std::nullopt;
  const std::string name(family);
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  return match(p, [&](FcPattern* found) {
    // fontconfig always answers with something; only the family asked for counts.
    FcChar8* got = nullptr;
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &got) == FcResultMatch; ++i) {
      if (family_key(reinterpret_cast<const char*>(got)) == family_key(name)) return true;
    }
    return false;
  });
}

std::optional<SystemFont> find_font_for_char(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  FcPattern* p = FcPatternCreate();
  FcCharSet* set = FcCharSetCreate();
  FcCharSetAddChar(set, static_cast<FcChar32>(c));
  FcPatternAddCharSet(p, FC_CHARSET, set);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcCharSetDestroy(set);
  return match(p, [&](FcPattern* found) {
    FcCharSet* has = nullptr;
    return FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch &&
           FcCharSetHasChar(has, static_cast<FcChar32>(c));
  });
}

FontDefinitions default_font_definitions() {
  struct Entry {
    const char* family;
    bool proportional, monospace;
  };
  static constexpr Entry kChain[] = {
      {"DejaVu Sans", true, false},        {"DejaVu Sans Mono", false, true},
      {"Noto Sans", true, false},          {"Noto Sans Mono", false, true},
      {"Noto Sans Arabic", true, true},    {"Noto Sans Hebrew", true, true},
      {"Noto Sans CJK SC", true, true},    {"Noto Color Emoji", true, true},
      {"Droid Sans Fallback", true, true},
  };
  FontDefinitions defs;
  for (const Entry& e : kChain) {
    auto font = find_system_font(e.family);
    if (!font) continue;
    FontData data = FontDefinitions::from_file(font->path, font->index);
    if (!data.bytes || data.bytes->empty()) continue;
    defs.font_data[e.family] = std::move(data);
    if (e.proportional) defs.families["proportional"].push_back(e.family);
    if (e.monospace) defs.families["monospace"].push_back(e.family);
  }
  return defs;
}

}  // namespace vexil::ui
