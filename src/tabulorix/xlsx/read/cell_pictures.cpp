#include "tabulorix/xlsx/read/cell_pictures.h"

#include <fmt/format.h>

#include <string>

#include "base/hash.h"
#include "base/unicode.h"
#include "tabulorix/xlsx/read/rich_values.h"
#include "tabulorix/xlsx/read/select.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint32_t kMaxSide = 8192;
constexpr std::uint64_t kMaxPixels = 16'000'000;
constexpr std::string_view kUnsupportedValues =
    "some rich values are unsupported or malformed; their scalar fallbacks were retained (cell "
    "pictures may be missing)";

XlsxReadError too_many_records() {
  return XlsxReadError{XlsxReadError::Kind::TooLarge, "too many cell-picture metadata records"};
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

bool size_ok(std::uint64_t w, std::uint64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_size(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  for (;;) {
    if (at >= b.size() || b[at] != 0xFF) return std::nullopt;
    while (at < b.size() && b[at] == 0xFF) ++at;
    if (at >= b.size()) return std::nullopt;
    const std::uint8_t marker = b[at];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    if (at + 2 >= b.size()) return std::nullopt;
    const std::uint32_t length = be16(b, at + 1);
    if (length < 2 || at + length >= b.size()) return std::nullopt;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 8) return std::pair{be16(b, at + 6), be16(b, at + 4)};
    at += 1 + length;
  }
}

// The reader's relationships of a part; the type in its short form.
struct Lookup {
  XlsxReader& reader;
  RelList list;

  std::optional<std::string> target(std::string_view type) {
    std::optional<std::string> found;
    std::string normalised;
    for (const XlsxRelationship& r : list) {
      if (r.type != type) continue;
      if (r.external) {
        reader.notices.push_warning(fmt::format(
            "external {} relationship is unsupported; cell pictures may be missing", type));
        return std::nullopt;
      }
      const std::string n = vexil::opc::opc_normalize_part_name(r.target);
      if (found && n != normalised) {
        reader.notices.push_warning(
            fmt::format("conflicting {} relationships; cell pictures may be missing", type));
        return std::nullopt;
      }
      found = r.target;
      normalised = n;
    }
    return found;
  }
};

std::expected<std::optional<XlsxElement>, XlsxReadError> read_picture_part(XlsxReader& reader,
                                                                           const std::string& name,
                                                                           std::string_view root) {
  auto bytes = vexil::opc::opc_read_part(reader.package.opc(), name, kMaxCellPicturePartBytes);
  if (!bytes) {
    XlsxReadError error = xlsx_error_from_opc(std::move(bytes.error()));
    if (error.kind == XlsxReadError::Kind::TooLarge) return std::unexpected(std::move(error));
    reader.notices.push_warning(
        fmt::format("missing or damaged cell-picture part {}: {}", name, format_open_error(error)));
    return std::optional<XlsxElement>{};
  }
  if (!bytes->has_value()) {
    reader.notices.push_warning(fmt::format("missing or damaged cell-picture part {}: ", name));
    return std::optional<XlsxElement>{};
  }
  auto tree = xlsx_parse_xml(std::span<const std::uint8_t>(**bytes));
  if (!tree || tree->name != root) {
    reader.notices.push_warning(fmt::format("invalid cell-picture part {}", name));
    return std::optional<XlsxElement>{};
  }
  return std::optional<XlsxElement>(std::move(*tree));
}

std::expected<ElementRefs, XlsxReadError> records(XlsxReader& reader, const XlsxElement& element,
                                                  std::string_view name) {
  ElementRefs out = select_children(element.children, name, kMaxCellPictureRecords + 1);
  if (out.size() > kMaxCellPictureRecords) return std::unexpected(too_many_records());
  if (const auto count = xml_attr(element, "count");
      count && parse_u32_text(*count) !=
                   std::optional<std::uint32_t>(static_cast<std::uint32_t>(out.size())))
    reader.notices.push_warning(
        fmt::format("cell-picture {} count does not match its records", element.name));
  return out;
}

struct Structure {
  bool local_image = false;
  std::size_t keys = 0;
  std::optional<std::size_t> image_key;
  std::optional<std::size_t> text_key;
};

Structure read_rich_value_structure(const XlsxElement& s) {
  Structure out;
  out.local_image = xml_attr(s, "t") == "_localImage";
  const ElementRefs keys = select_children(s.children, "k");
  out.keys = keys.size();
  const auto unique_key = [&](std::string_view name,
                              std::string_view type) -> std::optional<std::size_t> {
    std::optional<std::size_t> at;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (xml_attr(*keys[i], "n") == name) {
        ++seen;
        at = i;
      }
    if (seen != 1 || xml_attr(*keys[*at], "t") != type) return std::nullopt;
    return at;
  };
  out.image_key = unique_key("_rvRel:LocalImageIdentifier", "i");
  out.text_key = unique_key("Text", "s");
  return out;
}

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> sniff_cell_picture_image(
    std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kPng[16] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,
                                            0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};
  if (b.size() > 32 && std::equal(std::begin(kPng), std::end(kPng), b.begin())) {
    if (!size_ok(be32(b, 16), be32(b, 20))) return std::nullopt;
    return std::pair{std::string_view("image/png"), std::string_view("png")};
  }
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8) {
    const auto size = jpeg_size(b);
    if (!size || !size_ok(size->first, size->second)) return std::nullopt;
    return std::pair{std::string_view("image/jpeg"), std::string_view("jpeg")};
  }
  return std::nullopt;
}

std::expected<std::vector<base::Arc<model::CellPicture>>, XlsxReadError> read_cell_pictures(
    XlsxReader& reader, const RelList& workbook_rels) {
  using Pictures = std::vector<base::Arc<model::CellPicture>>;
  Lookup lookup{reader, workbook_rels};
  const auto metadata_name = lookup.target("sheetMetadata");
  if (!metadata_name) return Pictures{};
  auto metadata = read_picture_part(reader, *metadata_name, "metadata");
  if (!metadata) return std::unexpected(std::move(metadata.error()));
  if (!*metadata) return Pictures{};
  const XlsxElement& meta = **metadata;

  const XlsxElement* types = xlsx_child(meta, "metadataTypes");
  if (!types) return Pictures{};
  auto type_list = records(reader, *types, "metadataType");
  if (!type_list) return std::unexpected(std::move(type_list.error()));
  std::optional<std::uint32_t> rich_type;
  for (std::size_t i = 0; i < type_list->size(); ++i) {
    if (xml_attr(*(*type_list)[i], "name") != "XLRICHVALUE") continue;
    if (rich_type) {
      reader.notices.push_warning_str(
          "duplicate XLRICHVALUE metadata types; cell pictures were not loaded");
      return Pictures{};
    }
    rich_type = static_cast<std::uint32_t>(i + 1);
  }
  if (!rich_type) return Pictures{};

  const auto add_rels = [&](const std::string& part) -> std::expected<void, XlsxReadError> {
    auto rels = xlsx_read_part_rels(reader.package, part);
    if (!rels) return std::unexpected(std::move(rels.error()));
    lookup.list.insert(lookup.list.end(), rels->begin(), rels->end());
    return {};
  };
  if (auto ok = add_rels(*metadata_name); !ok) return std::unexpected(std::move(ok.error()));
  const auto values_name = lookup.target("rdRichValue");
  if (!values_name) {
    reader.notices.push_warning_str(
        "missing rich-value data relationship; cell pictures were not loaded");
    return Pictures{};
  }
  if (auto ok = add_rels(*values_name); !ok) return std::unexpected(std::move(ok.error()));
  const auto structures_name = lookup.target("rdRichValueStructure");
  const auto rels_name = lookup.target("richValueRel");
  if (!structures_name || !rels_name) {
    reader.notices.push_warning_str(
        "missing rich-value structure or image relationships; cell pictures were not loaded");
    return Pictures{};
  }
  auto values = read_picture_part(reader, *values_name, "rvData");
  if (!values) return std::unexpected(std::move(values.error()));
  auto structures = read_picture_part(reader, *structures_name, "rvStructures");
  if (!structures) return std::unexpected(std::move(structures.error()));
  auto rel_elements = read_picture_part(reader, *rels_name, "richValueRels");
  if (!rel_elements) return std::unexpected(std::move(rel_elements.error()));
  if (!*values || !*structures || !*rel_elements) return Pictures{};
  auto image_rels = xlsx_read_part_rels(reader.package, *rels_name);
  if (!image_rels) return std::unexpected(std::move(image_rels.error()));
  base::FlatMap<std::string, const XlsxRelationship*> by_id;
  for (const auto& r : *image_rels) by_id.try_emplace(r.id, &r);

  auto s_list = records(reader, **structures, "s");
  if (!s_list) return std::unexpected(std::move(s_list.error()));
  std::vector<Structure> structure_list;
  for (const XlsxElement* s : *s_list) structure_list.push_back(read_rich_value_structure(*s));
  auto rel_list = records(reader, **rel_elements, "rel");
  if (!rel_list) return std::unexpected(std::move(rel_list.error()));
  auto rv_list = records(reader, **values, "rv");
  if (!rv_list) return std::unexpected(std::move(rv_list.error()));

  std::uint64_t total = 0;
  bool over_total = false;
  base::FlatMap<std::string, base::Arc<model::CellPicture>> cache;
  const auto resolve = [&](const XlsxElement& rv) -> base::Arc<model::CellPicture> {
    const auto s = attr_u32(rv, "s");
    if (!s || *s >= structure_list.size()) return {};
    const Structure& st = structure_list[*s];
    const ElementRefs v = select_children(rv.children, "v");
    if (!st.local_image || !st.image_key || v.size() != st.keys) return {};
    const auto rel_index = parse_u32_text(v[*st.image_key]->text);
    if (!rel_index || *rel_index >= rel_list->size()) return {};
    const auto id = xml_attr(*(*rel_list)[*rel_index], "id");
    const auto found = id ? by_id.find(std::string(*id)) : by_id.end();
    if (found == by_id.end()) return {};
    const XlsxRelationship& rel = *found->second;
    if (rel.external || rel.type != "image") {
      reader.notices.push_warning_str(
          "a cell picture has an external or invalid image relationship; kept its scalar fallback");
      return {};
    }
    std::string alt = st.text_key ? v[*st.text_key]->text : std::string();
    std::string key = vexil::opc::opc_normalize_part_name(rel.target);
    key += '\0';
    key += alt;
    if (const auto hit = cache.find(key); hit != cache.end()) return hit->second;
    auto bytes =
        vexil::opc::opc_read_part(reader.package.opc(), rel.target, kMaxCellPicturePartBytes);
    if (!bytes || !bytes->has_value()) {
      const std::string error =
          bytes ? std::string() : format_open_error(xlsx_error_from_opc(std::move(bytes.error())));
      reader.notices.push_warning(
          fmt::format("missing, damaged or oversized cell picture {}: {}; kept its scalar fallback",
                      rel.target, error));
      return {};
    }
    const auto sniffed = sniff_cell_picture_image(**bytes);
    if (!sniffed) {
      reader.notices.push_warning_str(
          "a cell picture is not a supported PNG/JPEG or exceeds 8192 pixels per side / 16 million "
          "pixels; kept its scalar fallback");
      return {};
    }
    if (over_total ||
        (**bytes).size() > kMaxCellPictureBytes - std::min(total, kMaxCellPictureBytes)) {
      over_total = true;
      reader.notices.push_warning_str(
          "cell pictures exceed the 128 MiB workbook limit; remaining pictures kept their scalar "
          "fallbacks");
      return {};
    }
    total += (**bytes).size();
    model::CellPicture picture;
    picture.mime = std::string(sniffed->first);
    picture.alt = std::move(alt);
    picture.data = std::move(**bytes);
    auto shared = base::make_arc<model::CellPicture>(std::move(picture));
    cache.insert_or_assign(std::move(key), shared);
    return shared;
  };
  Pictures by_value;
  by_value.reserve(rv_list->size());
  for (const XlsxElement* rv : *rv_list) {
    by_value.push_back(resolve(*rv));
    if (!by_value.back()) reader.notices.push_warning_str(kUnsupportedValues);
  }

  const XlsxElement* future = nullptr;
  for (const XlsxElement& c : meta.children)
    if (c.name == "futureMetadata" && xml_attr(c, "name") == "XLRICHVALUE") {
      future = &c;
      break;
    }
  if (!future) {
    reader.notices.push_warning_str(
        "missing XLRICHVALUE future metadata; cell pictures were not loaded");
    return Pictures{};
  }
  auto blocks = records(reader, *future, "bk");
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  std::vector<std::optional<std::uint32_t>> block_index;
  block_index.reserve(blocks->size());
  for (const XlsxElement* bk : *blocks)
    block_index.push_back(rich_value_indexes(std::span<const XlsxElement>(bk, 1)).front());

  const XlsxElement* value_metadata = xlsx_child(meta, "valueMetadata");
  if (!value_metadata) return Pictures{};
  auto value_blocks = records(reader, *value_metadata, "bk");
  if (!value_blocks) return std::unexpected(std::move(value_blocks.error()));
  Pictures out;
  out.reserve(value_blocks->size());
  for (const XlsxElement* bk : *value_blocks) {
    base::Arc<model::CellPicture> picture;
    for (const XlsxElement& rc : bk->children) {
      if (rc.name != "rc") continue;
      const auto t = xml_attr(rc, "t");
      if (!t || parse_u32_text(*t) != rich_type) continue;
      const auto v = attr_u32(rc, "v");
      if (v && *v < block_index.size() && block_index[*v] && *block_index[*v] < by_value.size())
        picture = by_value[*block_index[*v]];
      break;
    }
    out.push_back(std::move(picture));
  }
  return out;
}

}  // namespace tabulorix::xlsx
