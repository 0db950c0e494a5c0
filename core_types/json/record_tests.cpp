/*
 * Checks how JSON is read and written through field tables, using two small records and an
 * enumeration declared here. Text is read by two routes: from_text works on the parsed text with
 * repeated keys still visible, while by_value goes through parse_document and from_value, where
 * the last repeated key wins. Most refusals are compared by exact message, so rewording an error
 * or reordering the Sample table breaks tests. On the writing side, to_text and to_value must
 * agree on both the output and the error.
 */
#include "core_types/json/record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace demo {

enum class Colour : unsigned char { Red, DarkGreen };

struct Inner {
  std::uint32_t count = 0;
  bool operator==(const Inner&) const = default;
};

// The initializers double as expected values: a key declared or_default takes them when absent.
// `visible` and `layers` start at something other than false and empty, so a reader that merely
// zeroed absent fields would be caught.
struct Sample {
  std::string name;
  float width = 0;
  std::uint32_t count = 0;
  bool visible = true;
  std::optional<float> clearance;
  std::vector<std::string> layers{"Layer 1"};
  Colour colour = Colour::Red;
  Inner inner;
  // Memberwise equality lets the write-and-read-back test compare whole records in one step.
  bool operator==(const Sample&) const = default;
};

}  // namespace demo

template <>
struct core_types::json::EnumNames<demo::Colour> {
  // enum_name uses the enumerator's value as the index, so DarkGreen, which is 1, yields names[1].
  static constexpr std::array<std::string_view, 2> names{"Red", "DarkGreen"};
};

template <>
struct core_types::json::Record<demo::Inner> {
  static constexpr std::string_view name = "Inner";
  // `count` has no default here, so an `inner` that is present must carry it, even though Sample
  // may leave `inner` out altogether.
  static auto fields() { return std::make_tuple(json::field("count", &demo::Inner::count)); }
};

template <>
struct core_types::json::Record<demo::Sample> {
  static constexpr std::string_view name = "Sample";
  static auto fields() {
    using demo::Sample;
    // The order is part of the format: it fixes the positions in the array form, the order of
    // written keys and which missing key is reported first. The three required fields come first,
    // so an array of three elements is already a complete Sample.
    return std::make_tuple(
        json::field("name", &Sample::name), json::field("width", &Sample::width),
        json::field("count", &Sample::count), json::field("visible", &Sample::visible).or_default(),
        json::field("clearance", &Sample::clearance).skip_if_none(),
        json::field("layers", &Sample::layers).or_default(),
        json::field("colour", &Sample::colour).or_default(),
        json::field("inner", &Sample::inner).or_default());
  }
};

namespace core_types::json {
namespace record_tests {

using demo::Sample;

// Reads on the value path after canonicalising, as the tolerant loader does.
Result<Sample> by_value(std::string_view text) {
  // A syntax error comes back through the same Result as a decoding error, so callers can check
  // message() without knowing which stage refused the text.
  auto doc = parse_document(text);
  if (!doc) return doc.error();
  return from_value<Sample>(doc.value());
}

// `clearance` is declared without or_default, yet may be absent: Field::defaulted is true for an
// optional member whatever its default policy.
TEST(Record, MinimalObjectTakesDefaults) {
  auto r = from_text<Sample>(R"({"name": "a", "width": 10, "count": 3})");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->width, 10.0f);
  EXPECT_TRUE(r->visible);
  EXPECT_FALSE(r->clearance.has_value());
  EXPECT_EQ(r->layers, std::vector<std::string>{"Layer 1"});
  EXPECT_EQ(r->colour, demo::Colour::Red);
}

TEST(Record, IntegerFieldsTakeOnlyIntegerLiteralsInRange) {
  struct Case {
    const char* count;
    const char* error;  // nullptr: reads
  };
  // The spelling of the number decides, not its value: 3.0 and 1e2 are whole numbers but are
  // refused as floating point. 4294967296 is 2^32, one more than the member can hold.
  const Case cases[] = {
      {"3", nullptr},
      {"3.0", "invalid type: floating point `3.0`, expected u32"},
      {"1e2", "invalid type: floating point `100.0`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"\"3\"", "invalid type: string \"3\", expected u32"},
      {"null", "invalid type: null, expected u32"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(R"({"name": "a", "width": 1, "count": )") + c.count + "}";
    auto r = by_value(text);
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << r.message();
      EXPECT_EQ(r->count, 3u);
    } else {
      ASSERT_FALSE(r.ok()) << c.count;
      EXPECT_EQ(r.message(), c.error);
    }
  }
}

// A key that holds null counts as present, so or_default does not come into play and the null is a
// type error. For an optional member null means no value.
TEST(Record, NullIsNeverADefault) {
  EXPECT_EQ(by_value(R"({"name":"a","width":null,"count":1})").message(), "invalid type: null, expected f32");
  EXPECT_EQ(by_value(R"({"name":"a","width":1,"count":1,"layers":null})").message(),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(by_value(R"({"name":"a","width":1,"count":1,"visible":null})").message(),
            "invalid type: null, expected a boolean");
  auto r = by_value(R"({"name":"a","width":1,"count":1,"clearance":null})");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->clearance.has_value());
}

// 1e39 is an ordinary double but lies above the largest float, about 3.4e38, so narrowing it would
// give infinity. Mere loss of precision is accepted: 0.1 becomes the nearest float.
TEST(Record, FloatsOutsideTheirRangeAreRefused) {
  EXPECT_EQ(by_value(R"({"name":"a","width":1e39,"count":1})").message(),
            "invalid value: floating point `1e39`, expected f32");
  auto r = by_value(R"({"name":"a","width":0.1,"count":1})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->width, 0.1f);
}

TEST(Record, FloatsThatAreNotFiniteAreRefused) {
  // The second text has no special spelling: 1e400 exceeds the range of a double, becomes infinity
  // in parsing and is therefore reported as `inf`.
  const std::string_view texts[] = {R"({"name":"a","width":NaN,"count":1})",
                                    R"({"name":"a","width":1e400,"count":1})",
                                    R"({"name":"a","width":-Infinity,"count":1})"};
  const std::string_view errors[] = {"invalid value: floating point `NaN`, expected f32",
                                     "invalid value: floating point `inf`, expected f32",
                                     "invalid value: floating point `-inf`, expected f32"};
  for (std::size_t k = 0; k < std::size(texts); ++k) {
    // Calls parse instead of by_value because the option that admits non-finite numbers has to be
    // passed in. The refusal under test then comes from the field's codec, not from the parser.
    auto doc = parse(texts[k], ParseOptions{.non_finite_numbers = true});
    ASSERT_TRUE(doc.ok()) << texts[k];
    auto r = from_value<Sample>(doc.value());
    ASSERT_FALSE(r.ok()) << texts[k];
    EXPECT_EQ(r.message(), errors[k]);
  }
  auto wide = from_value<double>(Value::float64(std::numeric_limits<double>::quiet_NaN()));
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.message(), "invalid value: floating point `NaN`, expected f64");
}

TEST(Record, MissingFieldNamesTheFirstInDeclarationOrderAfterPresentValues) {
  // Both `name` and `width` are missing here; `name` is reported because it stands earlier in the
  // field table.
  EXPECT_EQ(by_value(R"({"count": 1})").message(), "missing field `name`");
  // A bad present value is reported before any missing key.
  EXPECT_EQ(by_value(R"({"count": -1})").message(), "invalid value: integer `-1`, expected u32");
  // A key of another letter case is not the key.
  EXPECT_EQ(by_value(R"({"Name": "a", "width": 1, "count": 1})").message(), "missing field `name`");
}

TEST(Record, RepeatedKeysDifferBetweenThePaths) {
  const char* text = R"({"name": "a", "width": 1, "count": 1, "width": 2})";
  auto strict = from_text<Sample>(text);
  ASSERT_FALSE(strict.ok());
  // Column 48, counted from 1, is where the second `width` has its value, the 2; the key itself
  // starts at column 39.
  EXPECT_EQ(strict.message(), "duplicate field `width` at line 1 column 48");
  auto tolerant = by_value(text);
  ASSERT_TRUE(tolerant.ok());
  EXPECT_EQ(tolerant->width, 2.0f);
}

// The unknown values are nested and sit both before and between known keys, so skipping has to
// consume a whole value to find the next key. What was skipped is dropped: writing the record
// again does not bring `x` back.
TEST(Record, UnknownKeysAreSkippedWhateverTheyHold) {
  auto r = from_text<Sample>(R"({"x": {"deep": [1, {"y": null}]}, "name": "a", "z": [], "width": 1, "count": 1})");
  ASSERT_TRUE(r.ok()) << r.message();
  auto written = to_value(r.value());
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written->find("x"), nullptr);
}

TEST(Record, ArrayFormFollowsDeclarationOrder) {
  // The last element, [7], shows that a nested record may use the array form too.
  auto full = by_value(R"(["a", 2, 3, false, 1.5, ["L"], "DarkGreen", [7]])");
  ASSERT_TRUE(full.ok()) << full.message();
  EXPECT_EQ(full->inner.count, 7u);
  EXPECT_EQ(full->colour, demo::Colour::DarkGreen);
  EXPECT_EQ(full->clearance, 1.5f);

  auto shorter = by_value(R"(["a", 2, 3])");
  ASSERT_TRUE(shorter.ok()) << shorter.message();
  EXPECT_EQ(shorter->layers, std::vector<std::string>{"Layer 1"});

  // The length in the message is the number of elements found, while 8 counts the whole table,
  // including fields that may be left off the end. Two elements are too few because `count`, the
  // third, has no default.
  EXPECT_EQ(by_value(R"(["a", 2])").message(), "invalid length 2, expected struct Sample with 8 elements");
  EXPECT_EQ(by_value(R"([])").message(), "invalid length 0, expected struct Sample with 8 elements");

  const char* too_long = R"(["a", 2, 3, false, 1.5, ["L"], "Red", [7], 9])";
  EXPECT_EQ(by_value(too_long).message(), "invalid length 9, expected fewer elements in array");
  // The two paths word this differently: the value path knows the full length, 9, while the text
  // path complains at the first character it did not expect. rfind with position 0 tests for a
  // prefix, leaving the column open.
  auto strict = from_text<Sample>(too_long);
  ASSERT_FALSE(strict.ok());
  EXPECT_EQ(strict.message().rfind("trailing characters at line 1", 0), 0u) << strict.message();
}

TEST(Record, TaggedFormsSkipTheTagAndCountOnlyTheFields) {
  // Gives the name used in error messages, the key that holds the tag, and how many leading array
  // elements to pass over before the first field.
  StructOptions opt{"struct variant Kind::Sample", "type", 1};
  auto read = [&](std::string_view text) -> Result<Sample> {
    try {
      // read_struct reports failure by throwing DecodeError, unlike from_value, so the lambda
      // turns the exception into a Result that the checks below can inspect.
      return read_struct<Sample>(parse_document(text).value(), ReadContext{}, opt);
    } catch (const DecodeError& e) {
      return Error(e.message);
    }
  };
  EXPECT_TRUE(read(R"({"type": "Sample", "name": "a", "width": 1, "count": 1})").ok());
  auto full = read(R"(["Sample", "a", 2, 3])");
  ASSERT_TRUE(full.ok()) << full.message();
  EXPECT_EQ(full->count, 3u);
  // Two elements are present but the message says 1, because the tag is not counted.
  EXPECT_EQ(read(R"(["Sample", "a"])").message(),
            "invalid length 1, expected struct variant Kind::Sample with 8 elements");
}

// Fails with standard library exceptions instead of a DecodeError, in both directions, to stand
// for failures that a codec did not plan for.
struct ThrowingCodec {
  static int read(const Value&, const ReadContext&) { throw std::length_error("vector too long"); }
  static Value write(int) { throw std::bad_alloc(); }
};

TEST(Record, UnforeseenFailuresBecomeErrorsNotEscapedExceptions) {
  EXPECT_EQ((from_text<int, ThrowingCodec>("1").message()), "The data could not be processed: vector too long.");
  EXPECT_FALSE((from_value<int, ThrowingCodec>(Value::unsigned_int(1)).ok()));
  EXPECT_FALSE((to_value<int, ThrowingCodec>(1).ok()));
}

TEST(Record, OtherTopLevelValuesAreTypeErrors) {
  EXPECT_EQ(by_value("\"x\"").message(), "invalid type: string \"x\", expected struct Sample");
  EXPECT_EQ(by_value("true").message(), "invalid type: boolean `true`, expected struct Sample");
}

// Spaces, tabs and line breaks around the document are accepted; another character after the
// closing brace is not.
TEST(Record, TextPathRefusesTrailingText) {
  EXPECT_FALSE(from_text<Sample>(R"({"name":"a","width":1,"count":1} x)").ok());
  EXPECT_TRUE(from_text<Sample>(" \n{\"name\":\"a\",\"width\":1,\"count\":1}\n\t ").ok());
}

TEST(Record, EnumerationsMatchExactLetterCase) {
  // `colour` is inserted as raw JSON, so the callers supply their own quotes and can also pass
  // objects and numbers.
  auto base = [](const char* colour) {
    return std::string(R"({"name":"a","width":1,"count":1,"colour":)") + colour + "}";
  };
  // A variant may also be written as an object with one key, whose value must be null because
  // these enumerators carry no data. A bare number is not taken as an enumerator's index, as the
  // last check shows.
  EXPECT_EQ(by_value(base(R"({"DarkGreen": null})"))->colour, demo::Colour::DarkGreen);
  EXPECT_EQ(by_value(base(R"("darkgreen")")).message(),
            "unknown variant `darkgreen`, expected `Red` or `DarkGreen`");
  EXPECT_EQ(by_value(base(R"({"Red": 1})")).message(), "invalid type: integer `1`, expected unit variant");
  EXPECT_EQ(by_value(base("{}")).message(), "invalid value: map, expected map with a single key");
  EXPECT_EQ(by_value(base("3")).message(), "invalid type: integer `3`, expected string or map");
}

TEST(Record, WriterKeepsDeclarationOrderAndSkipsWhatItShould) {
  Sample s;
  s.name = "n";
  s.width = 25;
  s.count = 2;
  // Differs from the default on purpose. `layers` has no skip rule, so [] must be written: if the
  // key were left out, reading back would restore "Layer 1" and the final comparison would fail.
  // `clearance` is empty and does have a skip rule, so its key is missing from the text.
  s.layers = {};
  auto text = to_text(s);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(),
            "{\n"
            "  \"name\": \"n\",\n"
            "  \"width\": 25.0,\n"
            "  \"count\": 2,\n"
            "  \"visible\": true,\n"
            "  \"layers\": [],\n"
            "  \"colour\": \"Red\",\n"
            "  \"inner\": {\n"
            "    \"count\": 0\n"
            "  }\n"
            "}");
  auto back = from_text<Sample>(text.value());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), s);
}

// TextWriter writes a non-finite float as null, which would read back as a type error or, for
// `clearance`, as no value. to_text therefore has to fail, and the message must lead to the
// offending value, by key or by index.
TEST(Record, NonFiniteFloatsAreRefusedNamingTheKey) {
  Sample s;
  s.width = std::numeric_limits<float>::quiet_NaN();
  auto r = to_text(s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("`width`"), std::string::npos) << r.message();

  s.width = 1;
  s.clearance = std::numeric_limits<float>::infinity();
  EXPECT_NE(to_text(s).message().find("`clearance`"), std::string::npos);

  std::vector<std::optional<float>> nested{1.0f, -std::numeric_limits<float>::infinity()};
  EXPECT_NE(to_value(nested).message().find("`[1]`"), std::string::npos);
}

// Text written straight from a value must be the printed generic document of
// that value, and a value that cannot be written must fail the same way.
template <class T>
void expect_streamed_as_printed(const T& x) {
  auto streamed = to_text(x);
  auto document = to_value(x);
  // A failed ASSERT returns from this helper alone, so the calling test still goes on to its next
  // value.
  ASSERT_EQ(streamed.ok(), document.ok());
  if (streamed.ok()) {
    EXPECT_EQ(streamed.value(), to_pretty_string(document.value()));
  } else {
    EXPECT_EQ(streamed.message(), document.message());
  }
}

TEST(Record, TextWrittenStraightIsThePrintedDocument) {
  Sample full;
  full.name = "quote \" \\ tab \t nul " + std::string(1, '\0') + " \x1f é";
  full.width = 1e-7f;
  full.count = std::numeric_limits<std::uint32_t>::max();
  full.visible = false;
  full.clearance = -0.0f;
  full.layers = {"", "b"};
  full.colour = demo::Colour::DarkGreen;
  full.inner.count = 9;
  expect_streamed_as_printed(full);
  expect_streamed_as_printed(Sample{});
  expect_streamed_as_printed(std::vector<Sample>{});
  expect_streamed_as_printed(std::vector<Sample>{full, Sample{}});
  // Empty elements in first and last position check the comma and line break handling around []
  // inside an open array.
  expect_streamed_as_printed(std::vector<std::vector<float>>{{}, {1.5f, 3e20f}, {}});
  // Hash maps are written sorted by key.
  expect_streamed_as_printed(std::unordered_map<std::uint64_t, std::vector<float>>{{10, {}}, {2, {0.1f}}, {7, {}}});
  // tsl::ordered_map iterates in insertion order, so "z" stays ahead of "a", unlike the sorted
  // hash map above.
  expect_streamed_as_printed(tsl::ordered_map<std::string, std::optional<std::int32_t>>{{"z", std::nullopt}, {"a", -5}});
  expect_streamed_as_printed(std::map<std::int32_t, Sample>{});
  expect_streamed_as_printed(std::map<std::int32_t, Sample>{{-1, full}, {4, Sample{}}});
  expect_streamed_as_printed(std::tuple<std::string, std::array<bool, 2>, double>{"\x01", {true, false}, 1e300});
  expect_streamed_as_printed(std::optional<std::pair<float, std::uint8_t>>{});

  using Nested = std::vector<std::map<std::string, std::pair<float, float>>>;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The path in the message reads from the outside in: element 1 of the vector, key `k`, then the
  // second half of the pair.
  Nested bad{{{"a", {1, 2}}}, {{"k", {3, nan}}}};
  expect_streamed_as_printed(bad);
  EXPECT_EQ(to_text(bad).message(), "The value of `[1].k[1]` is NaN, which a file cannot hold.");
  full.inner.count = 1;
  full.width = -std::numeric_limits<float>::infinity();
  expect_streamed_as_printed(std::map<std::int32_t, Sample>{{-1, full}});
  // An integer map key appears in the path as its text, giving `-1` followed by the field name.
  EXPECT_EQ(to_text(std::map<std::int32_t, Sample>{{-1, full}}).message(),
            "The value of `-1.width` is negative infinite, which a file cannot hold.");
}

TEST(Record, TupleAndArrayLengths) {
  using Point = std::pair<float, float>;
  // Too few elements are reported with the size wanted, too many with the length found.
  EXPECT_EQ(from_value<Point>(parse("[1]").value()).message(), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(from_value<Point>(parse("[1,2,3]").value()).message(),
            "invalid length 3, expected fewer elements in array");
  using Four = std::array<std::uint8_t, 4>;
  EXPECT_EQ(from_value<Four>(parse("[1,2,3]").value()).message(),
            "invalid length 3, expected an array of length 4");
  EXPECT_EQ(from_value<Four>(parse("[1,2,3,256]").value()).message(),
            "invalid value: integer `256`, expected u8");
}

TEST(Record, MapsKeepFirstPositionAndLastValue) {
  using M = tsl::ordered_map<std::string, std::uint32_t>;
  // Repeated keys are accepted in a map even on the text path, where a record refuses them. "b"
  // keeps its place ahead of "a" but takes the later value, 3.
  auto m = from_text<M>(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->size(), 2u);
  EXPECT_EQ(m->begin()->first, "b");
  EXPECT_EQ(m->begin()->second, 3u);
  auto by_id = from_value<std::map<std::uint64_t, bool>>(parse(R"({"7": true})").value());
  ASSERT_TRUE(by_id.ok());
  EXPECT_TRUE(by_id->at(7));
  // A number has one accepted spelling as a key, so "07" and "+1" are refused although they could
  // be converted. 18446744073709551616 is 2^64, one past the largest key.
  for (const char* key : {"x", "07", "+1", " 1", "1.0", "-1", "18446744073709551616", ""}) {
    std::string text = std::string("{") + quote(key) + ": true}";
    EXPECT_FALSE((from_value<std::map<std::uint64_t, bool>>(parse(text).value()).ok())) << key;
  }
  EXPECT_TRUE((from_value<std::map<std::int32_t, bool>>(parse(R"({"-3": true, "0": false})").value()).ok()));
}

}  // namespace record_tests
}  // namespace core_types::json
