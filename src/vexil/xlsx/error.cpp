#include "vexil/xlsx/error.h"

namespace vexil::xlsx {

std::string format_xlsx_error(const XlsxError& error) {
  std::string_view lead;
  switch (error.kind) {
    case XlsxError::Kind::Zip:
      lead = "the file is not a valid zip package: ";
      break;
    case XlsxError::Kind::Xml:
      lead = "the file contains invalid XML: ";
      break;
    case XlsxError::Kind::Invalid:
      lead = "the file is not a valid spreadsheet: ";
      break;
    case XlsxError::Kind::TooLarge:
      lead = "the file is too large: ";
      break;
  }
  std::string out(lead);
  out += error.text;
  return out;
}

XlsxError xlsx_part_error_from_opc(opc::OpcError error) {
  using K = opc::OpcError::Kind;
  switch (error.kind) {
    case K::Zip:
      return XlsxError{XlsxError::Kind::Zip, std::move(error.text)};
    case K::TooManyEntries:
    case K::TooManyEndRecords:
    case K::PartTooLarge:
    case K::PackageTooLarge:
      return XlsxError{XlsxError::Kind::TooLarge, opc::format_opc_error(error)};
    case K::Xml: {
      const bool limit = static_cast<std::uint8_t>(error.xml.kind) <=
                         static_cast<std::uint8_t>(xml::XmlErrorKind::TooManyAttributes);
      return XlsxError{limit ? XlsxError::Kind::TooLarge : XlsxError::Kind::Xml,
                       opc::format_opc_error(error), limit};
    }
    case K::Write:
      return XlsxError{XlsxError::Kind::Invalid, opc::format_opc_error(error)};
  }
  return XlsxError{XlsxError::Kind::Invalid, opc::format_opc_error(error)};
}

bool ReaderNotices::accepts(std::string_view text) const noexcept {
  if (items_.size() >= kMaxWarnings) return false;
  return !seen_.contains(text);
}

void ReaderNotices::push_warning(std::string text) {
  if (!accepts(text)) return;
  seen_.insert(text);
  items_.push_back(std::move(text));
}

void ReaderNotices::push_warning_str(std::string_view text) {
  if (!accepts(text)) return;
  seen_.emplace(text);
  items_.emplace_back(text);
}

}  // namespace vexil::xlsx
