/*
 * Converts a triangle mesh to compact text and back, and holds meshes so that copies share both
 * the mesh and its text. Writing turns points and corner indices into 32-bit values, groups their
 * bytes by rank, deflates them and encodes the result as base64. Reading checks the stated counts
 * first, then inflates piece by piece straight into the mesh's lists and lets `Mesh::create` check
 * the corners. `MeshData` encodes its text on first demand, or keeps the text it was read from.
 * The JSON codec passes through these same steps, under a size limit that belongs to the current
 * thread.
 */
#include "core/shapes/mesh/storage.hpp"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#include "core_types/json/record.hpp"

namespace core::mesh::storage {

namespace {

using core_types::Error;
using core_types::Result;

// The reason is a short hint in brackets, so `damaged("size")` ends in "is damaged (size)".
Error damaged(std::string_view reason) {
  return Error("A 3D model in this project is damaged (" + std::string(reason) + ")");
}

// No DEFLATE stream expands more than 1032-fold (a 258-byte match in two
// bits); a generous bound on what `compressed` bytes can give.
std::uint64_t max_inflated_size(std::size_t compressed) { return std::uint64_t{compressed} * 1040 + 1024; }

// zlib counts input and output in 32-bit units; larger buffers go through in
// slices of this size.
constexpr std::size_t kSlice = std::size_t{1} << 30;

std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& input) {
  z_stream zs{};
  // Negative window bits ask for a raw stream without zlib header or checksum. `inflate_raw` has
  // to use the same -15, or it would look for a header that is not there.
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();  // zlib fails to start only for want of memory
  }
  std::vector<std::uint8_t> out;
  // `uLong` may be 32 bits wide, so `deflateBound` is asked only about inputs that fit in one
  // slice. The estimate for larger inputs need not be exact, because the loop enlarges the buffer
  // when it runs short.
  const std::size_t bound = input.size() <= kSlice ? deflateBound(&zs, static_cast<uLong>(input.size()))
                                                   : input.size() + input.size() / 1000 + 1024;
  out.resize(bound);
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::size_t in_left = input.size() - in_pos;
    const std::size_t in_now = std::min(in_left, kSlice);
    // Z_FINISH may go only with the slice that reaches the end of the input, as it closes the
    // stream. With 1.5 GiB, the first 1 GiB goes in with Z_NO_FLUSH and the remainder with
    // Z_FINISH.
    const int flush = in_now == in_left ? Z_FINISH : Z_NO_FLUSH;
    // Growing has to come before `next_out` is set, since a resize can move the buffer. A full
    // buffer of 1000 bytes grows to 1000 + 500 + 1024 = 2524.
    if (out.size() - out_pos < 64) out.resize(out.size() + out.size() / 2 + 1024);
    const std::size_t out_now = std::min(out.size() - out_pos, kSlice);
    zs.next_in = const_cast<Bytef*>(input.data() + in_pos);
    zs.avail_in = static_cast<uInt>(in_now);
    zs.next_out = out.data() + out_pos;
    zs.avail_out = static_cast<uInt>(out_now);
    rc = deflate(&zs, flush);
    // Z_BUF_ERROR only means that no progress was possible with the space given; the next round
    // can offer more.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&zs);
      throw std::runtime_error("deflate failed");
    }
    // zlib leaves the unused amounts in the `avail_` fields, so the difference is what this round
    // consumed or wrote.
    in_pos += in_now - zs.avail_in;
    out_pos += out_now - zs.avail_out;
  }
  deflateEnd(&zs);
  out.resize(out_pos);
  return out;
}

// `Done` also covers a stop at the limit, so the caller has to compare `produced` with the size it
// expects.
enum class InflateOutcome { Done, Corrupt };

// Inflates a raw DEFLATE stream, handing the output to `take(bytes, count,
// offset)` in pieces as it comes, and stops once `limit` bytes have come out
// (the last piece is cut there). `produced` is how many bytes that was.
// Corrupt and truncated streams are both `Corrupt`; data after the end of the
// stream is ignored.
template <class Take>
InflateOutcome inflate_raw(const std::vector<std::uint8_t>& input, std::uint64_t limit, std::uint64_t& produced,
                           Take&& take) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw std::bad_alloc();
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  std::size_t in_pos = 0;
  produced = 0;
  InflateOutcome outcome = InflateOutcome::Corrupt;
  for (;;) {
    const std::size_t in_now = std::min(input.size() - in_pos, kSlice);
    zs.next_in = const_cast<Bytef*>(input.data() + in_pos);
    zs.avail_in = static_cast<uInt>(in_now);
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t consumed = in_now - zs.avail_in;
    in_pos += consumed;
    const std::size_t out_now = chunk.size() - zs.avail_out;
    // `produced` stays at or below `limit`, so the subtraction cannot wrap. With a limit of 65537,
    // a full first chunk passes 65536 bytes and the next piece is cut to 1.
    const auto keep = static_cast<std::size_t>(std::min<std::uint64_t>(out_now, limit - produced));
    if (keep > 0) take(chunk.data(), keep, produced);
    produced += keep;
    if (rc == Z_STREAM_END) {
      outcome = InflateOutcome::Done;
      break;
    }
    // Z_BUF_ERROR is let through because it is no proof of damage; the progress test below
    // decides.
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;  // damaged stream
    if (produced >= limit) {
      outcome = InflateOutcome::Done;  // enough to know the size is wrong
      break;
    }
    // Without this test a truncated stream would loop forever, with no input left and nothing
    // coming out. Output still pending inside zlib keeps `out_now` above zero, so it is drained
    // first.
    if (out_now == 0 && consumed == 0) break;  // input ends before the stream does
  }
  inflateEnd(&zs);
  return outcome;
}

// Where the unshuffled values of one block go: `count` 32-bit values, value i
// in the four bytes at `values + 4 i` in the machine's byte order.
struct ValueBlock {
  unsigned char* values = nullptr;
  std::size_t count = 0;
};

// Puts shuffled bytes straight into their values. The raw data is the point
// block's four byte planes followed by the corner block's; `offset` is where
// `bytes` stand in it. Bytes past the two blocks are not stored.
void unshuffle_into(const ValueBlock (&blocks)[2], const std::uint8_t* bytes, std::size_t size,
                    std::uint64_t offset) {
  // With two points the first block has 6 values and 24 bytes. Raw offset 8 is then plane 1, value
  // 2, and is stored at byte 4 * 2 + 1 = 9 on a little-endian machine. A run ends with its plane,
  // so a piece may start and stop anywhere.
  std::uint64_t block_start = 0;
  for (const ValueBlock& block : blocks) {
    const std::uint64_t block_size = 4 * std::uint64_t{block.count};
    // An empty block has size 0 and skips this loop, which keeps the divisions by `count` below
    // from dividing by zero.
    while (size > 0 && offset < block_start + block_size) {
      const std::uint64_t within = offset - block_start;
      const auto plane = static_cast<unsigned>(within / block.count);
      const auto first = static_cast<std::size_t>(within % block.count);
      const std::size_t run = std::min<std::size_t>(size, block.count - first);
      // Plane 0 holds the lowest byte of the values, which stands first in memory on little-endian
      // machines and last on big-endian ones.
      const unsigned lane = std::endian::native == std::endian::little ? plane : 3 - plane;
      unsigned char* out = block.values + 4 * first + lane;
      for (std::size_t k = 0; k < run; ++k) out[4 * k] = bytes[k];
      bytes += run;
      size -= run;
      offset += run;
    }
    block_start += block_size;
  }
}

// The position of a character is its 6-bit value and must agree with `sextet`: 'a' stands at 26
// here and gives 26 there.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for characters outside the alphabet. That includes '=', so the decoder has to deal with
// padding before it asks here.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// Appends four byte planes, lowest byte first. The values 0x01020304 and 0x05060708 become 04 08
// 03 07 02 06 01 05. Neighbouring values often agree in their high bytes, and placing those side
// by side gives DEFLATE longer repeats. Shifts make the result independent of the machine's byte
// order.
void shuffle(std::vector<std::uint32_t> values, std::vector<std::uint8_t>& out) {
  const std::size_t n = values.size();
  const std::size_t base = out.size();
  out.resize(base + 4 * n);
  // Taken after the resize, which may have moved the storage.
  std::uint8_t* planes = out.data() + base;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t v = values[i];
    planes[i] = static_cast<std::uint8_t>(v);
    planes[n + i] = static_cast<std::uint8_t>(v >> 8);
    planes[2 * n + i] = static_cast<std::uint8_t>(v >> 16);
    planes[3 * n + i] = static_cast<std::uint8_t>(v >> 24);
  }
}

// Points come first, then corners, each block shuffled on its own; `unshuffle_into` depends on
// this order. A point or a triangle takes 12 bytes, so a box of 8 points and 12 triangles gives
// 240.
std::vector<std::uint8_t> raw_bytes(const Mesh& mesh) {
  const auto& points = mesh.positions();
  const auto& triangles = mesh.triangles();
  std::vector<std::uint8_t> raw;
  raw.reserve(12 * (points.size() + triangles.size()));

  std::vector<std::uint32_t> values;
  values.reserve(3 * points.size());
  for (const Vec3& p : points) {
    // The bit pattern is kept as it is, so negative zero and NaN survive the trip.
    for (float c : p) values.push_back(std::bit_cast<std::uint32_t>(c));
  }
  shuffle(std::move(values), raw);

  // The vector was moved from, so it is cleared to a known state before it is filled again.
  values.clear();
  values.reserve(3 * triangles.size());
  for (const Triangle& t : triangles) values.insert(values.end(), t.begin(), t.end());
  shuffle(std::move(values), raw);
  return raw;
}

// The text does not contain the point and triangle counts. They must be kept beside it, because
// `decode` cannot split the bytes without them.
std::string encode(const Mesh& mesh) {
  const std::vector<std::uint8_t> compressed = deflate_raw(raw_bytes(mesh));
  return base64_encode(compressed.data(), compressed.size());
}

Result<Mesh> decode(std::string_view data, std::uint64_t positions, std::uint64_t triangles,
                    std::uint64_t max_bytes) {
  auto compressed = base64_decode(data);
  if (!compressed) return damaged("not base64");

  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // The counts come from the file, so each product and sum is checked before it is formed.
  // Otherwise a huge count could wrap round to a small, believable size.
  if (positions > kMax / 3 || triangles > kMax / 3) return damaged("size");
  const std::uint64_t point_values = 3 * positions;
  const std::uint64_t corner_values = 3 * triangles;
  if (point_values > kMax - corner_values) return damaged("size");
  const std::uint64_t values = point_values + corner_values;
  // Multiplying 2^62 values by 4 bytes would wrap to 0 in 64 bits.
  if (values >= (std::uint64_t{1} << 62)) return damaged("size");
  const std::uint64_t expected = 4 * values;
  if (expected > max_bytes || expected > std::numeric_limits<std::size_t>::max() / 2) return damaged("size");

  // The values are inflated straight into the mesh's own lists. Counts that
  // the data cannot possibly bear out get no lists: the stream is then only
  // followed to tell a damaged stream from a short one.
  std::vector<Vec3> points;
  std::vector<Triangle> tris;
  // 100 compressed bytes can give at most 100 * 1040 + 1024 = 105024 bytes here. A claim of a
  // million points, 12 MB, is thus recognised before memory is set aside for it.
  const bool plausible = expected <= max_inflated_size(compressed->size());
  if (plausible) {
    points.resize(static_cast<std::size_t>(positions));
    tris.resize(static_cast<std::size_t>(triangles));
  }
  // The lists are filled as one run of 32-bit values, which works only if points and triangles
  // have no padding.
  static_assert(sizeof(Vec3) == 3 * sizeof(std::uint32_t) && sizeof(float) == sizeof(std::uint32_t));
  static_assert(sizeof(Triangle) == 3 * sizeof(std::uint32_t));
  const ValueBlock blocks[2] = {
      {reinterpret_cast<unsigned char*>(points.data()), static_cast<std::size_t>(point_values)},
      {reinterpret_cast<unsigned char*>(tris.data()), static_cast<std::size_t>(corner_values)},
  };

  std::uint64_t produced = 0;
  // One byte beyond the expected size is enough to tell an overlong stream from an exact one: for
  // 240 bytes the limit is 241. That extra byte lies past both blocks and is dropped.
  const InflateOutcome outcome =
      inflate_raw(*compressed, expected + 1, produced, [&](const std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
        if (plausible) unshuffle_into(blocks, bytes, size, at);
      });
  if (outcome == InflateOutcome::Corrupt) return damaged("compressed data");
  if (produced != expected || !plausible) return damaged("size");
  // Frees the compressed bytes before the mesh is built, so that both need not be held at once.
  compressed.reset();

  auto mesh = Mesh::create(std::move(points), std::move(tris));
  if (!mesh) return damaged("corner out of range");
  return std::move(mesh).value();
}

// Three bytes become four characters of 6 bits: FF 00 FF splits into 63, 48, 3, 63 and gives
// "/wD/". A leftover byte or pair is filled up with zero bits and marked with '=', so a lone FF
// gives "/w==".
std::string base64_encode(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Accepts just the padded form without line breaks or spaces. Empty text is valid and gives an
// empty list, which differs from the `nullopt` of a failure.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t q = 0; q < text.size(); q += 4) {
    const bool last = q + 4 == text.size();
    int s[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[q + k];
      // Padding counts only in the last two places of the final group; elsewhere '=' falls through
      // to `sextet` and is refused.
      if (c == '=' && last && k >= 2) {
        s[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // a character after "="
      s[k] = sextet(c);
      if (s[k] < 0) return std::nullopt;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(s[0]) << 18 | static_cast<std::uint32_t>(s[1]) << 12 |
                            static_cast<std::uint32_t>(s[2]) << 6 | static_cast<std::uint32_t>(s[3]);
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (padding == 2) {
      // "AA==" is one zero byte, whereas "AB==" leaves a set bit that belongs to no byte and is
      // refused. Each byte sequence thus has a single accepted spelling.
      if ((v & 0xFFFF) != 0) return std::nullopt;  // trailing bits must be zero
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (padding == 1) {
      if ((v & 0xFF) != 0) return std::nullopt;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// --- MeshData ------------------------------------------------------------------

namespace {

thread_local std::uint64_t t_decoded_size_limit = kMaxDecodedBytes;

// Default-made objects share this one mesh, so they need no allocation for it and hold the same
// pointer.
const std::shared_ptr<const Mesh>& empty_mesh() {
  static const std::shared_ptr<const Mesh> mesh = std::make_shared<const Mesh>();
  return mesh;
}

}  // namespace

std::uint64_t decoded_size_limit() { return t_decoded_size_limit; }

// The old limit is saved before the new one takes over, so guards can be nested. They must end in
// reverse order on the thread that made them, because the limit is thread-local.
DecodedSizeLimit::DecodedSizeLimit(std::uint64_t max_bytes) : previous_(t_decoded_size_limit) {
  t_decoded_size_limit = max_bytes;
}

DecodedSizeLimit::~DecodedSizeLimit() { t_decoded_size_limit = previous_; }

// Copies of a `MeshData` share the cell, so text encoded through one copy serves the others. The
// flag lets several threads ask at the same time while one of them encodes.
struct MeshData::TextCell {
  std::once_flag once;
  std::string text;
};

MeshData::MeshData() : mesh_(empty_mesh()), cell_(std::make_shared<TextCell>()) {}

MeshData::MeshData(Mesh mesh)
    : mesh_(std::make_shared<const Mesh>(std::move(mesh))), cell_(std::make_shared<TextCell>()) {}

// A null pointer is replaced by the empty mesh, so `mesh_` can be dereferenced without a check.
MeshData::MeshData(std::shared_ptr<const Mesh> mesh)
    : mesh_(mesh ? std::move(mesh) : empty_mesh()), cell_(std::make_shared<TextCell>()) {}

Result<MeshData> MeshData::from_stored(const Stored& stored) {
  if (stored.encoding != kEncoding) {
    return Error("3D model stored as '" + stored.encoding + "', which this version can't read");
  }
  auto mesh = decode(stored.data, stored.positions, stored.triangles, decoded_size_limit());
  if (!mesh) return mesh.error();
  auto cell = std::make_shared<TextCell>();
  // Filling the cell through its flag marks the text as ready, so a later save writes back the
  // characters that were read. A plain assignment would leave the flag unset and `stored_text`
  // would encode again.
  std::call_once(cell->once, [&] { cell->text = stored.data; });
  return MeshData(std::make_shared<const Mesh>(std::move(mesh).value()), std::move(cell));
}

// The reference stays valid while some `MeshData` holds the cell. If encoding throws, `call_once`
// leaves the flag unset and the next call tries again.
const std::string& MeshData::stored_text() const {
  TextCell& cell = *cell_;
  std::call_once(cell.once, [&] { cell.text = encode(*mesh_); });
  return cell.text;
}

Stored MeshData::to_stored() const {
  return Stored{std::string(kEncoding), mesh_->positions().size(), mesh_->triangles().size(), stored_text()};
}

MeshData MeshDataCodec::read(const core_types::json::Value& v, const core_types::json::ReadContext& cx) {
  namespace json = core_types::json;
  Stored stored = json::read<Stored>(v, cx);
  auto data = MeshData::from_stored(stored);
  // A decoding error is reported at the place of the mesh value in the document. The line after it
  // takes the mesh, so `json::fail` has to leave by an exception.
  if (!data) json::fail(data.message(), v.position());
  return std::move(data).value();
}

core_types::json::Value MeshDataCodec::write(const MeshData& m) {
  return core_types::json::write_struct(m.to_stored());
}

// The `Stored` record's keys in its order, without copying the stored text.
void MeshDataCodec::emit(const MeshData& m, core_types::json::TextWriter& w) {
  // The keys are spelled out by hand here, so a change to the fields of `Stored` must be repeated
  // in this method to keep both writing paths alike.
  w.begin_object();
  w.key("encoding");
  w.string(kEncoding);
  w.key("positions");
  w.unsigned_int(m.mesh().positions().size());
  w.key("triangles");
  w.unsigned_int(m.mesh().triangles().size());
  w.key("data");
  w.string(m.stored_text());
  w.end_object();
}

}  // namespace core::mesh::storage
