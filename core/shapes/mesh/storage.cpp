#include "core/shapes/mesh/storage.hpp"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace core::mesh::storage {

namespace {

using core_types::Error;
using core_types::Result;

Error damaged(std::string_view reason) {
  return Error("A 3D model in this project is damaged (" + std::string(reason) + ")");
}

// Reservation before any data has been inflated is capped: the counts come
// from the file and are not trusted until the data bears them out.
constexpr std::uint64_t kMaxUpfrontReserve = std::uint64_t{1} << 31;
// No DEFLATE stream expands more than 1032-fold (a 258-byte match in two
// bits); a generous bound on what `compressed` bytes can give.
std::uint64_t max_inflated_size(std::size_t compressed) { return std::uint64_t{compressed} * 1040 + 1024; }

// zlib counts input and output in 32-bit units; larger buffers go through in
// slices of this size.
constexpr std::size_t kSlice = std::size_t{1} << 30;

std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& input) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();  // zlib fails to start only for want of memory
  }
  std::vector<std::uint8_t> out;
  const std::size_t bound = input.size() <= kSlice ? deflateBound(&zs, static_cast<uLong>(input.size()))
                                                   : input.size() + input.size() / 1000 + 1024;
  out.resize(bound);
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::size_t in_left = input.size() - in_pos;
    const std::size_t in_now = std::min(in_left, kSlice);
    const int flush = in_now == in_left ? Z_FINISH : Z_NO_FLUSH;
    if (out.size() - out_pos < 64) out.resize(out.size() + out.size() / 2 + 1024);
    const std::size_t out_now = std::min(out.size() - out_pos, kSlice);
    zs.next_in = const_cast<Bytef*>(input.data() + in_pos);
    zs.avail_in = static_cast<uInt>(in_now);
    zs.next_out = out.data() + out_pos;
    zs.avail_out = static_cast<uInt>(out_now);
    rc = deflate(&zs, flush);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&zs);
      throw std::runtime_error("deflate failed");
    }
    in_pos += in_now - zs.avail_in;
    out_pos += out_now - zs.avail_out;
  }
  deflateEnd(&zs);
  out.resize(out_pos);
  return out;
}

enum class InflateOutcome { Done, Corrupt };

// Inflates a raw DEFLATE stream, stopping once `limit` bytes have come out.
// Corrupt and truncated streams are both `Corrupt`; data after the end of the
// stream is ignored.
InflateOutcome inflate_raw(const std::vector<std::uint8_t>& input, std::uint64_t limit,
                           std::vector<std::uint8_t>& out) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw std::bad_alloc();
  std::uint64_t reserve = std::min({limit, kMaxUpfrontReserve, max_inflated_size(input.size())});
  out.clear();
  out.reserve(static_cast<std::size_t>(reserve));

  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  std::size_t in_pos = 0;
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
    const std::size_t produced = chunk.size() - zs.avail_out;
    const std::uint64_t room = limit - out.size();
    const auto keep = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(produced, room));
    out.insert(out.end(), chunk.begin(), chunk.begin() + keep);
    if (rc == Z_STREAM_END) {
      outcome = InflateOutcome::Done;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;  // damaged stream
    if (out.size() >= limit) {
      outcome = InflateOutcome::Done;  // enough to know the size is wrong
      break;
    }
    if (produced == 0 && consumed == 0) break;  // input ends before the stream does
  }
  inflateEnd(&zs);
  return outcome;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Value `i` of a shuffled block of `count` values.
std::uint32_t unshuffled(const std::uint8_t* block, std::size_t count, std::size_t i) {
  return static_cast<std::uint32_t>(block[i]) | static_cast<std::uint32_t>(block[count + i]) << 8 |
         static_cast<std::uint32_t>(block[2 * count + i]) << 16 |
         static_cast<std::uint32_t>(block[3 * count + i]) << 24;
}

}  // namespace

void shuffle(std::vector<std::uint32_t> values, std::vector<std::uint8_t>& out) {
  const std::size_t n = values.size();
  const std::size_t base = out.size();
  out.resize(base + 4 * n);
  std::uint8_t* planes = out.data() + base;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t v = values[i];
    planes[i] = static_cast<std::uint8_t>(v);
    planes[n + i] = static_cast<std::uint8_t>(v >> 8);
    planes[2 * n + i] = static_cast<std::uint8_t>(v >> 16);
    planes[3 * n + i] = static_cast<std::uint8_t>(v >> 24);
  }
}

std::vector<std::uint8_t> raw_bytes(const Mesh& mesh) {
  const auto& points = mesh.positions();
  const auto& triangles = mesh.triangles();
  std::vector<std::uint8_t> raw;
  raw.reserve(12 * (points.size() + triangles.size()));

  std::vector<std::uint32_t> values;
  values.reserve(3 * points.size());
  for (const Vec3& p : points) {
    for (float c : p) values.push_back(std::bit_cast<std::uint32_t>(c));
  }
  shuffle(std::move(values), raw);

  values.clear();
  values.reserve(3 * triangles.size());
  for (const Triangle& t : triangles) values.insert(values.end(), t.begin(), t.end());
  shuffle(std::move(values), raw);
  return raw;
}

std::string encode(const Mesh& mesh) {
  const std::vector<std::uint8_t> compressed = deflate_raw(raw_bytes(mesh));
  return base64_encode(compressed.data(), compressed.size());
}

Result<Mesh> decode(std::string_view data, std::uint64_t positions, std::uint64_t triangles) {
  auto compressed = base64_decode(data);
  if (!compressed) return damaged("not base64");

  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (positions > kMax / 3 || triangles > kMax / 3) return damaged("size");
  const std::uint64_t point_values = 3 * positions;
  const std::uint64_t corner_values = 3 * triangles;
  if (point_values > kMax - corner_values) return damaged("size");
  const std::uint64_t values = point_values + corner_values;
  if (values >= (std::uint64_t{1} << 62)) return damaged("size");
  const std::uint64_t expected = 4 * values;

  std::vector<std::uint8_t> raw;
  if (inflate_raw(*compressed, expected + 1, raw) == InflateOutcome::Corrupt) return damaged("compressed data");
  if (raw.size() != expected) return damaged("size");
  compressed.reset();

  const std::size_t np = static_cast<std::size_t>(point_values);
  const std::size_t nt = static_cast<std::size_t>(corner_values);
  const std::uint8_t* point_block = raw.data();
  const std::uint8_t* corner_block = raw.data() + 4 * np;
  std::vector<Vec3> points(static_cast<std::size_t>(positions));
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) points[i][k] = std::bit_cast<float>(unshuffled(point_block, np, 3 * i + k));
  }
  std::vector<Triangle> tris(static_cast<std::size_t>(triangles));
  for (std::size_t i = 0; i < tris.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) tris[i][k] = unshuffled(corner_block, nt, 3 * i + k);
  }
  raw = {};

  auto mesh = Mesh::create(std::move(points), std::move(tris));
  if (!mesh) return damaged("corner out of range");
  return std::move(mesh).value();
}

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

const std::shared_ptr<const Mesh>& empty_mesh() {
  static const std::shared_ptr<const Mesh> mesh = std::make_shared<const Mesh>();
  return mesh;
}

}  // namespace

MeshData::MeshData() : mesh_(empty_mesh()), cell_(std::make_shared<TextCell>()) {}

MeshData::MeshData(Mesh mesh)
    : mesh_(std::make_shared<const Mesh>(std::move(mesh))), cell_(std::make_shared<TextCell>()) {}

MeshData::MeshData(std::shared_ptr<const Mesh> mesh)
    : mesh_(mesh ? std::move(mesh) : empty_mesh()), cell_(std::make_shared<TextCell>()) {}

Result<MeshData> MeshData::from_stored(const Stored& stored) {
  if (stored.encoding != kEncoding) {
    return Error("3D model stored as '" + stored.encoding + "', which this version can't read");
  }
  auto mesh = decode(stored.data, stored.positions, stored.triangles);
  if (!mesh) return mesh.error();
  auto cell = std::make_shared<TextCell>();
  std::call_once(cell->once, [&] { cell->text = stored.data; });
  return MeshData(std::make_shared<const Mesh>(std::move(mesh).value()), std::move(cell));
}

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
  if (!data) json::fail(data.message(), v.position());
  return std::move(data).value();
}

core_types::json::Value MeshDataCodec::write(const MeshData& m) {
  return core_types::json::write_struct(m.to_stored());
}

}  // namespace core::mesh::storage
