/*
 * Checks how each copy of a repeated text shape gets its own text. The helpers build a plan from
 * numbering values or list rows, and resolve_shape turns a shape, a plan and a copy index counted
 * from 0 into a changed shape, or into nothing when the text stays as it is. Further tests cover
 * parsing the list from typed text, which braces count as placeholders, and the panel side: the
 * summary, the warning about places, and the reading of typed fields into a plan. Most tests are
 * tables of cases, with the input printed on failure.
 */
#include "app/model/drawing_ops/variable_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace variable_text_tests {

using core::drawing::Shape;
using Rows = std::vector<std::vector<std::string>>;

// The fields beside the text matter to the test that compares a resolved copy with its whole
// source; the other tests read only the text.
Shape text_shape(std::string text) {
  core::drawing::Text g;
  g.text = std::move(text);
  g.font_size = 10.0f;
  g.center_x = 4.0f;
  Shape s("Label", 2, g);
  s.vector_group_id = 7;
  s.geometry_revision = 33;
  return s;
}

// std::get throws std::bad_variant_access when the shape is not a text, so a wrong kind fails the
// test at once.
std::string text_of(const Shape& shape) { return std::get<core::drawing::Text>(shape.geometry).text; }

// The text a copy gets; the source text when resolving leaves it alone.
std::string resolved(const std::string& text, const VariableTextPlan& plan, std::size_t copy) {
  // An empty result and a result equal to the source look the same through this helper. Tests that
  // care about the difference call resolve_shape themselves.
  const auto out = resolve_shape(text_shape(text), plan, copy);
  return out ? text_of(*out) : text;
}

VariableTextPlan numbering(std::int64_t start, std::int64_t step, std::uint32_t digits) {
  VariableTextPlan plan;
  plan.start = start;
  plan.step = step;
  plan.digits = digits;
  return plan;
}

// Start, step and digits keep the plan's defaults, which number the copies 1, 2, 3 without
// padding; the test of a copy beyond the list relies on that.
VariableTextPlan with_rows(Rows rows, std::vector<std::string> headers = {}) {
  VariableTextPlan plan;
  plan.list = VariableList{std::move(headers), std::move(rows)};
  return plan;
}

TEST(CopyNumberText, PadsSignsAndSaturates) {
  struct Case {
    std::int64_t start, step;
    std::uint32_t digits;
    std::size_t copy;
    const char* expected;
  };
  // The number is start + copy * step, so 1 + 4 * 1 gives 5, padded to "005". The sign does not
  // count as a digit: -3 with two digits is "-03". A width of 20 is cut to 12, and a width of 0
  // still prints the number. Results outside the 64-bit range stop at its end, also when the
  // product alone overflows, as with INT64_MAX * 3.
  const Case cases[] = {
      {1, 1, 3, 4, "005"},
      {-3, 1, 2, 0, "-03"},
      {-3, 1, 2, 5, "02"},
      {7, 1, 0, 0, "7"},
      {5, 1, 20, 0, "000000000005"},
      {10, -4, 1, 3, "-2"},
      {INT64_MAX - 1, 5, 1, 3, "9223372036854775807"},
      {INT64_MIN, 1, 1, 0, "-9223372036854775808"},
      {0, INT64_MAX, 1, 3, "9223372036854775807"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copy_number_text(numbering(c.start, c.step, c.digits), c.copy), c.expected)
        << c.start << " " << c.step << " " << c.digits << " " << c.copy;
}

TEST(ResolveShape, NumberPlaceholdersInAnySpellingAndSpacing) {
  // Letter case and blanks inside the braces do not matter. {name} needs a list with that column,
  // so without one it is left as written instead of becoming empty.
  const VariableTextPlan plan = numbering(1, 1, 3);
  EXPECT_EQ(resolved("Tag {n}", plan, 4), "Tag 005");
  EXPECT_EQ(resolved("{ N }-{n}", plan, 0), "001-001");
  EXPECT_EQ(resolved("{name}", plan, 2), "{name}");  // no list: stays
}

TEST(ResolveShape, ListCellsByPositionAndByName) {
  const VariableTextPlan plan = with_rows({{" a ", "  bee "}});
  struct Case {
    const char* text;
    const char* expected;
  };
  // Columns count from 1 and cells are trimmed when put in. A column past the end of the row gives
  // an empty text, even when its number is too large for an integer, while {0}, {-1} and {+} are
  // no column numbers and stay. A plus sign before a number is accepted, so {+2} is column 2. A
  // brace without its partner is copied unchanged and does not disturb the placeholder beside it.
  const Case cases[] = {
      {"{1}|{2}", "a|bee"}, {"x{3}y", "xy"},     {"{0}", "{0}"},       {"{+2}", "bee"},
      {"{+}", "{+}"},       {"{-1}", "{-1}"},    {"{ 1 }", "a"},       {"{99999999999999999999999}", ""},
      {"a {1", "a {1"},     {"{1}{", "a{"},      {"}{1}", "}a"},       {"{zz}", "{zz}"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.text, plan, 0), c.expected) << c.text;

  // The second row has one cell for two names. {size} is still a known column there, so it becomes
  // empty rather than staying in the text.
  const VariableTextPlan named = with_rows({{"Ann", "3"}, {"Bo"}}, {"Name", "Size"});
  EXPECT_EQ(resolved("{name}/{NAME}/{Size}", named, 0), "Ann/Ann/3");
  EXPECT_EQ(resolved("{Name}:{size}", named, 1), "Bo:");  // row shorter than the names
  EXPECT_EQ(resolved("{Nam}", named, 0), "{Nam}");       // lengths must agree
}

TEST(ResolveShape, EmptyColumnNameMatchesEmptyBraces) {
  // The second column has an empty name, so {} finds it and takes "y". An empty name is thus a
  // real match, not a missing one.
  const VariableTextPlan plan = with_rows({{"x", "y"}}, {"A", ""});
  EXPECT_EQ(resolved("[{}]", plan, 0), "[y]");
}

TEST(ResolveShape, CopyBeyondTheListKeepsListPlaceholdersButGetsItsNumber) {
  // Two rows serve copies 0 and 1. Copy 2 has no row, so {1} stays visible, but its number still
  // follows from the plan: 1 + 2 * 1 = 3.
  VariableTextPlan plan = with_rows({{"a"}, {"b"}});
  EXPECT_EQ(resolved("{1}-{n}", plan, 1), "b-2");
  EXPECT_EQ(resolved("{1}-{n}", plan, 2), "{1}-3");
}

TEST(ResolveShape, UnchangedOrNonTextGivesNothingAndOtherFieldsStay) {
  const VariableTextPlan plan = numbering(1, 1, 1);
  EXPECT_FALSE(resolve_shape(text_shape("plain"), plan, 3));
  EXPECT_FALSE(resolve_shape(text_shape("{what}"), plan, 3));
  EXPECT_FALSE(resolve_shape(core::drawing::testing::square(0, 0, 2), plan, 3));
  // The number of copy 0 can be the very text written.
  EXPECT_FALSE(resolve_shape(text_shape("1"), plan, 0));

  const Shape source = text_shape("No {n}");
  const auto out = resolve_shape(source, plan, 1);
  ASSERT_TRUE(out);
  // The expected shape is the source with only its text replaced, so the comparison covers the
  // name, layer and group as well as the new text.
  Shape expected = source;
  std::get<core::drawing::Text>(expected.geometry).text = "No 2";
  EXPECT_EQ(*out, expected);
}

TEST(ShapesHavePlaceholders, NeedsATextWithBracesInOrder) {
  const std::vector<Shape> shapes = {core::drawing::testing::square(0, 0, 1), text_shape("}{"), text_shape("a {x} b"),
                                     text_shape("{}")};
  // These are indices into shapes. One fitting text is enough, so the square in good does no harm;
  // index 9 lies past the end and is skipped. Only an opening brace followed by a closing one is
  // asked for: {x} counts although no plan may know it.
  const std::vector<std::size_t> none, square_only{0}, reversed{1}, good{0, 2}, empty_braces{3}, outside{9, 1};
  EXPECT_FALSE(shapes_have_placeholders(none, shapes));
  EXPECT_FALSE(shapes_have_placeholders(square_only, shapes));
  EXPECT_FALSE(shapes_have_placeholders(reversed, shapes));
  EXPECT_TRUE(shapes_have_placeholders(good, shapes));
  EXPECT_TRUE(shapes_have_placeholders(empty_braces, shapes));
  EXPECT_FALSE(shapes_have_placeholders(outside, shapes));
}

TEST(VariableListParse, QuotesCommasAndLineFeeds) {
  struct Case {
    const char* text;
    Rows expected;
  };
  // Inside quotes, commas and line feeds belong to the cell and a doubled quote stands for one. A
  // quote opens a cell only at its start, after optional blanks; later in a cell it is plain text.
  // Blanks after the closing quote are kept, so the fifth case gives "q  ". An unclosed quote runs
  // to the end of the text. Carriage returns before line feeds vanish, and rows with nothing but
  // blank cells are dropped, though a blank cell in a filled row stays.
  const Case cases[] = {
      {"a,b\nc", {{"a", "b"}, {"c"}}},
      {"\"x, y\",\"two\nlines\"", {{"x, y", "two\nlines"}}},
      {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"ab\"c\",d", {{"ab\"c\"", "d"}}},
      {"  \"q\"  ,z", {{"q  ", "z"}}},
      {"\"open", {{"open"}}},
      {"\"a\"b", {{"ab"}}},
      {"a\r\nb\r\n", {{"a"}, {"b"}}},
      {"\n\n , ,\n,,\nreal, \n\n", {{"real", " "}}},
      {"a\n", {{"a"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const VariableList list = VariableList::parse(c.text, false);
    EXPECT_EQ(list.rows, c.expected) << c.text;
    EXPECT_TRUE(list.headers.empty());
  }
}

TEST(VariableListParse, FirstRowBecomesTrimmedNames) {
  const VariableList only = VariableList::parse(" Name , Size\n", true);
  EXPECT_EQ(only.headers, (std::vector<std::string>{"Name", "Size"}));
  EXPECT_TRUE(only.rows.empty());

  // The blank first line is skipped before the names are taken. The empty middle name is kept,
  // since dropping it would shift "x" from the third column to the second.
  const VariableList two = VariableList::parse("\nName,,x\nA,B,C", true);
  EXPECT_EQ(two.headers, (std::vector<std::string>{"Name", "", "x"}));
  EXPECT_EQ(two.rows, (Rows{{"A", "B", "C"}}));

  EXPECT_EQ(VariableList::parse("", true), VariableList{});
}

TEST(VariableTextSection, SummaryNamesEveryColumn) {
  EXPECT_EQ(list_summary(VariableList{{}, {{"a"}}}), "1 row in the list. Placeholders {1}");
  EXPECT_EQ(list_summary(VariableList{{}, {{"a"}, {"b", "c"}}}), "2 rows in the list. Placeholders {1} {2}");
  // The columns reach as far as the widest row. Here that is three cells against two names, so the
  // third column is shown by its number; an empty name is replaced by its number in the same way
  // below.
  EXPECT_EQ(list_summary(VariableList::parse("Name,Size\na,b,c\nd\ne", true)),
            "3 rows in the list. Placeholders {Name} {Size} {3}");
  EXPECT_EQ(list_summary(VariableList::parse(",Size\na,b", true)), "1 row in the list. Placeholders {1} {Size}");
}

TEST(VariableTextSection, WarningAndFitAgainstThePlaces) {
  const RepeatLayout grid_2x3{false, 2, 3, 0};
  const RepeatLayout circle_6{true, 0, 0, 6};
  struct Case {
    RepeatLayout layout;
    std::size_t rows;
    std::optional<std::string> warning;
    std::optional<std::uint64_t> fit;
  };
  // A grid has rows times columns places, 2 * 3 = 6, and the fit is the row count that holds the
  // list: 8 entries over 3 columns round up to 3. Five entries need 2 rows, which the grid has, so
  // there is nothing to offer. A circle is fitted to the entry count but to no less than 2. With 0
  // columns the fit counts as if there were one, and a product too large for 64 bits stays at the
  // maximum.
  const Case cases[] = {
      {grid_2x3, 8, "The grid has 6 places. The last 2 rows are left out.", 3},
      {grid_2x3, 5, "The grid has 6 places. Only 5 copies are made.", std::nullopt},
      {grid_2x3, 6, std::nullopt, std::nullopt},
      {circle_6, 1, "The circle has 6 places. Only 1 copies are made.", 2},
      {circle_6, 9, "The circle has 6 places. The last 3 rows are left out.", 9},
      {RepeatLayout{false, 4, 0, 0}, 3, "The grid has 0 places. The last 3 rows are left out.", 3},
      {RepeatLayout{false, UINT64_MAX, 2, 0}, 3, "The grid has 18446744073709551615 places. Only 3 copies are made.",
       2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_count_warning(c.rows, c.layout), c.warning) << c.rows;
    EXPECT_EQ(fit_request(c.rows, c.layout), c.fit) << c.rows;
  }
  EXPECT_EQ(fit_button_label(grid_2x3, 3), "Fit rows to list (3)");
  EXPECT_EQ(fit_button_label(circle_6, 2), "Fit items to list (2)");
}

TEST(VariableTextSection, PlanReadsTheTexts) {
  VariableTextUi ui;
  // Blanks around a number are ignored, a text that is no number counts as 1, and the digits are
  // held between 1 and 12.
  ui.start_text = " -3 ";
  ui.step_text = "x";
  ui.digits_text = "40";
  ui.across_rows = false;
  ui.list_text = "a\nb";
  VariableTextPlan plan = plan_from_ui(ui);
  EXPECT_EQ(plan.start, -3);
  EXPECT_EQ(plan.step, 1);
  EXPECT_EQ(plan.digits, 12u);
  EXPECT_FALSE(plan.across_rows);
  EXPECT_FALSE(plan.list);  // list values off

  ui.values_from_list = true;
  ui.digits_text = "0";
  ui.start_text = "+";
  plan = plan_from_ui(ui);
  EXPECT_EQ(plan.digits, 1u);
  EXPECT_EQ(plan.start, 1);
  ASSERT_TRUE(plan.list);
  EXPECT_EQ(plan.list->rows.size(), 2u);

  ui.list_text = "\n , \n";
  EXPECT_FALSE(plan_from_ui(ui).list);  // no rows: no list
}

TEST(VariableTextSection, NumberTextsFallBackToOneAndDigitsStayWithinTwelve) {
  struct Case {
    const char* start;
    const char* step;
    const char* digits;
    std::vector<std::string> first_copies;
  };
  // The first four copies show start and step together: 8 with step -3 runs 8, 5, 2, -1. A step
  // too large for 64 bits falls back to 1 like any unreadable text and is not cut to the largest
  // value, whereas digits outside 1 to 12 move to the nearer end.
  const Case cases[] = {
      {"-5", "2", "1", {"-5", "-3", "-1", "1"}},
      {"x", "1", "0", {"1", "2", "3", "4"}},
      {"+7", "", "40", {"000000000007", "000000000008", "000000000009", "000000000010"}},
      {"1", "99999999999999999999", "-3", {"1", "2", "3", "4"}},
      {" 8 ", "-3", "2", {"08", "05", "02", "-01"}},
  };
  for (const Case& c : cases) {
    VariableTextUi ui;
    ui.start_text = c.start;
    ui.step_text = c.step;
    ui.digits_text = c.digits;
    const VariableTextPlan plan = plan_from_ui(ui);
    std::vector<std::string> copies;
    for (std::size_t k = 0; k < 4; ++k) copies.push_back(copy_number_text(plan, k));
    EXPECT_EQ(copies, c.first_copies) << c.start << " / " << c.step << " / " << c.digits;
  }
  VariableTextUi empty_list;
  empty_list.values_from_list = true;
  EXPECT_FALSE(plan_from_ui(empty_list).list) << "list on with no text";
}

}  // namespace variable_text_tests
}  // namespace app::drawing_ops
