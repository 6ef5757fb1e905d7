#pragma once
// Data validation (DVAL, DV) and conditional formats (CONDFMT, CF with their DXFN differential
// format). A rule that cannot be read or taken over is dropped with a warning; only the text
// limit can end the read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil/xls/worksheet.h"

namespace vexil::xls {

inline constexpr std::size_t kMaxCfRanges = 4096;
inline constexpr std::size_t kMaxRules = 65536;

struct XlsCfRecord {
  std::uint8_t type = 0;
  std::optional<std::uint8_t> op;
  std::vector<std::uint8_t> formula1;
  std::vector<std::uint8_t> formula2;
  XlsDifferentialFormat format;
};

struct XlsDvRecord {
  std::uint32_t flags = 0;
  std::string prompt_title, error_title, prompt, error;
  std::vector<std::uint8_t> formula1;
  std::vector<std::uint8_t> formula2;
  std::vector<XlsCellRange> ranges;
};

void xls_read_condfmt(XlsSheetState& state, RecordCursor& cursor, XlsWarnings& warnings);
void xls_read_cf(XlsSheetState& state, RecordCursor& cursor, XlsWarnings& warnings);
void xls_read_dval(XlsSheetState& state, RecordCursor& cursor);
XlsStatus xls_read_dv(XlsSheetState& state, RecordCursor& cursor, XlsReadLimits& limits,
                      XlsWarnings& warnings);

XlsResult<XlsCfBlock> xls_read_condfmt_record(RecordCursor& cursor);
XlsResult<XlsCfRecord> xls_read_cf_record(RecordCursor& cursor, const XlsColourTable& colours,
                                          const XlsNumberFormats& formats);
XlsResult<XlsDifferentialFormat> xls_read_dxfn(RecordCursor& cursor, const XlsColourTable& colours,
                                               const XlsNumberFormats& formats);
XlsResult<XlsDvRecord> xls_read_dv_record(RecordCursor& cursor);
std::optional<XlsCellRange> xls_dv_range(std::uint16_t first_row, std::uint16_t last_row,
                                         std::uint16_t first_col, std::uint16_t last_col);
std::optional<XlsDataValidation> xls_convert_dv(XlsSheetState& state, XlsDvRecord record);

}  // namespace vexil::xls
