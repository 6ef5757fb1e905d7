#include "vexil/xls/validations.h"

#include <algorithm>

#include "base/utf8.h"

namespace vexil::xls {
namespace {

#define XLS_READ(var, expr)                              \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  const auto var = *var##_r

std::vector<std::uint8_t> read_bytes(RecordCursor& c, std::size_t n) {
  std::vector<std::uint8_t> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(*c.u8());
  return out;
}

XlsDxfColour dxf_colour(const XlsColourTable& colours, std::uint32_t index) {
  if (index < 64) return {XlsDxfColour::Kind::Rgb, colours[index]};
  return {XlsDxfColour::Kind::Automatic, 0};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::string empty_if_nul(std::string s) {
  return s == std::string_view("\0", 1) ? std::string() : s;
}

// An explicit list stored as one PtgStr whose items are separated by NULs.
std::optional<std::string> explicit_list(std::uint32_t flags, const std::vector<std::uint8_t>& f) {
  if ((flags & 0xF) != 3 || (flags & 0x80) == 0 || f.size() < 3 || f[0] != 0x17)
    return std::nullopt;
  const std::size_t count = f[1];
  const bool wide = (f[2] & 1) != 0;
  if (f.size() - 3 != (wide ? 2 * count : count)) return std::nullopt;
  std::string text;
  if (wide) {
    std::vector<std::uint16_t> units(count);
    for (std::size_t i = 0; i < count; ++i)
      units[i] = std::uint16_t(f[3 + 2 * i] | f[4 + 2 * i] << 8);
    append_utf16(text, units);
  } else {
    text = base::latin1_to_text(std::span<const std::uint8_t>(f).subspan(3));
  }
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '\0') {
      out.push_back(',');
    } else {
      if (ch == '"') out.push_back('"');
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

XlsResult<XlsCfBlock> xls_read_condfmt_record(RecordCursor& c) {
  if (auto s = c.skip(4); !s) return std::unexpected(s.error());
  XLS_READ(r1, c.u16());
  if (auto s = c.skip(2); !s) return std::unexpected(s.error());
  XLS_READ(c1, c.u16());
  if (auto s = c.skip(2); !s) return std::unexpected(s.error());
  XLS_READ(count, c.u16());
  XlsCfBlock block{r1, c1, {}};
  const std::uint64_t n = std::min<std::uint64_t>({count, kMaxCfRanges, c.remaining() / 8});
  for (std::uint64_t i = 0; i < n; ++i) {
    XLS_READ(a, c.u16());
    XLS_READ(b, c.u16());
    XLS_READ(x, c.u16());
    XLS_READ(y, c.u16());
    block.ranges.push_back({std::min(a, b), std::min(x, y), std::max(a, b), std::max(x, y)});
  }
  return block;
}

void xls_read_condfmt(XlsSheetState& st, RecordCursor& c, XlsWarnings& warnings) {
  auto block = xls_read_condfmt_record(c);
  if (!block) {
    st.cf_block.reset();
    warnings.push(XlsWarningKind::ConditionalFormatsLost);
    return;
  }
  st.cf_block = std::move(*block);
}

XlsResult<XlsDifferentialFormat> xls_read_dxfn(RecordCursor& c, const XlsColourTable& colours,
                                               const XlsNumberFormats& formats) {
  XlsDifferentialFormat d;
  XLS_READ(flags, c.u32());
  XLS_READ(b0, c.u8());
  if (auto s = c.skip(1); !s) return std::unexpected(s.error());
  if (flags & (1u << 25)) {
    if (b0 & 1) {
      if (auto s = c.skip(2); !s) return std::unexpected(s.error());
      auto code = read_xl_unicode_string(c);
      if (!code) return std::unexpected(code.error());
      d.number_format = std::move(*code);
    } else {
      if (auto s = c.skip(1); !s) return std::unexpected(s.error());
      XLS_READ(id, c.u8());
      auto it = formats.find(id);
      d.number_format = xls_number_format_code(it == formats.end() ? nullptr : &it->second, id);
    }
  }
  if (flags & (1u << 26)) {
    if (c.remaining() < 118) return std::unexpected(short_record_error());
    const std::vector<std::uint8_t> f = read_bytes(c, 118);
    const std::uint32_t ts = le32(f, 68);
    const std::uint16_t weight = std::uint16_t(f[72] | f[73] << 8);
    const std::uint8_t underline = f[76];
    const std::uint32_t colour = le32(f, 80);
    const std::uint32_t ts_ninch = le32(f, 88);
    const std::uint32_t uls_ninch = le32(f, 96);
    const std::uint32_t bls_ninch = le32(f, 100);
    if (bls_ninch == 0) d.bold = weight >= 600;
    if ((ts_ninch & 0x02) == 0) d.italic = (ts & 0x02) != 0;
    if ((ts_ninch & 0x80) == 0) d.strike = (ts & 0x80) != 0;
    if (uls_ninch == 0) {
      d.underline = underline == 0x01   ? 1
                    : underline == 0x02 ? 2
                    : underline == 0x21 ? 3
                    : underline == 0x22 ? 4
                                        : 0;
    }
    if (colour < 64) {
      d.font_colour = {XlsDxfColour::Kind::Rgb, colours[colour]};
    } else if (colour <= 0xFFFF) {
      d.font_colour = {XlsDxfColour::Kind::Automatic, 0};
    }
  }
  if (flags & (1u << 27)) {
    if (auto s = c.skip(8); !s) return std::unexpected(s.error());
  }
  if (flags & (1u << 28)) {
    XLS_READ(a, c.u32());
    XLS_READ(b, c.u32());
    auto side = [&](std::uint32_t ninch_bit, std::uint32_t style, std::uint32_t index) {
      std::optional<XlsDxfBorder> out;
      if (flags & (1u << ninch_bit)) return out;
      XlsDxfBorder border;
      border.style = style >= 1 && style <= 13 ? std::uint8_t(style) : 0;
      if (index < 64) border.rgb = colours[index];
      out = border;
      return out;
    };
    d.left = side(10, a & 0xF, (a >> 16) & 0x7F);
    d.right = side(11, (a >> 4) & 0xF, (a >> 23) & 0x7F);
    d.top = side(12, (a >> 8) & 0xF, b & 0x7F);
    d.bottom = side(13, (a >> 12) & 0xF, (b >> 7) & 0x7F);
  }
  if (flags & (1u << 29)) {
    XLS_READ(p, c.u16());
    XLS_READ(col, c.u16());
    XlsDxfFill fill;
    if ((flags & (1u << 16)) == 0) {
      const std::uint8_t pattern = std::uint8_t((p >> 10) & 0x3F);
      fill.pattern = pattern >= 1 && pattern <= 18 ? pattern : 0;
    }
    if ((flags & (1u << 17)) == 0) fill.foreground = dxf_colour(colours, col & 0x7F);
    if ((flags & (1u << 18)) == 0) fill.background = dxf_colour(colours, (col >> 7) & 0x7F);
    d.fill = fill;
  }
  if (flags & (1u << 30)) {
    if (auto s = c.skip(2); !s) return std::unexpected(s.error());
  }
  return d;
}

XlsResult<XlsCfRecord> xls_read_cf_record(RecordCursor& c, const XlsColourTable& colours,
                                          const XlsNumberFormats& formats) {
  XlsCfRecord r;
  XLS_READ(type, c.u8());
  XLS_READ(cmp, c.u8());
  XLS_READ(len1, c.u16());
  XLS_READ(len2, c.u16());
  auto format = xls_read_dxfn(c, colours, formats);
  if (!format) return std::unexpected(format.error());
  r.type = type;
  if (cmp >= 1 && cmp <= 8) r.op = std::uint8_t(cmp - 1);
  r.format = std::move(*format);
  const std::vector<std::uint8_t> rest = c.rest();
  if (len1 >= 1 && len1 <= rest.size()) r.formula1.assign(rest.begin(), rest.begin() + len1);
  if (len2 >= 1 && std::size_t(len1) + len2 <= rest.size())
    r.formula2.assign(rest.begin() + len1, rest.begin() + len1 + len2);
  return r;
}

void xls_read_cf(XlsSheetState& st, RecordCursor& c, XlsWarnings& warnings) {
  auto record = xls_read_cf_record(c, *st.globals.colours, *st.globals.formats);
  auto take = [&]() -> bool {
    if (!record || !st.cf_block || st.cf_block->ranges.empty()) return false;
    if (st.sheet.conditional_formats.size() >= kMaxRules) return false;
    const XlsCfBlock& block = *st.cf_block;
    XlsConditionalFormat cf;
    if (record->type == 2) {
      if (record->formula1.empty()) return false;
      auto text = xls_formula_text_at(st, record->formula1, block.base_row, block.base_col);
      if (!text) return false;
      cf.rule.kind = XlsCfRule::Kind::Expression;
      cf.rule.formula1 = std::move(*text);
    } else if (record->type == 1) {
      if (!record->op || record->formula1.empty()) return false;
      auto text = xls_formula_text_at(st, record->formula1, block.base_row, block.base_col);
      if (!text) return false;
      cf.rule.kind = XlsCfRule::Kind::CellIs;
      cf.rule.op = *record->op;
      cf.rule.formula1 = std::move(*text);
      if (!record->formula2.empty())
        cf.rule.formula2 =
            xls_formula_text_at(st, record->formula2, block.base_row, block.base_col);
    } else {
      return false;
    }
    cf.ranges = block.ranges;
    cf.format = std::move(record->format);
    st.sheet.conditional_formats.push_back(std::move(cf));
    return true;
  };
  if (!take()) warnings.push(XlsWarningKind::ConditionalFormatsLost);
}

void xls_read_dval(XlsSheetState& st, RecordCursor& c) {
  st.validations_announced = 0;
  if (!c.skip(14)) return;
  if (auto count = c.u32()) st.validations_announced = *count;
}

std::optional<XlsCellRange> xls_dv_range(std::uint16_t r1, std::uint16_t r2, std::uint16_t c1,
                                         std::uint16_t c2) {
  if (r2 < r1 || c2 < std::min<std::uint16_t>(c1, 255)) return std::nullopt;
  XlsCellRange out;
  out.first_row = r1;
  out.last_row = (r1 == 0 && r2 == 0xFFFF) ? 1'048'575u : r2;
  if (c1 == 0 && c2 >= 255) {
    out.first_col = 0;
    out.last_col = 16'383;
  } else {
    const std::uint32_t a = std::min<std::uint32_t>(c1, 255), b = std::min<std::uint32_t>(c2, 255);
    out.first_col = std::min(a, b);
    out.last_col = std::max(a, b);
  }
  return out;
}

XlsResult<XlsDvRecord> xls_read_dv_record(RecordCursor& c) {
  XlsDvRecord r;
  XLS_READ(flags, c.u32());
  r.flags = flags;
  for (std::string* s : {&r.prompt_title, &r.error_title, &r.prompt, &r.error}) {
    auto text = read_xl_unicode_string(c);
    if (!text) return std::unexpected(text.error());
    *s = empty_if_nul(std::move(*text));
  }
  for (std::vector<std::uint8_t>* f : {&r.formula1, &r.formula2}) {
    XLS_READ(len, c.u16());
    if (auto s = c.skip(2); !s) return std::unexpected(s.error());
    if (c.remaining() < len)
      return std::unexpected(
          xls_invalid("data validation formula runs past the end of the record"));
    *f = read_bytes(c, len);
  }
  XLS_READ(count, c.u16());
  if (c.remaining() < 8ull * count)
    return std::unexpected(xls_invalid("data validation ranges run past the end of the record"));
  for (std::uint32_t i = 0; i < count; ++i) {
    XLS_READ(r1, c.u16());
    XLS_READ(r2, c.u16());
    XLS_READ(c1, c.u16());
    XLS_READ(c2, c.u16());
    if (auto range = xls_dv_range(r1, r2, c1, c2)) r.ranges.push_back(*range);
  }
  return r;
}

std::optional<XlsDataValidation> xls_convert_dv(XlsSheetState& st, XlsDvRecord r) {
  if (r.ranges.empty()) return std::nullopt;
  std::uint32_t base_row = r.ranges[0].first_row, base_col = r.ranges[0].first_col;
  for (const XlsCellRange& range : r.ranges) {
    base_row = std::min(base_row, range.first_row);
    base_col = std::min(base_col, range.first_col);
  }
  XlsDataValidation v;
  const std::uint32_t type_bits = r.flags & 0xF;
  v.type = type_bits < 8 ? std::uint8_t(type_bits) : 0;
  const std::uint32_t style = (r.flags >> 4) & 0x7;
  if (style >= 3) return std::nullopt;
  v.error_style = std::uint8_t(style);
  bool second = false;
  if (v.type == 0 || v.type == 3 || v.type == 7) {
    v.op = 0;
  } else {
    const std::uint32_t op = (r.flags >> 20) & 0xF;
    if (op >= 8) return std::nullopt;
    v.op = std::uint8_t(op);
    second = op <= 1;
  }
  if (type_bits >= 1 && type_bits <= 7 && !r.formula1.empty()) {
    if (auto list = explicit_list(r.flags, r.formula1)) {
      v.formula1 = std::move(*list);
    } else {
      auto text = xls_formula_text_at(st, r.formula1, base_row, base_col);
      if (!text) return std::nullopt;
      v.formula1 = std::move(*text);
    }
  }
  if (second && !r.formula2.empty()) {
    auto text = xls_formula_text_at(st, r.formula2, base_row, base_col);
    if (!text) return std::nullopt;
    v.formula2 = std::move(*text);
  }
  v.allow_blank = (r.flags & 0x100) != 0;
  v.show_dropdown = !(type_bits == 3 && (r.flags & 0x200) != 0);
  v.show_input_message = (r.flags & (1u << 18)) != 0;
  v.show_error_message = (r.flags & (1u << 19)) != 0;
  v.prompt_title = std::move(r.prompt_title);
  v.prompt = std::move(r.prompt);
  v.error_title = std::move(r.error_title);
  v.error = std::move(r.error);
  v.ranges = std::move(r.ranges);
  return v;
}

XlsStatus xls_read_dv(XlsSheetState& st, RecordCursor& c, XlsReadLimits& limits,
                      XlsWarnings& warnings) {
  if (st.validations_announced == 0) {
    warnings.push(XlsWarningKind::ValidationsIgnored);
    return {};
  }
  --st.validations_announced;
  auto record = xls_read_dv_record(c);
  if (!record) {
    warnings.push(XlsWarningKind::ValidationsUnreadable);
    return {};
  }
  const std::uint64_t text = record->prompt_title.size() + record->error_title.size() +
                             record->prompt.size() + record->error.size();
  if (auto s = count_text_bytes(limits, text); !s) return s;
  auto v = xls_convert_dv(st, std::move(*record));
  if (!v || st.sheet.validations.size() >= kMaxRules) {
    warnings.push(XlsWarningKind::ValidationsUnreadable);
    return {};
  }
  st.sheet.validations.push_back(std::move(*v));
  return {};
}

}  // namespace vexil::xls
