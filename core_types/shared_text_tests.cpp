/*
 * Checks the shared text from three sides: which objects hold one buffer, how contents compare,
 * and that its JSON form and read errors match those of a plain string.
 */
#include "core_types/shared_text.hpp"

#include <gtest/gtest.h>

#include "core_types/json/record.hpp"
#include "core_types/json/shared_text_codec.hpp"

namespace shared_text_tests {

using core_types::SharedText;
namespace json = core_types::json;

TEST(SharedText, CopiesShareOneBufferAndANewTextLeavesThemAlone) {
  SharedText body("G1 X1\n");
  const SharedText copy = body;
  EXPECT_TRUE(copy.shares_buffer_with(body));
  EXPECT_EQ(copy.data(), body.data());

  // Gives body a new buffer; copy still owns the first one, so its text must survive this and the
  // clear below.
  body = std::string("G1 X2\n");
  EXPECT_FALSE(copy.shares_buffer_with(body));
  EXPECT_EQ(copy, "G1 X1\n");
  EXPECT_EQ(body, "G1 X2\n");

  body.clear();
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(copy, "G1 X1\n");
}

TEST(SharedText, ComparesByContent) {
  const SharedText a("G0 Z5");
  const SharedText b(std::string("G0 Z5"));
  // Separate buffers here mean the equality below must come from comparing characters.
  EXPECT_FALSE(a.shares_buffer_with(b));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, SharedText("G0 Z6"));
  // The empty text is one value however it was made.
  EXPECT_EQ(SharedText(), SharedText(""));
  EXPECT_EQ(SharedText(), "");
  // Both hold null, which does not count as a shared buffer.
  EXPECT_FALSE(SharedText().shares_buffer_with(SharedText()));
  EXPECT_NE(SharedText(), a);
}

TEST(SharedText, ReadsAndWritesAsAPlainString) {
  const SharedText text("G1 X1\n\"quoted\"");
  auto written = json::to_value(text);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), json::to_value(std::string("G1 X1\n\"quoted\"")).value());
  EXPECT_EQ(json::from_text<SharedText>(json::to_text(text).value()).value(), text);
  EXPECT_EQ(json::from_value<SharedText>(json::Value::unsigned_int(3)).message(),
            json::from_value<std::string>(json::Value::unsigned_int(3)).message());
}

}  // namespace shared_text_tests
