/*
 * Keeps a canvas's triangle meshes in OpenGL buffers and draws them either into an offscreen
 * texture or straight into the pass in use. A mesh or a scene of parts is first cut into chunks
 * and uploaded. The draw paths then walk one flat list of chunks in order, reading the transform
 * from a shared uniform buffer that must be written before drawing. A second path keeps a drawn
 * picture of the scene, which can be drawn over from a given position and laid on the pass by a
 * separate program. Chunks are owned by the list of parts; the flat list only copies their GL
 * names.
 */
#include "app/gfx/canvas_gpu.hpp"

#include "app/gfx/gl_program.hpp"

// Has to come before the GL headers, since glext.h declares the buffer, shader and framebuffer
// functions as callable prototypes only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace app::canvas_gfx {
namespace {

// The matrix yields canvas pixels with y growing downwards, so y is flipped on the way to clip
// space: in a viewport 256 high, canvas y 0 becomes 1 (top) and 256 becomes -1 (bottom). In std140
// the matrix takes 64 bytes and the two vec2 take 8 each, 80 in all, the size write_uniforms
// takes.
constexpr const char* kVertexSource = R"(#version 330 core
layout(std140) uniform Uniforms {
  mat4 world_to_canvas;
  vec2 viewport_size;
  vec2 _padding;
};
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
out vec4 v_color;
void main() {
  vec2 canvas = (world_to_canvas * vec4(position, 0.0, 1.0)).xy;
  gl_Position = vec4(canvas.x / viewport_size.x * 2.0 - 1.0, 1.0 - canvas.y / viewport_size.y * 2.0, 0.0, 1.0);
  v_color = color;
}
)";

constexpr const char* kFragmentSource = R"(#version 330 core
in vec4 v_color;
out vec4 out_colour;
void main() { out_colour = v_color; }
)";

// One triangle over the whole viewport; each fragment takes the picture's
// texel under it.
constexpr const char* kShowVertexSource = R"(#version 330 core
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// texelFetch takes whole texel coordinates, so nothing is filtered or scaled: the fragment at
// pixel (120, 40) with origin (0, 0) reads exactly texel (120, 40).
constexpr const char* kShowFragmentSource = R"(#version 330 core
layout(std140) uniform Uniforms {
  ivec2 picture_origin;
  ivec2 _padding;
};
uniform sampler2D picture;
out vec4 out_colour;
void main() { out_colour = texelFetch(picture, ivec2(gl_FragCoord.xy) - picture_origin, 0); }
)";

}  // namespace

const char* shape_vertex_source() { return kVertexSource; }
const char* shape_fragment_source() { return kFragmentSource; }

// Either program may fail to build. The early return then destroys the half-made object, and the
// destructor skips every name still zero.
core_types::Result<std::unique_ptr<GpuResources>> GpuResources::create(std::uint64_t max_buffer_size) {
  std::unique_ptr<GpuResources> gpu(new GpuResources());
  gpu->limits_ = canvas_draw::chunk_limits(max_buffer_size);
  auto program = gl_program::build_program(kVertexSource, kFragmentSource, "The canvas's shape shader");
  if (!program) return program.error();
  gpu->program_ = *program;

  // glBufferSubData cannot enlarge a buffer, so the later writes of the block depend on the
  // storage made from these bytes.
  const auto initial = canvas_draw::uniform_bytes(CanvasUniforms{});
  gpu->uniform_buffer_ = gl_program::make_uniform_buffer(initial);
  // This only reserves names. The texture gets its storage in the first render, because width_ and
  // height_ start at 0 and a rendered size is at least 1 × 1.
  glGenFramebuffers(1, &gpu->framebuffer_);
  glGenTextures(1, &gpu->texture_);

  auto show = gl_program::build_program(kShowVertexSource, kShowFragmentSource, "The canvas's picture shader");
  if (!show) return show.error();
  gpu->show_program_ = *show;
  // Sixteen bytes match the std140 block of the picture shader: two ivec2 of 8 bytes each.
  const std::array<std::uint8_t, 16> origin{};
  gpu->show_uniform_buffer_ = gl_program::make_uniform_buffer(origin);
  glGenVertexArrays(1, &gpu->show_vertex_array_);
  glGenFramebuffers(1, &gpu->picture_framebuffer_);
  glGenTextures(1, &gpu->picture_texture_);
  return gpu;
}

GpuResources::~GpuResources() {
  drop_chunks();
  if (texture_) glDeleteTextures(1, &texture_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (uniform_buffer_) glDeleteBuffers(1, &uniform_buffer_);
  if (program_) glDeleteProgram(program_);
  if (picture_texture_) glDeleteTextures(1, &picture_texture_);
  if (picture_framebuffer_) glDeleteFramebuffers(1, &picture_framebuffer_);
  if (show_vertex_array_) glDeleteVertexArrays(1, &show_vertex_array_);
  if (show_uniform_buffer_) glDeleteBuffers(1, &show_uniform_buffer_);
  if (show_program_) glDeleteProgram(show_program_);
}

void GpuResources::delete_chunks(const std::vector<Chunk>& chunks) {
  for (const Chunk& c : chunks) {
    glDeleteVertexArrays(1, &c.vertex_array);
    glDeleteBuffers(1, &c.vertex_buffer);
    glDeleteBuffers(1, &c.index_buffer);
  }
}

// Deletes through parts_ alone. chunks_ repeats the same GL names, so deleting through it as well
// would free names that GL may already have handed out again.
void GpuResources::drop_chunks() {
  for (const UploadedPart& part : parts_) delete_chunks(part.chunks);
  parts_.clear();
  chunks_.clear();
}

// The part is stored with a null mesh, which the scene overload leaves out of its lookup. These
// chunks are therefore never reused and are deleted by the next update of either kind.
void GpuResources::update_buffers(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices) {
  drop_chunks();
  ++uploads_;
  parts_.push_back({nullptr, make_chunks(vertices, indices), indices.size()});
  chunks_ = parts_.back().chunks;
}

// Matches parts by address, reuses the buffers of those found, uploads the others and deletes what
// is left over. Going from [red, green] to [blue, red] uploads blue, moves red's chunks to second
// place and deletes green's.
bool GpuResources::update_buffers(const canvas_draw::SceneMesh& scene) {
  ++uploads_;
  bool whole = true;
  std::unordered_map<const TessellatedMesh*, std::size_t> before;
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    if (parts_[k].mesh) before.emplace(parts_[k].mesh.get(), k);
  }
  std::vector<bool> kept(parts_.size(), false);
  std::vector<UploadedPart> now;
  now.reserve(scene.parts.size());
  chunks_.clear();
  for (const auto& part : scene.parts) {
    const auto found = before.find(part.get());
    // Held buffers can be claimed once per call. If a scene lists the same part twice, the second
    // entry goes on to the branches below and gets buffers of its own.
    if (found != before.end() && !kept[found->second]) {
      kept[found->second] = true;
      now.push_back(std::move(parts_[found->second]));
    } else if (part->empty()) {
      // There is nothing to upload, but an entry without chunks is still added, so that positions
      // in parts_ stay equal to positions in the scene, which chunk_position counts on.
      whole = false;
      now.push_back({part, {}, 0});
    } else {
      now.push_back({part, make_chunks(part->vertices, part->indices), part->indices.size()});
    }
    chunks_.insert(chunks_.end(), now.back().chunks.begin(), now.back().chunks.end());
  }
  // Runs before parts_ is replaced, as the old list is the only record of the buffers to delete.
  // Claimed entries were moved into the new list and must be skipped.
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    if (!kept[k]) delete_chunks(parts_[k].chunks);
  }
  parts_ = std::move(now);
  return whole;
}

std::vector<GpuResources::Chunk> GpuResources::make_chunks(std::span<const ShapeVertex> vertices,
                                                           std::span<const std::uint32_t> indices) {
  std::vector<Chunk> made;
  auto pieces = canvas_draw::upload_chunks(vertices, indices, limits_);
  if (const auto notice = canvas_draw::split_notice(pieces.limit_chunk_count, limits_)) {
    std::fputs(notice->c_str(), stderr);
  }

  // An upload may happen while other code has its own vertex array bound, so both bindings are put
  // back at the end. The element buffer needs no saving of its own, because that binding belongs
  // to the vertex array.
  GLint previous_vertex_array = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_vertex_array);
  GLint previous_array_buffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_array_buffer);
  for (canvas_draw::UploadChunk& piece : pieces.chunks) {
    Chunk c;
    c.index_count = static_cast<std::uint32_t>(piece.indices.size());
    glGenVertexArrays(1, &c.vertex_array);
    glGenBuffers(1, &c.vertex_buffer);
    glGenBuffers(1, &c.index_buffer);
    glBindVertexArray(c.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, c.vertex_buffer);
    // A piece carries its vertices in one of two layouts, and a non-empty packed list selects the
    // smaller one. That choice must agree between the byte count, the data pointer and the
    // attribute setup below.
    const bool packed = !piece.packed.empty();
    const std::size_t vertex_bytes =
        packed ? piece.packed.size() * sizeof(canvas_draw::PackedVertex) : piece.full.size() * sizeof(ShapeVertex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_bytes),
                 packed ? static_cast<const void*>(piece.packed.data()) : piece.full.data(), GL_STATIC_DRAW);
    // Bound while the chunk's vertex array is bound, so the array remembers it. The attribute
    // pointers likewise capture the current GL_ARRAY_BUFFER, which is why drawing later needs only
    // the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.index_buffer);
    const std::size_t index_bytes = piece.indices.size() * sizeof(std::uint16_t);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_bytes), piece.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    if (packed) {
      using canvas_draw::PackedVertex;
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PackedVertex),
                            reinterpret_cast<const void*>(offsetof(PackedVertex, position)));
      // GL_TRUE normalises the bytes, so the shader sees the same 0 to 1 range as with floats: 255
      // arrives as 1.0 and 51 as 0.2.
      glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PackedVertex),
                            reinterpret_cast<const void*>(offsetof(PackedVertex, color)));
    } else {
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex),
                            reinterpret_cast<const void*>(offsetof(ShapeVertex, position)));
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex),
                            reinterpret_cast<const void*>(offsetof(ShapeVertex, color)));
    }
    made.push_back(c);
    vertices_uploaded_ += piece.vertex_count();
    bytes_uploaded_ += vertex_bytes + index_bytes;
    // glBufferData has copied the data, so the piece's memory is released now rather than held
    // until every chunk is uploaded.
    piece = canvas_draw::UploadChunk{};
  }
  glBindVertexArray(static_cast<GLuint>(previous_vertex_array));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous_array_buffer));
  return made;
}

// Only the serial is compared, never the mesh, so a changed mesh needs a new serial to reach the
// GPU. The stored serial starts out empty, so the first call uploads even for serial 0.
bool GpuResources::prepare(const TessellatedMesh& mesh, std::uint64_t serial) {
  if (uploaded_serial_ == serial) return false;
  update_buffers(mesh.vertices, mesh.indices);
  uploaded_serial_ = serial;
  return true;
}

std::uint32_t GpuResources::render(const CanvasUniforms& uniforms, Rgba background) {
  // Rounds to the nearest pixel and keeps at least one, so a collapsed canvas still has a valid
  // target: 255.5 gives 256 and 0.3 gives 1.
  const int width = std::max(1, static_cast<int>(std::lround(uniforms.viewport_width)));
  const int height = std::max(1, static_cast<int>(std::lround(uniforms.viewport_height)));

  const gl_program::SavedPassState saved = gl_program::SavedPassState::save();
  GLint blend_rgb_src = 0, blend_rgb_dst = 0, blend_alpha_src = 0, blend_alpha_dst = 0;
  GLfloat previous_clear[4] = {};
  // Blend factors, clear colour and culling are read by hand here and put back by hand after
  // saved.restore().
  glGetIntegerv(GL_BLEND_SRC_RGB, &blend_rgb_src);
  glGetIntegerv(GL_BLEND_DST_RGB, &blend_rgb_dst);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_alpha_src);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_alpha_dst);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous_clear);
  const GLboolean cull = glIsEnabled(GL_CULL_FACE);

  if (width != width_ || height != height_) {
    gl_program::size_target(framebuffer_, texture_, width, height);
    width_ = width;
    height_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor box, so a scissor left on by the caller would leave old pixels
  // outside it.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(background[0], background[1], background[2], background[3]);
  glClear(GL_COLOR_BUFFER_BIT);

  const auto bytes = canvas_draw::uniform_bytes(uniforms);
  glBindBuffer(GL_UNIFORM_BUFFER, uniform_buffer_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, bytes.size(), bytes.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  if (std::any_of(chunks_.begin(), chunks_.end(), [](const Chunk& c) { return c.index_count > 0; })) {
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE as its source factor so that cover adds up properly: alpha 0.5 over an
    // opaque background gives 0.5 + 1 × 0.5 = 1. With GL_SRC_ALPHA it would give 0.75 and leave
    // the texture partly see-through.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    draw_with_program();
  }

  saved.restore();
  glClearColor(previous_clear[0], previous_clear[1], previous_clear[2], previous_clear[3]);
  glBlendFuncSeparate(static_cast<GLenum>(blend_rgb_src), static_cast<GLenum>(blend_rgb_dst),
                      static_cast<GLenum>(blend_alpha_src), static_cast<GLenum>(blend_alpha_dst));
  if (cull) glEnable(GL_CULL_FACE);
  return texture_;
}

// Puts the previous uniform buffer binding back, since it can be called in the middle of someone
// else's pass.
void GpuResources::write_uniforms(const std::array<std::uint8_t, 80>& block) {
  GLint previous = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
  glBindBuffer(GL_UNIFORM_BUFFER, uniform_buffer_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, block.size(), block.data());
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
}

std::vector<std::uint32_t> GpuResources::chunk_index_counts() const {
  std::vector<std::uint32_t> out;
  out.reserve(chunks_.size());
  for (const Chunk& c : chunks_) out.push_back(c.index_count);
  return out;
}

void GpuResources::draw_chunks() { draw_chunks_from({}); }

void GpuResources::draw_chunks_from(canvas_draw::ChunkPosition from) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  draw_with_program(from);
  // Leaves no chunk's vertex array bound, so that a later element buffer binding elsewhere cannot
  // change what the last chunk draws.
  glBindVertexArray(0);
}

void GpuResources::draw_with_program(canvas_draw::ChunkPosition from) {
  // The picture program's block is bound to point 0 as well, so this buffer has to be bound again
  // for each draw.
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniform_buffer_);
  glUseProgram(program_);
  for (std::size_t k = from.chunk; k < chunks_.size(); ++k) {
    const Chunk& c = chunks_[k];
    const std::uint32_t first = k == from.chunk ? from.index : 0;
    // Skips empty chunks and a start at the chunk's very end. It also keeps the unsigned
    // subtraction below from wrapping round.
    if (c.index_count <= first) continue;
    glBindVertexArray(c.vertex_array);
    // The offset is in bytes of the index type drawn.
    const auto offset = static_cast<std::uintptr_t>(first) * sizeof(std::uint16_t);
    // Starting at index 6, for instance, means a byte offset of 12 and index_count - 6 indices
    // left to draw.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.index_count - first), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(offset));
  }
}

// Adds up the chunks of the parts before this one. With parts of 1, 2 and 1 chunks, part 2 at
// index 0 is chunk 3, while part 1 at index 3 has no answer because that part is split. An index
// must start a triangle, and the part count with index 0 names the end of the scene.
std::optional<canvas_draw::ChunkPosition> GpuResources::chunk_position(std::size_t part, std::uint32_t index) const {
  if (part > parts_.size() || index % 3 != 0) return std::nullopt;
  std::size_t chunk = 0;
  for (std::size_t k = 0; k < part; ++k) chunk += parts_[k].chunks.size();
  if (index == 0) return canvas_draw::ChunkPosition{static_cast<std::uint32_t>(chunk), 0};
  if (part == parts_.size()) return std::nullopt;
  // Within a part only while its indices lie in one chunk as they are.
  const UploadedPart& p = parts_[part];
  if (p.chunks.size() != 1 || p.chunks[0].index_count != p.indices || index > p.indices) return std::nullopt;
  return canvas_draw::ChunkPosition{static_cast<std::uint32_t>(chunk), index};
}

bool GpuResources::draw_picture(const canvas_draw::PixelRect& pixels) {
  if (pixels.x < 0 || pixels.y < 0 || pixels.width <= 0 || pixels.height <= 0 || show_program_ == 0) return false;
  // The picture reaches from the framebuffer's corner to the rectangle's far edge, so a fragment
  // has the same coordinates in both. A rectangle at x 100 and 200 wide needs a picture 300 wide.
  const int width = pixels.x + pixels.width;
  const int height = pixels.y + pixels.height;
  const gl_program::SavedPassState saved = gl_program::SavedPassState::save();
  if (width != picture_width_ || height != picture_height_) {
    gl_program::size_target(picture_framebuffer_, picture_texture_, width, height, gl_program::Filter::nearest);
    // The outcome is kept along with the size, so a size that failed is not tried again until the
    // size changes.
    picture_complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    picture_width_ = width;
    picture_height_ = height;
  }
  bool drawn = false;
  if (picture_complete_) {
    glBindFramebuffer(GL_FRAMEBUFFER, picture_framebuffer_);
    glViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    // The viewport does not limit glClear; the scissor box keeps the clear within the rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(pixels.x, pixels.y, pixels.width, pixels.height);
    // Starting from transparent black makes the blending leave colours multiplied by alpha: red at
    // 0.5 is stored as (0.5, 0, 0, 0.5).
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_chunks();
    ++pictures_drawn_;
    drawn = true;
  }

  saved.restore();
  return drawn;
}

// Does not clear, so the chunks before `from` must already be in the picture. The rectangle's far
// edges have to equal the picture's size, and before any picture was made picture_complete_ is
// false and the call is refused.
bool GpuResources::draw_over_picture(const canvas_draw::PixelRect& pixels, canvas_draw::ChunkPosition from) {
  if (!picture_complete_ || pixels.x < 0 || pixels.y < 0 || pixels.width <= 0 || pixels.height <= 0 ||
      pixels.x + pixels.width != picture_width_ || pixels.y + pixels.height != picture_height_) {
    return false;
  }
  // The end of the scene (chunk count, index 0) is accepted: nothing is drawn, yet the call
  // succeeds and is counted.
  if (from.chunk > chunks_.size() || (from.chunk == chunks_.size() && from.index != 0) ||
      (from.chunk < chunks_.size() && from.index > chunks_[from.chunk].index_count)) {
    return false;
  }
  const gl_program::SavedPassState saved = gl_program::SavedPassState::save();
  glBindFramebuffer(GL_FRAMEBUFFER, picture_framebuffer_);
  glViewport(pixels.x, pixels.y, pixels.width, pixels.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(pixels.x, pixels.y, pixels.width, pixels.height);
  draw_chunks_from(from);
  ++pictures_drawn_over_;
  saved.restore();
  return true;
}

void GpuResources::show_picture() {
  // The picture holds the pass's own pixels where it was drawn.
  const std::array<GLint, 4> origin{0, 0, 0, 0};
  glBindBuffer(GL_UNIFORM_BUFFER, show_uniform_buffer_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof origin, origin.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, show_uniform_buffer_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // The picture's colours are already multiplied by alpha, hence GL_ONE. Half-covered red (0.5, 0,
  // 0, 0.5) over white gives red 0.5 + 0.5 = 1; multiplying by alpha again would give 0.75, a dark
  // tint.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(show_program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture_texture_);
  // A core context refuses to draw without a vertex array, even though this shader reads no
  // attributes.
  glBindVertexArray(show_vertex_array_);
  // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3) in clip space, one triangle that
  // covers the whole viewport without a diagonal seam.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

std::optional<std::vector<std::uint8_t>> GpuResources::read_pixels() const {
  // The size stays 0 until the first render, so before that there is no texture storage to read.
  if (width_ == 0 || height_ == 0) return std::nullopt;
  return gl_program::read_target(framebuffer_, width_, height_);
}

}  // namespace app::canvas_gfx
