#pragma once
// Cell formats: FONT, XF, STYLE and PALETTE records collected while the globals are read, then
// resolved into one XlsCellStyle per XF (RGB colours, format codes), the named styles and the
// default font. No record here fails the read; a short one sets a flag for one warning.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "vexil/xls/stream.h"
#include "vexil/xls/workbook.h"

namespace vexil::xls {

inline constexpr std::size_t kMaxFonts = 1024;
inline constexpr std::size_t kMaxXfs = 65536;
inline constexpr std::size_t kMaxStyles = 65536;

struct XlsXf {
  std::uint16_t font = 0;
  std::uint16_t format = 0;
  std::uint16_t protection = 1;
  std::array<std::uint8_t, 14> rest{};  // record offsets 6 to 19
  bool complete = false;
};

struct XlsStyleEntry {
  std::string name;
  bool builtin = false;
  std::uint8_t builtin_id = 0;
  std::uint16_t xf = 0;
};

struct XlsFormatRecords {
  std::vector<XlsFont> fonts;
  std::vector<std::uint16_t> font_colours;
  std::vector<XlsXf> xfs;
  std::vector<XlsStyleEntry> styles;
  std::optional<std::vector<std::uint32_t>> palette;
  bool short_record = false;
};

using XlsNumberFormats = base::FlatMap<std::uint16_t, std::string>;
using XlsColourTable = std::array<std::uint32_t, 64>;

void xls_read_font(XlsFormatRecords& records, RecordCursor& cursor);
void xls_read_xf(XlsFormatRecords& records, RecordCursor& cursor, std::size_t cap);
void xls_read_style(XlsFormatRecords& records, RecordCursor& cursor);
void xls_read_palette(XlsFormatRecords& records, RecordCursor& cursor);

// The 8 fixed colours, then the default palette with the file's palette laid over it.
XlsColourTable xls_colour_table(const std::optional<std::vector<std::uint32_t>>& palette);

XlsFont xls_font_by_index(std::uint16_t index, const std::vector<XlsFont>& fonts);
std::optional<std::string> xls_number_format_code(const std::string* custom, std::uint16_t id);
XlsCellStyle xls_style_from_xf(const XlsXf& xf, const std::vector<XlsFont>& fonts,
                               const XlsNumberFormats& formats, const XlsColourTable& colours,
                               const XlsCellStyle& default_style);

// Fills the workbook's cell styles, named styles and default font; one flag per XF, set when
// its style equals the default cell style.
std::vector<bool> xls_build_cell_formats(const XlsFormatRecords& records,
                                         const XlsNumberFormats& formats, XlsWorkbook& workbook);

}  // namespace vexil::xls
