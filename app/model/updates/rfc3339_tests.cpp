/*
 * Tests of the RFC 3339 reader and writer. One table maps texts to instants, one lists texts that
 * must be refused, and the last checks the written form and reads it back. The accepted cases are
 * mostly written around a single noon, so differing spellings must meet in the same instant.
 */
#include "app/model/updates/rfc3339.hpp"

#include <gtest/gtest.h>

namespace app::updates::rfc3339 {
namespace rfc3339_tests {

using namespace std::chrono;

// 2024-03-01T12:00:00Z
constexpr sys_seconds kNoon = sys_days{2024y / March / 1} + 12h;

TEST(Rfc3339, ReadsTheInstantTheTextNames) {
  struct Case {
    const char* text;
    Instant expected;
  };
  // The offset rows work in both directions: 06:30 at -05:30 is noon, and 00:30 at +01:00 falls on
  // the day before, the leap day. The twelve-digit fraction loses its last three digits without
  // rounding.
  const Case cases[] = {
      {"2024-03-01T12:00:00Z", kNoon},
      {"2024-03-01T14:00:00+02:00", kNoon},
      {"2024-03-01T12:00:00.250+00:00", kNoon + 250ms},
      {"2024-03-01t12:00:00z", kNoon},
      {"2024-03-01T06:30:00-05:30", kNoon},
      {"2024-03-01T12:00:00.123456789123Z", kNoon + 123456789ns},
      {"2024-02-29T00:00:00Z", sys_days{2024y / February / 29}},
      {"2024-03-01T00:30:00+01:00", sys_days{2024y / February / 29} + 23h + 30min},
      {"2016-12-31T23:59:60Z", sys_days{2017y / January / 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Instant> read = parse(c.text);
    // Must stop the test on failure, as the next line dereferences the result.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(Rfc3339, RefusesWhatIsNotACompleteDateAndTime) {
  // Most rows spoil one thing in an otherwise good text: a missing offset or colon, a one-digit
  // month, a dot without digits, a field just out of range, or a character too many at either end.
  const char* const cases[] = {
      "2024-03-01 12:00",           "2024-03-01 12:00:00Z",     "2024-03-01T12:00:00",
      "2024-03-01T12:00Z",          "2024-03-01",               "not a date",
      "",                           "2024-3-01T12:00:00Z",      "2024-03-01T12:00:00.Z",
      "2024-03-01T12:00:00+0200",   "2024-03-01T12:00:00+02",   "2023-02-29T12:00:00Z",
      "2024-13-01T12:00:00Z",       "2024-03-00T12:00:00Z",     "2024-03-01T24:00:00Z",
      "2024-03-01T12:60:00Z",       "2024-03-01T12:00:61Z",     "2024-03-01T12:00:00+24:00",
      "2024-03-01T12:00:00Z ",      " 2024-03-01T12:00:00Z",    "2024-03-01T12:00:00ZZ",
      "+024-03-01T12:00:00Z",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(Rfc3339, WritesUtcWithTheFractionItNeeds) {
  struct Case {
    Instant instant;
    const char* text;
  };
  const Case cases[] = {
      {kNoon, "2024-03-01T12:00:00+00:00"},
      {kNoon + 250ms, "2024-03-01T12:00:00.25+00:00"},
      {kNoon + 1ns, "2024-03-01T12:00:00.000000001+00:00"},
      {sys_days{1999y / December / 31} + 23h + 59min + 59s + 999999999ns, "1999-12-31T23:59:59.999999999+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.instant), c.text);
    // Reading the text back must give the same instant, down to the last nanosecond.
    EXPECT_EQ(parse(c.text), c.instant) << c.text;
  }
}

}  // namespace rfc3339_tests
}  // namespace app::updates::rfc3339
