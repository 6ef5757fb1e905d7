#include "vexil/opc/rels.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.h"
#include "vexil/opc/archive_writer.h"
#include "vexil/xml/access.h"
#include "vexil/xml/tree.h"
#include "zip_fixture.h"

namespace vexil::opc {
namespace {

using testing::as_bytes;
using testing::build_zip;
using testing::entry;

struct LogCapture {
  std::vector<std::string> lines;
  base::LogSink previous;
  LogCapture() {
    previous = base::set_log_sink(
        [this](base::LogLevel, std::string_view target, std::string_view message) {
          lines.push_back(std::string(target) + " " + std::string(message));
        });
  }
  ~LogCapture() { base::set_log_sink(std::move(previous)); }
};

OpcPackage open_ok(const std::string& zip) {
  auto package = opc_open_package(as_bytes(zip), kDefaultPackageLimits);
  EXPECT_TRUE(package.has_value()) << (package ? "" : format_opc_error(package.error()));
  return package ? std::move(*package) : OpcPackage{};
}

std::string rels_xml(std::string_view body) {
  return "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         std::string(body) + "</Relationships>";
}

TEST(RelsNames, PartNamesAndDirectories) {
  const struct {
    const char* part;
    const char* rels;
    const char* dir;
  } cases[] = {
      {"", "_rels/.rels", ""},
      {"a.xml", "_rels/a.xml.rels", ""},
      {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl"},
      {"/docProps/app.xml", "docProps/_rels/app.xml.rels", "docProps"},
      {"//XL\\Sheet.xml", "_rels/XL\\Sheet.xml.rels", ""},
      {"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opc_rels_part_name(c.part), c.rels) << c.part;
    EXPECT_EQ(opc_part_dir(c.part), c.dir) << c.part;
  }
}

TEST(RelsNames, ResolveTarget) {
  const struct {
    const char* dir;
    const char* target;
    const char* out;
  } cases[] = {
      {"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/worksheets", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
      {"xl", "/xl/styles.xml", "xl/styles.xml"},
      {"", "../../a.xml", "a.xml"},
      {"xl", "media\\pic1.bin#x", "xl/media/pic1.bin"},
      {"xl/worksheets", "sheet1.xml#A1", "xl/worksheets/sheet1.xml"},
      {"xl//a/", "./b/.//C%20d.XML", "xl/a/b/C%20d.XML"},
      {"xl", "#only", "xl"},
  };
  for (const auto& c : cases) EXPECT_EQ(opc_resolve_target(c.dir, c.target), c.out) << c.target;
}

TEST(RelsNames, PercentDecode) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"pic%201.bin", "pic 1.bin"},
      {"%41%62%zz%4", "Ab%zz%4"},
      {"caf%C3%A9", "café"},
      {"%E2%82x", "\xEF\xBF\xBDx"},  // one replacement for the broken sequence
      {"%FF%FE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(opc_percent_decode(c.in), c.out) << c.in;
}

// Part names and XML text replace broken bytes by the same rule.
TEST(RelsNames, PercentDecodingAndXmlTextAgree) {
  for (const std::string bytes : {"\xE2\x82x", "\xFF\xFE",
                                  "a\xF1\x80\x80\xE1\x80\xC2"
                                  "b\x80\xBF",
                                  "\xED\xA0\x80", "\xF0\x9F\x98"}) {
    std::string encoded;
    for (unsigned char c : bytes) encoded += fmt::format("%{:02X}", c);
    xml::XmlLimits limits = xml::XmlLimits{};
    limits.max_bytes = limits.max_depth = limits.max_nodes = limits.max_elements = 100;
    limits.max_attributes_per_element = limits.max_attributes_total = 100;
    auto tree = xml::parse_xml_tree("<a>" + bytes + "</a>", limits);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(xml::xml_text_deep(*tree), opc_percent_decode(encoded)) << encoded;
  }
}

TEST(RelsTypes, Comparisons) {
  const std::string transitional =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet";
  EXPECT_TRUE(opc_rel_type_eq(transitional, strict));
  EXPECT_TRUE(opc_rel_type_eq("worksheet", strict));
  EXPECT_FALSE(opc_rel_type_eq(transitional, transitional + "s"));
  EXPECT_FALSE(opc_rel_type_eq("a/", "a/b"));
  Relationship rel;
  rel.rel_type = strict;
  EXPECT_EQ(opc_rel_type_last_segment(rel), "worksheet");
  rel.rel_type = "chartsheet";
  EXPECT_EQ(opc_rel_type_last_segment(rel), "chartsheet");
}

TEST(RelsParse, TargetsModesAndDuplicates) {
  const std::string rels = rels_xml(
      "<Relationship Id=\"rId1\" Type=\"t/image\" Target=\"../media/pic%201.bin\"/>"
      "<Relationship Id=\"rId2\" Target=\"../media/pic%202.bin\"/>"
      "<Relationship Id=\"rId3\" Target=\"https://x.test/a%20b\" TargetMode=\"EXTERNAL\"/>"
      "<Relationship Id=\"rId4\" Target=\"../sheet1.xml#A1\" TargetMode=\"Internal\"/>"
      "<Relationship Id=\"rId5\" Target=\"/abs.xml\" TargetMode=\"Externals\"/>"
      "<Relationship Id=\"rId1\" Target=\"second.xml\"/>"
      "<Relationship Target=\"no-id.xml\"/><Relationship Id=\"rId6\"/>"
      "<Other Id=\"rId7\" Target=\"x.xml\"/>text");
  const std::string zip =
      build_zip({entry("xl/media/pic%201.bin", "png"), entry("xl/drawings/drawing1.xml", "<d/>")});
  auto package = open_ok(zip);
  Relationships parsed = opc_parse_rels(as_bytes(rels), "xl/drawings/drawing1.xml", package);

  const struct {
    const char* id;
    const char* type;
    const char* as_written;
    const char* resolved;
    bool external;
  } expected[] = {
      {"rId1", "t/image", "../media/pic%201.bin", "xl/media/pic%201.bin", false},  // names a part
      {"rId2", "", "../media/pic%202.bin", "xl/media/pic 2.bin", false},           // does not
      {"rId3", "", "https://x.test/a%20b", "https://x.test/a%20b", true},
      {"rId4", "", "../sheet1.xml#A1", "xl/sheet1.xml", false},
      {"rId5", "", "/abs.xml", "abs.xml", false},
      {"rId1", "", "second.xml", "xl/drawings/second.xml", false},
  };
  ASSERT_EQ(parsed.items.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    const Relationship& r = parsed.items[i];
    EXPECT_EQ(r.id, e.id);
    EXPECT_EQ(r.rel_type, e.type) << e.id;
    EXPECT_EQ(r.target_as_written, e.as_written);
    EXPECT_EQ(r.resolved_target, e.resolved);
    EXPECT_EQ(r.external, e.external) << e.id;
  }
  ASSERT_NE(opc_rel_by_id(parsed, "rId1"), nullptr);
  EXPECT_EQ(opc_rel_by_id(parsed, "rId1")->target_as_written, "../media/pic%201.bin");
  EXPECT_EQ(opc_rel_by_id(parsed, "rid1"), nullptr);
  EXPECT_EQ(opc_rel_by_id(parsed, "rId7"), nullptr);

  // The root's name is not examined; prefixed children are matched by local name.
  const std::string odd =
      "<x:Whatever xmlns:x=\"u\"><x:Relationship Id=\"a\" Target=\"b.xml\"/></x:Whatever>";
  EXPECT_EQ(opc_parse_rels(as_bytes(odd), "", package).items.size(), 1u);
}

TEST(RelsParse, UnreadablePartsAreLoggedAndEmpty) {
  LogCapture log;
  const std::string zip = build_zip(
      {entry("xl/_rels/workbook.xml.rels", "<Relationships><oops"),
       entry("_rels/.rels", rels_xml("<Relationship Id=\"r\" Target=\"xl/workbook.xml\"/>"))});
  auto package = open_ok(zip);

  auto broken = opc_read_part_rels(package, "/xl/workbook.xml");
  ASSERT_TRUE(broken.has_value());
  EXPECT_TRUE(broken->items.empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].starts_with(
      "vexil_opc::rels opc: ignoring unreadable relationships of /xl/workbook.xml: "))
      << log.lines[0];

  auto missing = opc_read_part_rels(package, "xl/styles.xml");
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->items.empty());
  EXPECT_EQ(log.lines.size(), 1u);  // an absent part is not worth a warning

  auto root = opc_read_part_rels(package, "");
  ASSERT_TRUE(root.has_value());
  ASSERT_EQ(root->items.size(), 1u);
  EXPECT_EQ(root->items[0].resolved_target, "xl/workbook.xml");

  // Control characters in the part name cannot forge log lines.
  log.lines.clear();
  opc_parse_rels(as_bytes("not xml"), "a\nb.xml", package);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].starts_with(
      "vexil_opc::rels opc: ignoring unreadable relationships of a\\x0ab.xml: "))
      << log.lines[0];

  log.lines.clear();
  ContentTypes types = opc_parse_content_types(as_bytes("<Types><Default"));
  EXPECT_TRUE(types.defaults.empty() && types.overrides.empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(
      log.lines[0].starts_with("vexil_opc::rels opc: ignoring unreadable [Content_Types].xml: "))
      << log.lines[0];
}

TEST(RelsParse, ReadErrorsArePassedOn) {
  const std::string zip = build_zip({testing::declaring(entry("_rels/.rels", "<R/>"), 600u << 20)});
  auto package = open_ok(zip);
  auto rels = opc_read_part_rels(package, "");
  ASSERT_FALSE(rels.has_value());
  EXPECT_EQ(format_opc_error(rels.error()), "part _rels/.rels is larger than 536870912 bytes");
}

TEST(ContentTypesTest, DefaultsAndOverrides) {
  const std::string xml =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"XML\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"second/xml\"/>"
      "<Default Extension=\".rels\" ContentType=\"dotted\"/>"
      "<Default Extension=\"bin\" ContentType=\"application/bin\"/>"
      "<Default Extension=\"d/pic\" ContentType=\"odd\"/>"
      "<Default ContentType=\"no-extension\"/><Default Extension=\"png\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"main\"/>"
      "<Override PartName=\"/XL/WORKBOOK.XML\" ContentType=\"later\"/>"
      "<Override ContentType=\"no-part\"/>"
      "<Other Extension=\"txt\" ContentType=\"text\"/>"
      "</Types>";
  ContentTypes types = opc_parse_content_types(as_bytes(xml));
  const struct {
    const char* part;
    const char* type;  // nullptr: none
  } cases[] = {
      {"/XL/Workbook.xml", "main"},
      {"xl/styles.xml", "application/xml"},
      {"a.xml", "application/xml"},
      {"_rels/.rels", nullptr},  // ".rels" is registered with its dot, so nothing serves it
      {"xl/media/PIC1.BIN", "application/bin"},
      {"xl/media.d/pic", "odd"},
      {"a.png", nullptr},
      {"a.txt", nullptr},
      {"noextension", nullptr},
  };
  for (const auto& c : cases) {
    auto type = opc_content_type_of(types, c.part);
    if (c.type == nullptr)
      EXPECT_EQ(type, std::nullopt) << c.part;
    else
      EXPECT_EQ(type, std::optional<std::string>(c.type)) << c.part;
  }
  EXPECT_EQ(opc_content_type_of(ContentTypes{}, "a.xml"), std::nullopt);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Packages written by other programs: every part reads, every XML part parses, and the
// package relationships lead to the workbook.
TEST(PeerPackages, ReadWholly) {
  const struct {
    const char* file;
    std::size_t parts;
  } cases[] = {{"lo_basic.xlsx", 9}, {"openpyxl_basic.xlsx", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto bytes = read_file(std::string(TBX_TEST_DATA) + "/" + c.file);
    ASSERT_FALSE(bytes.empty());
    auto package = opc_open_package(bytes, kDefaultPackageLimits);
    ASSERT_TRUE(package.has_value()) << format_opc_error(package.error());
    EXPECT_EQ(package->index.size(), c.parts);

    auto ct_bytes = opc_read_part(*package, "[Content_Types].xml", 1 << 20);
    ASSERT_TRUE(ct_bytes && ct_bytes->has_value());
    ContentTypes types = opc_parse_content_types(**ct_bytes);
    EXPECT_EQ(opc_content_type_of(types, "xl/workbook.xml"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");

    auto rels = opc_read_part_rels(*package, "");
    ASSERT_TRUE(rels.has_value());
    const Relationship* main = nullptr;
    for (const auto& r : rels->items)
      if (opc_rel_type_eq(r.rel_type,
                          "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"))
        main = &r;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->resolved_target, "xl/workbook.xml");

    auto wb_rels = opc_read_part_rels(*package, main->resolved_target);
    ASSERT_TRUE(wb_rels.has_value());
    EXPECT_FALSE(wb_rels->items.empty());
    for (const auto& r : wb_rels->items)
      EXPECT_TRUE(opc_has_part(*package, r.resolved_target)) << r.resolved_target;

    for (const auto& name : archive_entry_names(package->archive)) {
      auto tree = opc_read_part_xml(*package, name, opc_rels_xml_limits());
      EXPECT_TRUE(tree && tree->has_value())
          << name << ": " << (tree ? "" : format_opc_error(tree.error()));
    }
  }
  // A hyperlink written by openpyxl stays an external URL.
  const auto bytes = read_file(std::string(TBX_TEST_DATA) + "/openpyxl_basic.xlsx");
  auto package = opc_open_package(bytes, kDefaultPackageLimits);
  ASSERT_TRUE(package.has_value());
  auto sheet_rels = opc_read_part_rels(*package, "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet_rels && sheet_rels->items.size() == 1);
  EXPECT_TRUE(sheet_rels->items[0].external);
  EXPECT_EQ(sheet_rels->items[0].resolved_target, "https://example.com/a b");
}

TEST(PeerPackages, OwnArchiveReadsBack) {
  // A package saved by the archive writer opens with its parts, types and relationships.
  const std::string types =
      "<Types><Default Extension=\"rels\" ContentType=\"r\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"wb\"/></Types>";
  const std::string root_rels =
      rels_xml("<Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>");
  ArchiveWriter writer;
  for (auto [name, text] :
       {std::pair<const char*, const std::string*>{"[Content_Types].xml", &types},
        {"_rels/.rels", &root_rels}})
    ASSERT_TRUE(archive_add_entry(writer, name, as_bytes(*text), kDeflateDefault, 0));
  ASSERT_TRUE(
      archive_add_entry(writer, "xl/workbook.xml", as_bytes("<workbook/>"), kDeflateDefault, 0));
  ASSERT_TRUE(archive_add_entry(writer, "xl/bad.xml", as_bytes("<a><b>"), kStored, 0));
  auto bytes = archive_finish(std::move(writer));
  ASSERT_TRUE(bytes.has_value());
  auto package = opc_open_package(*bytes, kDefaultPackageLimits);
  ASSERT_TRUE(package.has_value());
  auto rels = opc_read_part_rels(*package, "");
  ASSERT_TRUE(rels && rels->items.size() == 1);
  EXPECT_EQ(rels->items[0].resolved_target, "xl/workbook.xml");
  auto tree = opc_read_part_xml(*package, rels->items[0].resolved_target, opc_rels_xml_limits());
  ASSERT_TRUE(tree && tree->has_value());
  EXPECT_EQ((*tree)->name, "workbook");

  auto absent = opc_read_part_xml(*package, "xl/none.xml", opc_rels_xml_limits());
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
  auto strict = opc_rels_xml_limits();
  strict.strict = true;
  auto bad = opc_read_part_xml(*package, "/XL/bad.xml", strict);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, OpcError::Kind::Xml);
  EXPECT_EQ(format_opc_error(bad.error()),
            "/XL/bad.xml: malformed XML at byte 6: an element is not closed");
}

}  // namespace
}  // namespace vexil::opc
