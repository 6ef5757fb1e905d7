#include "tabulorix/xlsx/kept/external_links.h"

#include <gtest/gtest.h>

namespace tabulorix::xlsx {
namespace {

TEST(ExternalLinks, NormalizeAbsolutePaths) {
  EXPECT_EQ(normalize_absolute_path("C:/Data/./Reports/../Links/book.xlsx"),
            (NormalizedPath{"C:\\", {"Data", "Links", "book.xlsx"}}));
  EXPECT_EQ(normalize_absolute_path("C:\\..\\..\\x.xlsx"), (NormalizedPath{"C:\\", {"x.xlsx"}}));
  EXPECT_EQ(normalize_absolute_path("\\\\server\\share\\dir\\f.xlsx"),
            (NormalizedPath{"\\\\server\\share\\", {"dir", "f.xlsx"}}));
  EXPECT_EQ(normalize_absolute_path("C:\\a\\b\\"), normalize_absolute_path("C:\\a\\b"));
  EXPECT_EQ(normalize_absolute_path("/home/a"), (NormalizedPath{"/", {"home", "a"}}));
  for (const char* relative : {"C:relative\\f.xlsx", "..\\f.xlsx", ""})
    EXPECT_FALSE(normalize_absolute_path(relative)) << relative;
}

model::Workbook linked(std::string folder, std::string target) {
  model::Workbook wb = model::new_workbook();
  wb.source_folder = std::pair{std::move(folder), std::uint8_t{0}};
  model::PassthroughContent content;
  model::PassthroughPart part;
  part.name = "xl/externalLinks/externalLink1.xml";
  vexil::opc::Relationship r;
  r.id = "rId1";
  r.rel_type =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath";
  r.resolved_target = r.target_as_written = std::move(target);
  r.external = true;
  part.relationships.push_back(r);
  content.parts.push_back(std::move(part));
  wb.passthrough = base::Arc<model::PassthroughContent>::make(std::move(content));
  return wb;
}

std::string rebased(std::string from, std::string target, std::string_view to) {
  const auto out = rebase_external_link_paths(linked(std::move(from), target), to);
  return out ? out->passthrough->parts[0].relationships[0].resolved_target : "unchanged";
}

TEST(ExternalLinks, RebaseOnSaveAs) {
  EXPECT_EQ(rebased("C:\\Books\\2024", "Prices.xlsx", "C:\\Books\\Archive"), "../2024/Prices.xlsx");
  EXPECT_EQ(rebased("C:\\Books\\2024", "..\\Rates\\Fx.xlsx", "C:\\Books\\Archive"),
            "../Rates/Fx.xlsx");
  EXPECT_EQ(rebased("C:\\Books", "Prices.xlsx", "D:\\"), "file:///C:\\Books\\Prices.xlsx");
  EXPECT_EQ(rebased("C:\\Books", "..\\..\\..\\x.xlsx", "C:\\Other"), "unchanged");
  EXPECT_EQ(rebased("C:\\Books", "Prices.xlsx", "C:\\books"), "../Books/Prices.xlsx");
  EXPECT_EQ(rebased("C:\\Books", "Prices.xlsx", "C:\\Books"), "unchanged");
  EXPECT_EQ(rebased("C:\\Books", "C:\\Data\\Prices.xlsx", "C:\\Other"), "unchanged");
  EXPECT_EQ(rebased("C:\\A", "My%20Data/P.xlsx", "C:\\A\\My Data"), "P.xlsx");
  EXPECT_EQ(rebased("C:\\A", "My%20Data/P.xlsx", "C:\\B"), "../A/My%20Data/P.xlsx");
  EXPECT_EQ(rebased("/home/a", "Prices.xlsx", "/home/b"), "../a/Prices.xlsx");
}

}  // namespace
}  // namespace tabulorix::xlsx
