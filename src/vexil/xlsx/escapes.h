#pragma once
// The "_xHHHH_" escapes of SpreadsheetML strings: characters XML cannot carry, and underscores
// that would read as the start of an escape. Independent of the XML writer's own entities.

#include <string>
#include <string_view>

#include "vexil/xml/tree.h"

namespace vexil::xlsx {

// Every well-formed escape replaced by its character (surrogate pairs joined); the output is
// never scanned again.
std::string ooxml_decode_escapes(std::string_view text);
// Control characters, U+007F-U+009F, U+FFFE and U+FFFF escaped; "_" of an escape-like
// sequence written as "_x005F_". TAB and LF stay.
std::string ooxml_encode_escapes(std::string_view text);
// A "t" element holding the encoded text, with xml:space="preserve" where white space at its
// ends, or a line feed, must survive.
xml::XmlElement xlsx_build_text_element(std::string_view text);

}  // namespace vexil::xlsx
