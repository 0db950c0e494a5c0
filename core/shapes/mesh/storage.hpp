#pragma once
// How a mesh is kept inside a project file: a small record whose "data" is
// one Base64 text of the point coordinates and triangle corners, each list
// byte-plane shuffled, the two together compressed as raw DEFLATE. The
// encoding is called "shuffle-deflate-1".
//
// A model holds its mesh as `MeshData`: the mesh, shared and never changed,
// plus a shared cell for its stored text. The cell is filled once, either
// with the text the mesh was read from or by encoding it on its first save,
// so saving a project again never re-encodes a mesh and a mesh read from a
// file is written back with exactly the text it came with.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shapes/mesh/mesh.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/result.hpp"

namespace core::mesh::storage {

inline constexpr std::string_view kEncoding = "shuffle-deflate-1";

// The stored record, keys in this order.
struct Stored {
  std::string encoding;
  std::uint64_t positions = 0;  // number of points
  std::uint64_t triangles = 0;  // number of triangles
  std::string data;             // Base64 of the compressed bytes
  bool operator==(const Stored&) const = default;
};

// Appends the bytes of `values` to `out` grouped by significance: the lowest
// byte of every value in order, then every second byte, and so on.
void shuffle(std::vector<std::uint32_t> values, std::vector<std::uint8_t>& out);

// The uncompressed bytes of a mesh: the shuffled coordinate bit patterns
// (12 bytes a point) followed by the shuffled corners (12 bytes a triangle).
std::vector<std::uint8_t> raw_bytes(const Mesh& mesh);

// The "data" text of a mesh.
std::string encode(const Mesh& mesh);

// The most bytes the data of one stored model may inflate to (12 a point and
// 12 a triangle): a little over 22 million triangles with their points.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{512} << 20;

// Rebuilds a mesh from its "data" text and the counts stored beside it,
// inflating the data straight into the mesh's lists. Failures read "A 3D
// model in this project is damaged ({reason})" with the reason "not base64",
// "size" (also for counts whose data would exceed `max_bytes`, refused before
// anything is inflated), "compressed data" or "corner out of range".
core_types::Result<Mesh> decode(std::string_view data, std::uint64_t positions, std::uint64_t triangles,
                                std::uint64_t max_bytes = kMaxDecodedBytes);

// The limit that models read through MeshData on this thread are held to:
// kMaxDecodedBytes, or the one of the innermost DecodedSizeLimit alive.
std::uint64_t decoded_size_limit();

// While it lives, models read through MeshData on this thread are held to
// `max_bytes`. A reader of a whole file passes its limits down this way, and
// tests use limits they can afford to reach.
class DecodedSizeLimit {
 public:
  explicit DecodedSizeLimit(std::uint64_t max_bytes);
  ~DecodedSizeLimit();
  DecodedSizeLimit(const DecodedSizeLimit&) = delete;
  DecodedSizeLimit& operator=(const DecodedSizeLimit&) = delete;

 private:
  std::uint64_t previous_;
};

// Standard Base64 with "=" padding and no line breaks.
std::string base64_encode(const std::uint8_t* bytes, std::size_t size);
// Strict Base64: the standard alphabet only (no white space), canonical
// padding, zero trailing bits. Nothing when the text is not such Base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

class MeshData {
 public:
  // The empty mesh.
  MeshData();
  explicit MeshData(Mesh mesh);
  explicit MeshData(std::shared_ptr<const Mesh> mesh);

  // Reads a stored record: checks the encoding, decodes (within
  // decoded_size_limit()), and keeps the text as read so that it is written
  // back unchanged.
  static core_types::Result<MeshData> from_stored(const Stored& stored);

  const Mesh& mesh() const { return *mesh_; }
  // The shared mesh; its address identifies the mesh for caches.
  const std::shared_ptr<const Mesh>& shared_mesh() const { return mesh_; }

  // The stored text, encoding the mesh the first time it is asked for (once,
  // whichever thread asks first; the others wait for that result).
  const std::string& stored_text() const;
  // The record written for this mesh.
  Stored to_stored() const;

  // Whether the two share one mesh (copies do).
  bool shares_mesh_with(const MeshData& other) const { return mesh_ == other.mesh_; }

  // Equal when they share one mesh, or else when the meshes are equal (floats
  // compared as floats). The stored text plays no part.
  friend bool operator==(const MeshData& a, const MeshData& b) {
    return a.mesh_ == b.mesh_ || *a.mesh_ == *b.mesh_;
  }

 private:
  struct TextCell;  // the text and the flag that fills it once (storage.cpp)

  MeshData(std::shared_ptr<const Mesh> mesh, std::shared_ptr<TextCell> cell)
      : mesh_(std::move(mesh)), cell_(std::move(cell)) {}

  std::shared_ptr<const Mesh> mesh_;
  std::shared_ptr<TextCell> cell_;
};

// JSON mapping of the mesh of a model: the `Stored` record. Reading checks the
// encoding ("3D model stored as '{}', which this version can't read") and the
// data; either failure is reported as an error of the enclosing record.
struct MeshDataCodec {
  static MeshData read(const core_types::json::Value& v, const core_types::json::ReadContext& cx);
  static core_types::json::Value write(const MeshData& m);
  static void emit(const MeshData& m, core_types::json::TextWriter& w);
};

}  // namespace core::mesh::storage

template <>
struct core_types::json::Record<core::mesh::storage::Stored> {
  static constexpr std::string_view name = "Stored";
  static auto fields() {
    using S = core::mesh::storage::Stored;
    return std::make_tuple(json::field("encoding", &S::encoding), json::field("positions", &S::positions),
                           json::field("triangles", &S::triangles), json::field("data", &S::data));
  }
};

template <>
struct core_types::json::Codec<core::mesh::storage::MeshData> : core::mesh::storage::MeshDataCodec {};
