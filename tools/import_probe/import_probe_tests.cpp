#include "tools/import_probe/import_probe.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quarn_tools::import_probe {
namespace import_probe_tests {

std::string fixture(const std::string& name) {
  const char* dir = std::getenv("QUARN_IMPORT_FIXTURES");
  return std::string(dir != nullptr ? dir : "tools/import_probe/fixtures") + "/" + name;
}

std::string run(std::vector<std::string> args) {
  const auto options = parse_arguments(args);
  EXPECT_TRUE(options.has_value());
  return options ? probe(*options) : std::string();
}

TEST(ImportProbe, DescribesWhatTheFixturesImportAs) {
  const std::string svg = run({"--material", "300x200", fixture("square_and_circle.svg")});
  EXPECT_EQ(svg.rfind("{\"ok\": true, \"shapes\": 2, \"kinds\": {\"polyline\": 1, \"circle\": 1}, \"bounds\": [", 0),
            0u)
      << svg;
  EXPECT_EQ(run({fixture("one_line.dxf")}),
            "{\"ok\": true, \"shapes\": 1, \"kinds\": {\"polyline\": 1}, \"bounds\": [-5, 0, 5, 0]}");
  const std::string notes = run({fixture("notes.svg")});
  EXPECT_EQ(notes.rfind("{\"ok\": false, \"message\": \"SVG parse error: ", 0), 0u) << notes;
}

TEST(ImportProbe, ArgumentsItDoesNotUnderstand) {
  const std::vector<std::vector<std::string>> bad{
      {}, {"--material", "300", "a.svg"}, {"--material", "0x5", "a.svg"}, {"--frobnicate", "a.svg"}, {"a.svg", "b.svg"}};
  for (const auto& args : bad) EXPECT_FALSE(parse_arguments(args).has_value()) << args.size();
  const auto good = parse_arguments({"--laser", "--inch", "--material", "24x12.5", "a.svg"});
  ASSERT_TRUE(good.has_value());
  EXPECT_TRUE(good->laser && good->inch);
  EXPECT_EQ(good->material, (std::pair{24.0f, 12.5f}));
}

}  // namespace import_probe_tests
}  // namespace quarn_tools::import_probe
