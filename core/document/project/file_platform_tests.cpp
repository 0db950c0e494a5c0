/*
 * Checks that tagging accepts UTF-8 paths and refuses others with the exact message.
 */
#include "core/document/project/file_platform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::project_file::platform {
namespace file_platform_tests {

TEST(ProjectFilePlatform, TagRefusesPathsThatAreNotUtf8) {
  // The byte e9 opens a three-byte sequence, but a plain dot follows, so decoding fails.
  auto refused = tag(std::filesystem::path(std::string("/tmp/caf\xe9.quarn-cnc")), kCncContentType);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "Project path is not valid UTF-8");
  EXPECT_TRUE(tag(std::filesystem::path("/tmp/caf\xc3\xa9.quarn-cnc"), kCncContentType).ok());
}

}  // namespace file_platform_tests
}  // namespace core::project_file::platform
