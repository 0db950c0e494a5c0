/*
 * Pins down the number text, parser, canonical form and writer of the JSON value type with Google
 * Test. The cases feed short texts or hand-built values through the public functions and compare
 * kinds, exact output or exact error messages. Each test builds its own values, so they can run in
 * any order.
 */
#include "core_types/json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core_types::json {
namespace value_tests {

TEST(FloatText, ShortestRoundTripForms) {
  struct Case {
    float value;
    const char* text;
  };
  // The cases cover both sides of the switch to exponent form, 1234567.0 against 1e13 and 0.001
  // against 1e-7, and the largest finite and smallest normal float.
  const Case cases[] = {
      {25.0f, "25.0"},      {0.0f, "0.0"},      {-0.0f, "-0.0"},           {0.1f, "0.1"},
      {1e-7f, "1e-7"},      {2.5e13f, "2.5e13"}, {1.5f, "1.5"},             {-3.25f, "-3.25"},
      {1234567.0f, "1234567.0"}, {0.001f, "0.001"}, {1e13f, "1e13"},
      {123.456f, "123.456"}, {3.4028235e38f, "3.4028235e38"}, {1.17549435e-38f, "1.1754944e-38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_f32(c.value), c.text) << c.text;
    // Every text reads back to the same float.
    EXPECT_EQ(std::strtof(format_f32(c.value).c_str(), nullptr), c.value) << c.text;
  }
}

TEST(FloatText, DoublesUseTheirOwnShortestForm) {
  EXPECT_EQ(format_f64(0.1), "0.1");
  EXPECT_EQ(format_f64(100.0), "100.0");
  EXPECT_EQ(format_f64(1e16), "1e16");
  // Widening 0.1f keeps its 32-bit rounding error, which the shortest double text must show. This
  // is why Float32 exists as a kind of its own.
  EXPECT_EQ(format_f64(static_cast<double>(0.1f)), "0.10000000149011612");
}

// Neither text is valid JSON; the functions name such values instead of failing.
TEST(FloatText, NonFiniteValuesAreNamedNotFormatted) {
  EXPECT_EQ(format_f32(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(format_f64(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(Parse, NumbersKeepHowTheyWereWritten) {
  // The last number is 2 to the power 64, one more than an unsigned 64-bit integer can hold, so it
  // has to fall back to Float.
  auto v = parse("[3, 3.0, 1e2, -1, -0, 18446744073709551616]");
  ASSERT_TRUE(v.ok()) << v.message();
  const auto& a = v->as_array();
  EXPECT_EQ(a[0].as_number().kind, NumberKind::Unsigned);
  EXPECT_EQ(a[1].as_number().kind, NumberKind::Float);
  EXPECT_EQ(a[2].as_number().kind, NumberKind::Float);
  EXPECT_EQ(a[3].as_number().kind, NumberKind::Signed);
  EXPECT_EQ(a[4].as_number().kind, NumberKind::Float);  // -0 is not an integer
  // A plain comparison with 0.0 could not tell the sign apart, hence signbit.
  EXPECT_TRUE(std::signbit(a[4].as_number().f));
  EXPECT_EQ(a[5].as_number().kind, NumberKind::Float);
}

// Gives balanced empty arrays: nested(2) is "[[]]".
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Tests both sides of the limit: depth 127 is the last one accepted and 128 the first refused.
TEST(Parse, NestingLimit) {
  EXPECT_TRUE(parse(nested(127)).ok());
  auto deep = parse(nested(128));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.message().find("recursion limit exceeded"), std::string::npos);
}

TEST(Parse, RejectsMalformedText) {
  // Each text breaks one rule, among them empty input, a leading zero, a raw newline in a string,
  // a cut-off word, a lone surrogate and a number beyond the range of double.
  const char* bad[] = {"",         "{\"a\":1} x", "[1,]",      "{\"a\" 1}", "01",   "1.",
                       "\"\\q\"", "\"a\nb\"",    "[1 2]",     "tru",      "nan",  "{\"a\":1,}",
                       "\"\\ud800\"", "1e400"};
  for (const char* text : bad) EXPECT_FALSE(parse(text).ok()) << text;
}

TEST(Parse, NonFiniteNumbersReadOnlyWhenAskedFor) {
  // Both 1e400 and -2e308 exceed the largest double, about 1.8e308, while 1e-400 is too small and
  // reads as zero with or without the option.
  const std::string text = R"({"a": NaN, "b": [Infinity, -Infinity], "c": 1e400, "d": -2e308, "e": 1e-400})";
  EXPECT_FALSE(parse(text).ok());
  auto v = parse(text, ParseOptions{.non_finite_numbers = true});
  ASSERT_TRUE(v.ok()) << v.message();
  EXPECT_TRUE(std::isnan(v->find("a")->as_number().f));
  EXPECT_EQ(v->find("b")->as_array()[0].as_number().f, std::numeric_limits<double>::infinity());
  EXPECT_EQ(v->find("b")->as_array()[1].as_number().f, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(v->find("c")->as_number().f, std::numeric_limits<double>::infinity());
  EXPECT_EQ(v->find("d")->as_number().f, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(v->find("e")->as_number().f, 0.0);

  // Other words and broken numbers stay errors.
  for (const char* bad : {"nan", "inf", "-NaN", "Infinit", "[NaNa]", "-", "1e"}) {
    // "-NaN" is not among the accepted names, so its minus sign leads to the number parser, which
    // wants a digit. "[NaNa]" fails on the letter left after NaN.
    EXPECT_FALSE(parse(bad, ParseOptions{.non_finite_numbers = true}).ok()) << bad;
  }
}

TEST(Parse, ErrorsCarryLineAndColumn) {
  auto r = parse("{\n  \"a\": 1\n} trailing");
  ASSERT_FALSE(r.ok());
  // On the third line the brace and the space are consumed, so the offending "t" is column 3.
  EXPECT_EQ(r.message(), "trailing characters at line 3 column 3");
}

TEST(Parse, StringsDecodeEscapesToUtf8) {
  // Mixes a two-byte character, a surrogate pair that becomes one four-byte character, and two
  // short escapes.
  auto v = parse(R"("a\u00e9\ud83d\ude00\n\/")");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->as_string(), "a\xC3\xA9\xF0\x9F\x98\x80\n/");
  // 0xC3 announces one continuation byte, but the closing quote follows.
  EXPECT_FALSE(parse("\"\xC3\"").ok());  // cut-off UTF-8
}

TEST(Canonical, SortsByKeyBytesAndKeepsTheLastOfRepeatedKeys) {
  auto v = parse(R"({"b": 1, "a": {"z": 1, "y": 2}, "b": 2, "B": 0})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->as_object().size(), 4u);  // file order, repeats kept
  Value c = canonical(v.value());
  // "B" is byte 0x42 and sorts before "a", 0x61. Nested objects are sorted too, and the second "b"
  // wins.
  EXPECT_EQ(to_compact_string(c), R"({"B":0,"a":{"y":2,"z":1},"b":2})");
}

TEST(Write, PrettyTextUsesTwoSpacesAndEmptyBrackets) {
  Value obj = Value::object();
  obj.push_member("name", Value::string("a\"b"));
  // The 0.1f must come out as 0.1 in the text below, not as its widened double.
  obj.push_member("list", Value::array({Value::unsigned_int(1), Value::float32(0.1f)}));
  obj.push_member("empty_list", Value::array());
  obj.push_member("empty_map", Value::object());
  obj.push_member("neg", Value::signed_int(-4));
  EXPECT_EQ(to_pretty_string(obj),
            "{\n"
            "  \"name\": \"a\\\"b\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    0.1\n"
            "  ],\n"
            "  \"empty_list\": [],\n"
            "  \"empty_map\": {},\n"
            "  \"neg\": -4\n"
            "}");
}

// Tab has a short escape, while 0x01 needs the four-digit form.
TEST(Write, ControlCharactersAreEscaped) {
  EXPECT_EQ(quote(std::string("\x01\t", 2)), "\"\\u0001\\t\"");
}

TEST(Value, SetKeepsSortedObjectsSorted) {
  Value c = canonical(parse(R"({"a":1,"c":3})").value());
  // "b" is new and goes between its neighbours; the next call finds "a" and replaces its value in
  // place.
  c.set("b", Value::unsigned_int(2));
  c.set("a", Value::unsigned_int(9));
  EXPECT_EQ(to_compact_string(c), R"({"a":9,"b":2,"c":3})");
  EXPECT_TRUE(c.erase("b"));
  // The second call finds nothing left to remove and says so.
  EXPECT_FALSE(c.erase("b"));
}

}  // namespace value_tests
}  // namespace core_types::json
