/*
 * Feeds small project texts to `mend_names_not_utf8` and compares the outcome exactly. One table
 * holds texts whose broken bytes lie in names, with the mended text and the repair sentences
 * expected; the other holds texts that must be refused, with the reason. The expected sentences
 * and reasons include line numbers and surrounding members, so the tables also pin down how the
 * walk tracks its place in the text.
 */
#include "core/document/project/name_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::project_store {
namespace name_encoding_tests {

// "\xEF\xBF\xBD" is U+FFFD, what each broken byte becomes.
TEST(MendNamesNotUtf8, NamesAreMendedAndToldOnce) {
  struct Case {
    const char* name;
    std::string text;
    std::string mended;
    std::vector<std::string> repairs;
  };
  // A lone \xe9 starts no complete sequence and is replaced, while \xc3\xa9 is well formed and
  // kept; a closing \xc3 lacks its second byte. "Cut \xff" occurs three times but yields one
  // sentence, with the line of its first occurrence, because repairs are told once per kind and
  // mended name. Literals such as "R\xfc" "ck" are split because a hex escape would otherwise take
  // in the following c as another digit.
  const Case cases[] = {
      {"project name in Latin-1", "{\"name\": \"Caf\xe9\"}", "{\"name\": \"Caf\xEF\xBF\xBD\"}",
       {"The project name on line 1 held bytes that are not UTF-8; it now reads \"Caf\xEF\xBF\xBD\"."}},
      {"a sequence cut short keeps what is whole",
       "{\"width\": 3,\n \"name\": \"\xc3\xa9t\xc3\"}", "{\"width\": 3,\n \"name\": \"\xc3\xa9t\xEF\xBF\xBD\"}",
       {"The project name on line 2 held bytes that are not UTF-8; it now reads \"\xc3\xa9t\xEF\xBF\xBD\"."}},
      {"a toolpath under its key, its name and the flag maps, told once",
       "{\"toolpaths\": {\"Cut \xff\": {\"name\": \"Cut \xff\", \"gcode\": \"G0\"}},\n"
       " \"toolpath_visibility\": {\"Cut \xff\": false}}",
       "{\"toolpaths\": {\"Cut \xEF\xBF\xBD\": {\"name\": \"Cut \xEF\xBF\xBD\", \"gcode\": \"G0\"}},\n"
       " \"toolpath_visibility\": {\"Cut \xEF\xBF\xBD\": false}}",
       {"The toolpath name on line 1 held bytes that are not UTF-8; it now reads \"Cut \xEF\xBF\xBD\"."}},
      {"layers, sheets, shapes and tools",
       "{\"layers\": [\"Top\", \"R\xfc" "ck\"],\n"
       " \"sheets\": [{\"name\": \"S\xe9\", \"drawing\": {\"shapes\": [{\"name\": \"\xe9\", \"x\": [1, 2]}]}}],\n"
       " \"toolpaths\": {\"a\": {\"params\": {\"tool\": {\"name\": \"V \xb0\"}}}}}",
       "{\"layers\": [\"Top\", \"R\xEF\xBF\xBD" "ck\"],\n"
       " \"sheets\": [{\"name\": \"S\xEF\xBF\xBD\", \"drawing\": {\"shapes\": [{\"name\": \"\xEF\xBF\xBD\", \"x\": [1, 2]}]}}],\n"
       " \"toolpaths\": {\"a\": {\"params\": {\"tool\": {\"name\": \"V \xEF\xBF\xBD\"}}}}}",
       {"The layer name on line 1 held bytes that are not UTF-8; it now reads \"R\xEF\xBF\xBD" "ck\".",
        "The sheet name on line 2 held bytes that are not UTF-8; it now reads \"S\xEF\xBF\xBD\".",
        "The shape name on line 2 held bytes that are not UTF-8; it now reads \"\xEF\xBF\xBD\".",
        "The tool name on line 3 held bytes that are not UTF-8; it now reads \"V \xEF\xBF\xBD\"."}},
      {"an escaped quote does not end the name", "{\"name\": \"a\\\"\xe9\", \"b\": \"\xc3\xa9\"}",
       "{\"name\": \"a\\\"\xEF\xBF\xBD\", \"b\": \"\xc3\xa9\"}",
       {"The project name on line 1 held bytes that are not UTF-8; it now reads \"a\\\"\xEF\xBF\xBD\"."}},
  };
  for (const Case& c : cases) {
    const auto mended = mend_names_not_utf8(c.text);
    // Stops the test on a refusal, since the result is dereferenced right below; the message then
    // tells why the text was refused.
    ASSERT_TRUE(mended.ok()) << c.name << ": " << mended.message();
    EXPECT_EQ(mended->text, c.mended) << c.name;
    // The order counts too: sentences come in the order in which the names are met in the text.
    EXPECT_EQ(mended->repairs, c.repairs) << c.name;
  }
}

TEST(MendNamesNotUtf8, BytesOutsideNamesFailNamingTheLineAndTheMember) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"a program body", "{\"name\": \"ok\",\n \"toolpaths\": {\"t\": {\"gcode\": \"(\xe9)\"}}}",
       "line 2, in the value of \"gcode\", holds bytes that are not UTF-8"},
      {"a text shape's words", "{\"drawing\": {\"shapes\": [\n{\"geometry\": {\"Text\": {\"text\": \"\xe9\"}}}]}}",
       "line 2, in the value of \"text\", holds bytes that are not UTF-8"},
      {"a list that holds no names", "{\"fonts\": [\"\xe9\"]}",
       "line 1, in the list \"fonts\", holds bytes that are not UTF-8"},
      {"a key of a record", "{\"params\": {\"d\xe9pth\": 1}}",
       "line 1, in a key of \"params\", holds bytes that are not UTF-8"},
      {"outside any text", "{\"width\": 1\xe9}", "line 1 holds bytes that are not UTF-8"},
  };
  for (const Case& c : cases) {
    const auto mended = mend_names_not_utf8(c.text);
    ASSERT_FALSE(mended.ok()) << c.name;
    EXPECT_EQ(mended.message(), c.reason) << c.name;
  }
}

}  // namespace name_encoding_tests
}  // namespace core::project_store
