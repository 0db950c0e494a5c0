#pragma once
// The 2D canvas's shapes on the GPU: one shader program ("Shape Shader",
// GLSL 330) reading the 80-byte std140 block of gpu_chunks.hpp, and per
// mesh chunk a vertex array with its vertex and index buffers (the
// chunks of canvas_draw::upload_chunks: 16-bit indices, colours as bytes
// where that gives them back exactly). The mesh
// stays in world units on the GPU; panning and zooming only change the
// block. Frames are drawn into a texture of their own that the canvas
// shows as an image (bottom row first, so shown with its v flipped).
// Needs a current OpenGL 3.3 core context for every call, the destructor
// included.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/model/canvas_draw/canvas_picture_key.hpp"
#include "app/model/canvas_draw/gpu_chunks.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "core_types/result.hpp"

namespace app::canvas_gfx {

using canvas_draw::CanvasUniforms;
using canvas_draw::Rgba;
using canvas_draw::ShapeVertex;
using canvas_draw::TessellatedMesh;

class GpuResources {
 public:
  // Compiles and links the program and makes the uniform buffer (identity
  // matrix, viewport 1 × 1). A chunk's buffers stay within
  // `max_buffer_size` bytes (at least 65536).
  static core_types::Result<std::unique_ptr<GpuResources>> create(
      std::uint64_t max_buffer_size = canvas_draw::kDefaultBufferBytes);
  ~GpuResources();
  GpuResources(const GpuResources&) = delete;
  GpuResources& operator=(const GpuResources&) = delete;

  // Replaces every chunk by the chunks of this mesh (none for an empty
  // one). A split into more than one chunk is reported on standard error.
  void update_buffers(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices);
  // The same for a mesh in parts: the chunks of each part in turn, drawn in
  // that order. A part uploaded by the last call keeps its buffers (parts
  // never change once made, though a part may let go of its vertices once
  // held), so a scene made again around the same parts uploads only its new
  // ones. Returns false when a part without vertices was not held, so that
  // it has no chunks.
  bool update_buffers(const canvas_draw::SceneMesh& scene);

  // Uploads the mesh when `serial` differs from the serial last uploaded;
  // returns whether it did.
  bool prepare(const TessellatedMesh& mesh, std::uint64_t serial);

  // Clears the texture to `background` and draws every chunk with
  // straight-alpha blending, at the block's viewport size in whole pixels.
  // Returns the texture. The framebuffer, viewport, program, vertex array
  // and blend state in use are restored afterwards.
  std::uint32_t render(const CanvasUniforms& uniforms, Rgba background);

  // Drawing straight into the pass in use (a paint callback of the
  // interface): the uniform block written as given, each chunk's index
  // count, and every non-empty chunk drawn with the program and the block
  // bound and straight-alpha blending. The caller has set viewport and
  // scissor and restores the state afterwards.
  void write_uniforms(const std::array<std::uint8_t, 80>& block);
  std::vector<std::uint32_t> chunk_index_counts() const;
  void draw_chunks();

  // The kept picture of the scene, for a paint callback that lays it over
  // its rectangle instead of drawing every chunk each frame.
  // `draw_picture` clears the framebuffer pixels `pixels` of the picture
  // (as large as the framebuffer up to them) to transparent and draws
  // every non-empty chunk there as `draw_chunks` would into the pass with
  // that viewport, so that it holds the scene's colours already multiplied
  // by their cover, edges rounded as in the pass; false, with nothing
  // drawn, when no such picture can be made. The framebuffers, viewport,
  // scissor and clear colour in use are left as they were. `show_picture`
  // lays the picture over the viewport in use, pixel for pixel, blended as
  // the chunks would have been; the caller has set viewport and scissor
  // and restores the state afterwards.
  bool draw_picture(const canvas_draw::PixelRect& pixels);
  void show_picture();
  // `draw_over_picture` draws the chunks from `from` on over the picture
  // last drawn at `pixels`, as `draw_chunks` would after those before
  // `from`; false, with nothing drawn, when there is no such picture or
  // `from` lies beyond the chunks. `chunk_position` is where index `index`
  // of part `part` of the last scene uploaded lies among the chunks
  // (CanvasGpu::chunk_position).
  bool draw_over_picture(const canvas_draw::PixelRect& pixels, canvas_draw::ChunkPosition from);
  std::optional<canvas_draw::ChunkPosition> chunk_position(std::size_t part, std::uint32_t index) const;
  // How many pictures were drawn since made, and how many drawn over, for
  // tests.
  std::uint64_t pictures_drawn() const { return pictures_drawn_; }
  std::uint64_t pictures_drawn_over() const { return pictures_drawn_over_; }

  // The texture's pixels as RGBA rows, bottom row first (for tests).
  std::optional<std::vector<std::uint8_t>> read_pixels() const;
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t chunk_count() const { return chunks_.size(); }
  std::uint64_t uploads() const { return uploads_; }
  // Vertices sent to the GPU since made, for tests.
  std::uint64_t vertices_uploaded() const { return vertices_uploaded_; }
  // Vertex and index bytes sent to the GPU since made, for tests.
  std::uint64_t bytes_uploaded() const { return bytes_uploaded_; }
  const canvas_draw::ChunkLimits& limits() const { return limits_; }

 private:
  struct Chunk {
    std::uint32_t vertex_array = 0;
    std::uint32_t vertex_buffer = 0;
    std::uint32_t index_buffer = 0;
    std::uint32_t index_count = 0;
  };

  // The chunks of one part of the scene, with the part held so that its
  // address names no other mesh while the chunks are kept.
  struct UploadedPart {
    std::shared_ptr<const TessellatedMesh> mesh;
    std::vector<Chunk> chunks;
    std::size_t indices = 0;  // the part's own index count
  };

  GpuResources() = default;
  void drop_chunks();
  static void delete_chunks(const std::vector<Chunk>& chunks);
  // The chunks of one mesh, uploaded.
  std::vector<Chunk> make_chunks(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices);
  // Binds the block and the program and draws every non-empty chunk from
  // `from` on.
  void draw_with_program(canvas_draw::ChunkPosition from = {});
  // Blending as the pass has it, then the chunks from `from` on.
  void draw_chunks_from(canvas_draw::ChunkPosition from);

  canvas_draw::ChunkLimits limits_;
  std::uint32_t program_ = 0;
  std::uint32_t uniform_buffer_ = 0;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  int width_ = 0;
  int height_ = 0;
  // The parts that own the buffers, and every chunk in drawing order.
  std::vector<UploadedPart> parts_;
  std::vector<Chunk> chunks_;
  std::optional<std::uint64_t> uploaded_serial_;
  // The kept picture and what lays it over the pass: a program reading it
  // texel by texel, the block with the picture's origin in the pass, and
  // an empty vertex array for its one triangle.
  std::uint32_t picture_framebuffer_ = 0;
  std::uint32_t picture_texture_ = 0;
  int picture_width_ = 0;
  int picture_height_ = 0;
  bool picture_complete_ = false;
  std::uint32_t show_program_ = 0;
  std::uint32_t show_uniform_buffer_ = 0;
  std::uint32_t show_vertex_array_ = 0;
  std::uint64_t pictures_drawn_ = 0;
  std::uint64_t pictures_drawn_over_ = 0;
  std::uint64_t uploads_ = 0;
  std::uint64_t vertices_uploaded_ = 0;
  std::uint64_t bytes_uploaded_ = 0;
};

// The shader sources, for the record of what runs.
const char* shape_vertex_source();
const char* shape_fragment_source();

}  // namespace app::canvas_gfx
