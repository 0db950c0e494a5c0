/*
 * Exercises the stored form of meshes from the bottom up: byte shuffling, compression and Base64
 * first, then the JSON record and the sharing of mesh and text between copies. Small helpers build
 * meshes and drive zlib directly, so encoder output is checked by an independent inflater and the
 * decoder is fed streams that the encoder would not produce. Damaged input is checked by its exact
 * message, which pins which check reports a fault. Meshes holding NaN are compared through their
 * bits, since float equality would call them unequal to themselves.
 */
#include "core/shapes/mesh/storage.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <limits>
#include <thread>

#include "core_types/json/record.hpp"

namespace core::mesh::storage {
namespace storage_tests {

namespace json = core_types::json;
using Bytes = std::vector<std::uint8_t>;

// Ends with a space so that a test can append the bracketed reason and compare the whole message.
const std::string kDamaged = "A 3D model in this project is damaged ";

// EXPECT does not stop a test, so when creation fails this records the failure and hands back an
// empty mesh, and the caller carries on with that.
Mesh make(std::vector<Vec3> points, std::vector<Triangle> triangles) {
  auto m = Mesh::create(std::move(points), std::move(triangles));
  EXPECT_TRUE(m.ok()) << m.message();
  return m.ok() ? std::move(m).value() : Mesh();
}

Mesh sample_mesh() {
  return make({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}});
}

// Raw DEFLATE at any level, for texts that the writer itself would not make.
std::string compressed_text(const Bytes& raw, int level) {
  // Negative window bits ask zlib for raw DEFLATE with no header or checksum; 15 gives a 32 KiB
  // window. The inflating helper has to use the same sign, or it would look for a header that is
  // not there.
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Z_FINISH can return Z_STREAM_END from a single call only if all the output fits, so the buffer
  // is sized from deflateBound and cut down to total_out afterwards.
  Bytes out(deflateBound(&zs, raw.size()) + 16);
  zs.next_in = const_cast<Bytef*>(raw.data());
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return base64_encode(out.data(), out.size());
}

Bytes inflated(const std::string& text) {
  auto compressed = base64_decode(text);
  EXPECT_TRUE(compressed.has_value());
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  // Room for 65536 bytes in one call. A mesh that inflates to more would not reach Z_STREAM_END
  // here, so this helper suits small meshes only.
  Bytes out(1 << 16);
  zs.next_in = compressed->data();
  zs.avail_in = static_cast<uInt>(compressed->size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(MeshStorage, ShuffleGroupsBytesByPlane) {
  Bytes point;
  // The bit patterns are 3F800000, 40000000 and 40400000. Taking the lowest bytes first gives 00
  // 00 00, then 00 00 00, then 80 00 40, and last the highest bytes 3F 40 40.
  shuffle({bits(1.0f), bits(2.0f), bits(3.0f)}, point);
  EXPECT_EQ(point, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x40, 0x3F, 0x40, 0x40}));

  Bytes corners{0xAA};  // appends after what the buffer holds
  shuffle({0, 1, 2}, corners);
  EXPECT_EQ(corners, (Bytes{0xAA, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MeshStorage, RawBytesArePointsThenCorners) {
  // Three points make nine coordinates, so each byte plane is 9 bytes and the coordinates fill 36.
  // The highest plane therefore starts at 3 * 9 = 27, and the 12 corner bytes start at 36, for 48
  // in all.
  Mesh m = make({{1, 2, 3}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  Bytes raw = raw_bytes(m);
  ASSERT_EQ(raw.size(), 48u);
  // Lowest byte plane of the nine coordinates, then the shuffled corners.
  EXPECT_EQ(Bytes(raw.begin() + 36, raw.end()), (Bytes{0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Highest byte plane of the coordinates: 3F 40 40 for the first point.
  EXPECT_EQ(Bytes(raw.begin() + 27, raw.begin() + 30), (Bytes{0x3F, 0x40, 0x40}));
  // The written text inflates to exactly these bytes.
  EXPECT_EQ(inflated(encode(m)), raw);
}

TEST(MeshStorage, EncodeAndDecodeRoundTrip) {
  Mesh m = sample_mesh();
  // The counts are not part of the data text, so the caller has to pass them: 4 points and 3
  // triangles here.
  auto back = decode(encode(m), 4, 3);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), m);

  auto empty = decode(encode(Mesh()), 0, 0);
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_TRUE(empty->empty());
}

// Enough points and corners that the inflated data arrives in many pieces,
// each cut across byte planes and across the two blocks at odd places.
TEST(MeshStorage, LargeMeshesRoundTripBitForBit) {
  // 40001 points take 480012 bytes and 30007 triangles take 360084, so the boundary between the
  // two blocks does not fall on a round power of two.
  std::vector<Vec3> points(40001);
  std::uint32_t state = 12345;
  // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same sequence on every
  // run, so a failure can be repeated.
  const auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (auto& p : points) {
    for (float& c : p) c = std::bit_cast<float>(next());  // NaNs and infinities too
  }
  std::vector<Triangle> triangles(30007);
  for (auto& t : triangles) {
    // The remainder keeps each corner between 0 and 40000, inside the point list. This has to
    // happen before the points are moved into the mesh below.
    for (auto& corner : t) corner = next() % points.size();
  }
  const Mesh m = make(std::move(points), std::move(triangles));
  auto back = decode(encode(m), m.positions().size(), m.triangles().size());
  ASSERT_TRUE(back.ok()) << back.message();
  // Random bit patterns include NaNs, and a NaN never equals itself, so comparing the meshes as
  // floats could fail on a perfect round trip. The raw bytes compare exactly.
  EXPECT_EQ(raw_bytes(*back), raw_bytes(m));
}

TEST(MeshStorage, ModelsBeyondTheLimitAreRefusedBeforeInflating) {
  const std::string good = encode(sample_mesh());  // 84 bytes inflated
  // 4 * 12 + 3 * 12 = 84, so a limit of 84 is just enough and 83 is one byte short. The limit is
  // inclusive.
  EXPECT_TRUE(decode(good, 4, 3, 84).ok());
  EXPECT_EQ(decode(good, 4, 3, 83).message(), kDamaged + "(size)");
  // Counts of more than the limit, with data that could never be inflated.
  EXPECT_EQ(decode("////////", kMaxDecodedBytes / 12 + 1, 0).message(), kDamaged + "(size)");
  // kMaxDecodedBytes / 12 rounds down to 44739242 points, or 536870904 bytes, which is within the
  // limit of 536870912. The size check passes and the bad stream itself is reported; one more
  // point makes 536870916 and is refused as a size.
  EXPECT_EQ(decode("////////", kMaxDecodedBytes / 12, 0).message(), kDamaged + "(compressed data)");

  // Records read through MeshData follow the limit of the thread.
  const Stored stored{std::string(kEncoding), 4, 3, good};
  EXPECT_EQ(decoded_size_limit(), kMaxDecodedBytes);
  {
    // Limits nest by replacement, not by taking the smaller: the inner 84 overrides the outer 83
    // and lets the record through. Leaving each scope brings back the value that was in force
    // before it, down to the default.
    const DecodedSizeLimit limit(83);
    EXPECT_EQ(MeshData::from_stored(stored).message(), kDamaged + "(size)");
    {
      const DecodedSizeLimit wider(84);
      EXPECT_TRUE(MeshData::from_stored(stored).ok());
    }
    EXPECT_EQ(decoded_size_limit(), 83u);
  }
  EXPECT_TRUE(MeshData::from_stored(stored).ok());
}

TEST(MeshStorage, DecodeNamesWhatIsDamaged) {
  const std::string good = encode(sample_mesh());
  // The break falls between two groups of four characters, where a lenient Base64 reader would be
  // most likely to skip it.
  const std::string with_break = good.substr(0, 4) + "\n" + good.substr(4);
  // Corner 3 in a mesh of three points.
  Bytes raw;
  // The points are (0,0,0), (1,0,0) and (0,1,0), so valid corners are 0 to 2. The data is 36 + 12
  // = 48 bytes, which matches the announced counts, so the corner check is the one left to fail.
  shuffle({bits(0), bits(0), bits(0), bits(1), bits(0), bits(0), bits(0), bits(1), bits(0)}, raw);
  shuffle({0, 1, 3}, raw);
  const std::string bad_corner = compressed_text(raw, 6);

  // Each row is meant to fail for one reason. The sample holds 84 bytes, while 5 points and 3
  // triangles announce 96, and 3 and 3 announce 72. Some counts wrap in 64 bits: 2^61 * 12 becomes
  // 2^63. Others, such as 2^60 * 12, fit but are far above the limit. The truncated text keeps 12
  // characters, a multiple of four, so it is still valid Base64 and fails only when inflated.
  struct Case {
    const char* what;
    std::string data;
    std::uint64_t points, triangles;
    std::string reason;
  } cases[] = {
      {"line break", with_break, 4, 3, "(not base64)"},
      {"padding left off", "AwA", 0, 0, "(not base64)"},
      {"non-zero trailing bits", "AwB=", 0, 0, "(not base64)"},
      {"one point too many", good, 5, 3, "(size)"},
      {"inflates beyond the counts", good, 3, 3, "(size)"},
      {"no triangles announced", good, 4, 0, "(size)"},
      {"count overflows", good, std::numeric_limits<std::uint64_t>::max() / 2, 0, "(size)"},
      {"sum of counts overflows", good, std::numeric_limits<std::uint64_t>::max() / 3,
       std::numeric_limits<std::uint64_t>::max() / 3, "(size)"},
      {"counts of 2^62 values", good, std::uint64_t{1} << 61, 0, "(size)"},
      // Counts that fit but announce far more than the data can hold must not
      // be trusted for the output buffer.
      {"huge counts, tiny data", good, std::uint64_t{1} << 60, 0, "(size)"},
      {"not a DEFLATE stream", "////////", 1, 0, "(compressed data)"},
      {"empty data", "", 0, 0, "(compressed data)"},
      {"truncated stream", compressed_text(raw_bytes(sample_mesh()), 6).substr(0, 12), 4, 3, "(compressed data)"},
      {"corner equal to the point count", bad_corner, 3, 1, "(corner out of range)"},
  };
  for (const auto& c : cases) {
    auto r = decode(c.data, c.points, c.triangles);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.message(), kDamaged + c.reason) << c.what;
  }
}

TEST(MeshStorage, Base64IsStrict) {
  // A row without bytes is a text that must be refused. These cover wrong padding, leftover bits
  // that are not zero, white space, data after padding and the URL-safe alphabet.
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},          {"Zg==", "f"},       {"Zm8=", "fo"},      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"}, {"+/+/", "\xfb\xff\xbf"},
      {"Zg=", {}},       {"Zg", {}},          {"Zh==", {}},        {"Zm9=", {}},
      {"Z===", {}},      {"Zm=v", {}},        {"Zg==Zg==", {}},    {" Zm9v", {}},
      {"Zm9v\n", {}},    {"Zm9v\r\n", {}},    {"Zm-_", {}},
  };
  for (const auto& c : cases) {
    auto got = base64_decode(c.text);
    if (!c.bytes) {
      EXPECT_FALSE(got.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(std::string(got->begin(), got->end()), *c.bytes) << c.text;
    // Encoding the result must give back the very same text. That works for each accepted row
    // because strict decoding leaves one valid spelling for a given list of bytes.
    EXPECT_EQ(base64_encode(got->data(), got->size()), c.text);
  }
}

// --- MeshData and its record -------------------------------------------------

core_types::Result<MeshData> read_text(const std::string& text) { return json::from_text<MeshData>(text); }

TEST(MeshStorage, WrittenRecordReadsBack) {
  MeshData data(sample_mesh());
  auto text = json::to_text(data);
  ASSERT_TRUE(text.ok()) << text.message();
  auto doc = json::parse(text.value());
  ASSERT_TRUE(doc.ok());
  const auto& members = doc->as_object();
  // Stops the test on a wrong count, because the members are then read by index. Reading by index
  // also pins the order in which the keys are written.
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].key, "encoding");
  EXPECT_EQ(members[0].value.as_string(), "shuffle-deflate-1");
  EXPECT_EQ(members[1].key, "positions");
  EXPECT_EQ(members[1].value.as_number().u, 4u);
  EXPECT_EQ(members[2].key, "triangles");
  EXPECT_EQ(members[2].value.as_number().u, 3u);
  EXPECT_EQ(members[3].key, "data");

  auto back = read_text(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back->mesh(), data.mesh());
  // Reading builds a mesh of its own, so the equality above compared contents and did not pass
  // merely because both sides share one mesh.
  EXPECT_FALSE(back->shares_mesh_with(data));
}

TEST(MeshStorage, EmptyMeshRecordRoundTrips) {
  auto v = json::to_value(MeshData());
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->find("positions")->as_number().u, 0u);
  EXPECT_EQ(v->find("triangles")->as_number().u, 0u);
  // Even with no points, the written text must be valid Base64 around a complete DEFLATE stream;
  // only the inflated result is empty.
  EXPECT_TRUE(inflated(v->find("data")->as_string()).empty());
  auto back = json::from_value<MeshData>(v.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_TRUE(back->mesh().empty());
}

TEST(MeshStorage, ReadMeshKeepsItsTextEvenWhenCompressedDifferently) {
  for (int level : {0, 1}) {
    const std::string data = compressed_text(raw_bytes(sample_mesh()), level);
    // Guards the premise of the test: if this level gave the same text as the encoder, re-encoding
    // on save would go unnoticed below.
    ASSERT_NE(data, encode(sample_mesh())) << level;
    const std::string text =
        R"({"encoding": "shuffle-deflate-1", "positions": 4, "triangles": 3, "data": ")" + data + "\"}";
    auto read = read_text(text);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->mesh(), sample_mesh());
    auto written = json::to_value(read.value());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->find("data")->as_string(), data) << level;
  }
}

TEST(MeshStorage, NonFiniteCoordinatesSurviveBitForBit) {
  // A quiet NaN with an extra payload bit, a negative signalling NaN, both infinities, negative
  // zero and 1e-45f, which rounds to the smallest subnormal. Converting or normalising the values
  // on the way could change these bits.
  const float quiet = std::bit_cast<float>(0x7FC00001u);
  const float negative_nan = std::bit_cast<float>(0xFFA00000u);
  const float inf = std::numeric_limits<float>::infinity();
  MeshData data(make({{quiet, -inf, inf}, {negative_nan, -0.0f, 1e-45f}, {0, 0, 0}}, {{0, 1, 2}}));
  auto text = json::to_text(data);
  ASSERT_TRUE(text.ok()) << text.message();
  auto back = read_text(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  const auto& a = data.mesh().positions();
  const auto& b = back->mesh().positions();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Float comparison would reject equal NaNs and accept 0 in place of -0, so the bits are
    // compared instead.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bits(a[i][k]), bits(b[i][k])) << i << " " << k;
  }
}

TEST(MeshStorage, RecordErrors) {
  const std::string data = encode(sample_mesh());
  // Counts and data are valid for the sample mesh, which leaves the encoding name as the only
  // thing wrong.
  auto record = [&](const std::string& encoding) {
    return R"({"encoding": ")" + encoding + R"(", "positions": 4, "triangles": 3, "data": ")" + data + "\"}";
  };
  struct Case {
    std::string text;
    std::string message;
    bool text_only = false;  // a generic document keeps only the later key
  } cases[] = {
      {record("shuffle-deflate-2"), "3D model stored as 'shuffle-deflate-2', which this version can't read"},
      {record("SHUFFLE-DEFLATE-1"), "3D model stored as 'SHUFFLE-DEFLATE-1', which this version can't read"},
      {R"({"encoding": "shuffle-deflate-1", "positions": 4, "triangles": 3})", "missing field `data`"},
      {R"({"encoding": "shuffle-deflate-1", "positions": -1, "triangles": 0, "data": "AwA="})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"encoding": "shuffle-deflate-1", "positions": 0, "positions": 0, "triangles": 0, "data": "AwA="})",
       "duplicate field `positions`", true},
      {R"(["shuffle-deflate-1", 0, 0])", "invalid length 3, expected struct Stored with 4 elements"},
      {R"({"encoding": "shuffle-deflate-1", "positions": 5, "triangles": 3, "data": ")" + data + "\"}",
       "A 3D model in this project is damaged (size)"},
  };
  for (const auto& c : cases) {
    auto doc = json::parse_document(c.text);
    ASSERT_TRUE(doc.ok()) << c.text;
    // The value path gives the bare message; the text path adds where.
    if (!c.text_only) {
      auto r = json::from_value<MeshData>(doc.value());
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.message(), c.message);
    }
    auto t = read_text(c.text);
    ASSERT_FALSE(t.ok()) << c.text;
    // Only the start is compared, so the column number is left open; the line is 1 because each
    // text is a single line.
    EXPECT_TRUE(t.message().starts_with(c.message + " at line 1 column ")) << t.message();
  }

  // A record may also be given as an array of its four values in field order. The three-element
  // array among the cases above is refused.
  auto array = json::from_text<MeshData>(R"(["shuffle-deflate-1", 0, 0, "AwA="])");
  ASSERT_TRUE(array.ok()) << array.message();
  EXPECT_TRUE(array->mesh().empty());
}

TEST(MeshStorage, CopiesShareTheMeshAndEncodeItOnce) {
  MeshData original(sample_mesh());
  MeshData copy = original;
  EXPECT_TRUE(copy.shares_mesh_with(original));
  EXPECT_EQ(copy.shared_mesh().get(), original.shared_mesh().get());

  // Several threads saving copies at once all get the one text.
  std::vector<const std::string*> seen(8);
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        // Each thread's copy is gone when the thread ends, yet the address it stored stays valid:
        // the text lives in the cell shared with `original`, which outlives the threads. Equal
        // addresses show there is one text, not eight equal ones.
        MeshData mine = copy;
        seen[i] = &mine.stored_text();
      });
    }
    for (auto& t : threads) t.join();
  }
  for (const auto* s : seen) EXPECT_EQ(s, &original.stored_text());
  EXPECT_EQ(original.stored_text(), encode(sample_mesh()));
}

TEST(MeshStorage, EqualityByIdentityOrContent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MeshData with_nan(make({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  MeshData copy = with_nan;
  // Built from the mesh itself and not from the MeshData, so it holds a separate mesh and equality
  // has to look at the points.
  MeshData same_content(with_nan.mesh());
  EXPECT_EQ(copy, with_nan);             // shared: points not looked at
  EXPECT_NE(same_content, with_nan);     // separate: NaN is unequal

  // Zero and negative zero are equal as floats although their bits differ, so equal meshes may
  // still have different stored texts.
  MeshData plus(make({{0.0f, 1, 2}}, {}));
  MeshData minus(make({{-0.0f, 1, 2}}, {}));
  EXPECT_EQ(plus, minus);
  // Same points and same three corners, but listed in the opposite winding order, which counts as
  // a different mesh.
  MeshData other_triangle(make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 1}}));
  MeshData triangle(make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  EXPECT_NE(triangle, other_triangle);
  // The text cell plays no part.
  MeshData encoded(triangle.mesh());
  (void)encoded.stored_text();
  // One side has already filled its text cell and the other has not.
  EXPECT_EQ(encoded, MeshData(triangle.mesh()));
}

}  // namespace storage_tests
}  // namespace core::mesh::storage
