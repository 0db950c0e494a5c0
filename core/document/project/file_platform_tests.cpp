#include "core/document/project/file_platform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::project_file::platform {
namespace {

TEST(ProjectFilePlatform, TagRefusesPathsThatAreNotUtf8) {
  auto refused = tag(std::filesystem::path(std::string("/tmp/caf\xe9.quarn-cnc")), kCncContentType);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "Project path is not valid UTF-8");
  EXPECT_TRUE(tag(std::filesystem::path("/tmp/caf\xc3\xa9.quarn-cnc"), kCncContentType).ok());
}

TEST(ProjectFilePlatform, Utf8Check) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xc3\xa9", true},
      {"\xf0\x9f\x99\x82", true},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},
      {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
}  // namespace core::project_file::platform
