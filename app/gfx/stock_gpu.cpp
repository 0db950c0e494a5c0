/*
 * Draws milled stock through OpenGL in two stages. prepare writes the uniforms, asks the planner
 * what changed, brings the grid textures and the off-screen cache up to date and fills the
 * cutter's vertex buffer; paint then copies the cache into the framebuffer bound by the caller and
 * draws the cutter against its depth. paint relies on state_, tool_count_ and the uniforms that
 * prepare left behind, so the two run in that order on the same callback. The shaders are
 * assembled from string pieces at first use, and one renderer is held behind resources() for
 * paint_stock.
 */
#include "app/gfx/stock_gpu.hpp"

// Has to come before the GL headers: glext.h declares the functions beyond the oldest GL versions
// only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/gfx/gl_program.hpp"
#include "app/gfx/view_shader.hpp"
#include "app/model/sim/material_removal/deviation.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace app::gfx::stock {
namespace {

// The height pass's uniform block; the rows of mr::HeightUniforms.
constexpr const char* kHeightBlock = R"(#version 330 core
layout(std140) uniform Uniforms {
  vec4 center;
  vec4 orbit_quat;
  vec4 scale_pcx_pcy_depth_min;
  vec4 depth_max_viewport;
  vec4 stock_min_size;
  vec4 grid_thickness_dark;
  vec4 coarse_info;
  vec4 ball_info;
  vec4 target_info;
};
)";

// One triangle over the viewport; each corner carries its camera-plane x and
// minus its camera-plane y, which interpolate exactly to every pixel.
constexpr const char* kHeightVertexMain = R"(out vec2 v_r;
void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  float half_px = 1.0 / (2.0 * max(depth_max_viewport.w, 1e-6) * max(scale_pcx_pcy_depth_min.x, 1e-6));
  v_r = vec2(scale_pcx_pcy_depth_min.y + corner.x * depth_max_viewport.y * half_px,
             scale_pcx_pcy_depth_min.z - corner.y * depth_max_viewport.z * half_px);
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Joined between the uniform block and the march source, so the march can refer to these samplers
// and constants. The sampler names have to agree with kTextureNames: a name the program lacks gets
// location -1, glUniform1i ignores it, and the sampler stays on unit 0.
constexpr const char* kHeightFragmentHead = R"(uniform sampler2D height_tex;
uniform sampler2D mask_tex;
uniform sampler2D coarse_tex;
uniform sampler2D step_edge_tex;
uniform sampler2D step_z_tex;
uniform sampler2D ball_edge_tex;
uniform sampler2D ball_z_tex;
uniform sampler2D target_low_tex;
uniform sampler2D target_high_tex;
const float NO_TARGET = 1.0e9;
const float FIRST_STRENGTH = 0.35;
)";

// Turns the shader text wrapped in it into a string literal. Taking variable arguments lets the
// commas of the shader code through. Stringizing folds line breaks into spaces and drops comments,
// so the text arrives as one long line and cannot hold # directives.
#define STOCK_MARCH_SOURCE(...) #__VA_ARGS__
constexpr const char* kMarchSource =
#include "app/gfx/stock_march_source.inl"
    ;
#undef STOCK_MARCH_SOURCE

// Shaded and shade_pixel come from the march source, which therefore has to be joined ahead of
// this piece. The two output locations match the cache's two colour attachments: the shaded
// colour, and the depth in the red channel of a float texture.
constexpr const char* kHeightFragmentMain = R"(
in vec2 v_r;
layout(location = 0) out vec4 out_colour;
layout(location = 1) out vec4 out_depth;
void main() {
  Shaded s = shade_pixel(v_r.x, v_r.y);
  out_colour = s.colour;
  out_depth = vec4(s.depth, 0.0, 0.0, 0.0);
}
)";

// The index is the texture unit: create points sampler i at unit i, and prepare binds
// grid_textures_[i] there.
constexpr const char* kTextureNames[9] = {"height_tex",    "mask_tex",      "coarse_tex",
                                          "step_edge_tex", "step_z_tex",    "ball_edge_tex",
                                          "ball_z_tex",    "target_low_tex", "target_high_tex"};
// Indices into grid_textures_, in the order of kTextureNames. Reordering one without the other
// would feed a sampler the wrong grid; kCoarse, for example, is 2 and so reaches coarse_tex.
enum GridTexture { kHeight, kMask, kCoarse, kStepEdge, kStepZ, kBallEdge, kBallZ, kTargetLow, kTargetHigh };

// The cache copied 1:1 into the pane: both have the pane's pixel size and
// bottom-left origins, so the texel is the fragment's offset from the pane's
// corner. Pixels the ray missed (depth 2) are left alone.
constexpr const char* kCompositeVertex = R"(#version 330 core
layout(std140) uniform Uniforms {
  vec4 origin_px;
};
void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// gl_FragCoord lies on pixel centres, so the conversion to integers drops the half: with the
// pane's corner at x 100, the fragment at 100.5 reads texel 0. The limit of 1.5 lies halfway
// between the farthest real depth, 1, and the 2 that marks a miss. Writing gl_FragDepth is what
// lets the cutter be hidden by the stock later.
constexpr const char* kCompositeFragment = R"(#version 330 core
layout(std140) uniform Uniforms {
  vec4 origin_px;
};
uniform sampler2D cache_colour;
uniform sampler2D cache_depth;
out vec4 out_colour;
void main() {
  ivec2 size = textureSize(cache_depth, 0);
  ivec2 at = clamp(ivec2(gl_FragCoord.xy - origin_px.xy), ivec2(0), size - ivec2(1));
  float depth = texelFetch(cache_depth, at, 0).x;
  if (depth > 1.5) discard;
  gl_FragDepth = depth;
  out_colour = texelFetch(cache_colour, at, 0);
}
)";

// The attribute locations 0 and 1 are the ones create sets up for ToolVertex. view_pixels and
// view_clip have to come from view_shader::view_functions, which tool_vertex joins in front.
constexpr const char* kToolVertexMain = R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
out vec4 v_colour;
void main() {
  vec3 px = view_pixels(position);
  gl_Position = view_clip(px.xy, px.z);
  v_colour = colour;
}
)";

constexpr const char* kToolFragmentMain = R"(in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = v_colour; }
)";

// Built at the first call and kept until the program ends, so the pointer height_vertex_source
// hands out stays valid. Both height stages start with the same block, as linking requires of a
// uniform block they share.
const std::string& height_vertex() {
  static const std::string s = std::string(kHeightBlock) + kHeightVertexMain;
  return s;
}
const std::string& height_fragment() {
  static const std::string s = std::string(kHeightBlock) + kHeightFragmentHead + kMarchSource + kHeightFragmentMain;
  return s;
}
// The added "};" closes the uniform block that view_uniforms_head leaves open, so further members
// could be put in between.
const std::string& tool_vertex() {
  static const std::string s =
      std::string(view_shader::view_uniforms_head) + "};\n" + view_shader::view_functions + kToolVertexMain;
  return s;
}
const std::string& tool_fragment() {
  static const std::string s = std::string(view_shader::view_uniforms_head) + "};\n" + kToolFragmentMain;
  return s;
}

// A view of the object's own bytes, without a copy. It is valid only while the object lives, so a
// caller should pass a named variable rather than keep the span of a temporary.
template <class T>
std::span<const std::uint8_t> bytes_of(const T& value) {
  return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

// Overwrites the start of an existing buffer. The size may not exceed what the buffer was made
// with, or GL reports an error and changes nothing. Only the general binding is set to 0
// afterwards; the indexed binding points used for drawing are set by the callers.
void write_uniforms(std::uint32_t buffer, const void* data, std::size_t size) {
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(size), data);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Allocates storage with undefined contents, so an upload has to follow before the values mean
// anything. Sizes below 1 become 1, which keeps an empty grid's texture usable. The filter matters
// even for plain texel reads: the default one expects mipmaps, and without them the texture would
// count as incomplete. The texture is left bound to the active unit.
void size_r32(std::uint32_t texture, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, std::max(width, 1), std::max(height, 1), 0, GL_RED, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The whole texture from a list of at least width x height values; a
// shorter list leaves the texture as it was.
void upload_r32(std::uint32_t texture, const std::vector<float>* list, std::uint64_t width, std::uint64_t height) {
  if (!list || width == 0 || height == 0 || list->size() < width * height) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Floats are 4 bytes, so at this alignment rows follow one another without padding. Left at 8 by
  // someone else, a row of 3 floats (12 bytes) would be read as if it took 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RED,
                  GL_FLOAT, list->data());
}

// The rectangle (x, y, width, height) of a list whose rows are `row_length`
// long; nothing when it is empty or does not lie inside the list.
void upload_r32_rect(std::uint32_t texture, const std::vector<float>* list,
                     std::uint64_t row_length, const mr::GridSnapshot::Partial& r) {
  if (!list || r.width == 0 || r.height == 0 || r.x + r.width > row_length) return;
  // Compares whole rows instead of multiplying: 1200 values in rows of 40 make 30 rows, so y 28
  // with height 3 ends at 31 and is refused.
  if (r.y + r.height > list->size() / std::max<std::uint64_t>(row_length, 1)) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Lets GL pick the rectangle out of the full list without a packed copy. With rows of 40, x 5
  // and y 2, reading starts at value 2 * 40 + 5 = 85 and moves on 40 values per row.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(row_length));
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(r.x));
  glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(r.y));
  glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
                  static_cast<GLsizei>(r.height), GL_RED, GL_FLOAT, list->data());
  // These settings belong to the context, not the texture; left in place they would shift the
  // source of the next upload, upload_r32's included.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

struct ToolVertex {
  float position[3];
  float colour[4];
};
// Three and four floats without padding. The stride and the colour offset of 12 given to GL in
// create depend on this layout.
static_assert(sizeof(ToolVertex) == 28);

}  // namespace

const char* height_vertex_source() { return height_vertex().c_str(); }
const char* height_fragment_source() { return height_fragment().c_str(); }

// Builds the three programs first, since these steps can fail; until the StockGpu exists nothing
// owns them, so each failure deletes the ones already built. The current program and the 2D
// texture binding are put back, while the vertex array and array buffer bindings end at 0.
core_types::Result<std::unique_ptr<StockGpu>> StockGpu::create() {
  auto height = gl_program::build_program(height_vertex().c_str(), height_fragment().c_str(), "The stock shader");
  if (!height) return height.error();
  auto composite = gl_program::build_program(kCompositeVertex, kCompositeFragment, "The stock composite shader");
  if (!composite) {
    glDeleteProgram(*height);
    return composite.error();
  }
  auto tool = gl_program::build_program(tool_vertex().c_str(), tool_fragment().c_str(), "The cutter shader");
  if (!tool) {
    glDeleteProgram(*height);
    glDeleteProgram(*composite);
    return tool.error();
  }
  // From here the destructor owns the programs. The constructor is private, so std::make_unique
  // could not call it.
  std::unique_ptr<StockGpu> gpu(new StockGpu());
  gpu->height_program_ = *height;
  gpu->composite_program_ = *composite;
  gpu->tool_program_ = *tool;

  // glUniform1i writes to the program in use, hence the switch and the return to the previous one.
  // Sampler units are stored in the program, so setting them once is enough.
  GLint previous_program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous_program);
  glUseProgram(gpu->height_program_);
  for (int i = 0; i < 9; ++i) glUniform1i(glGetUniformLocation(gpu->height_program_, kTextureNames[i]), i);
  glUseProgram(gpu->composite_program_);
  glUniform1i(glGetUniformLocation(gpu->composite_program_, "cache_colour"), 0);
  glUniform1i(glGetUniformLocation(gpu->composite_program_, "cache_depth"), 1);
  glUseProgram(static_cast<GLuint>(previous_program));

  // The zeroed values give each buffer its size; write_uniforms later replaces the same number of
  // bytes.
  const mr::HeightUniforms zero_height{};
  gpu->height_uniforms_ = gl_program::make_uniform_buffer(bytes_of(zero_height));
  const sim3d::ViewUniforms zero_view{};
  gpu->tool_uniforms_ = gl_program::make_uniform_buffer(bytes_of(zero_view));
  const std::array<float, 4> zero_origin{};
  gpu->composite_uniforms_ = gl_program::make_uniform_buffer(bytes_of(zero_origin));

  // The full-screen triangles take their corners from gl_VertexID and read no attributes, but a
  // core profile still refuses to draw without a bound vertex array.
  glGenVertexArrays(1, &gpu->empty_vertex_array_);
  glGenVertexArrays(1, &gpu->tool_vertex_array_);
  glGenBuffers(1, &gpu->tool_buffer_);
  glBindVertexArray(gpu->tool_vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->tool_buffer_);
  // Room for 64 vertices, 64 * 28 = 1792 bytes. The vertex array remembers the buffer's name, so
  // prepare can enlarge the storage under that name without setting the attributes again.
  gpu->tool_capacity_ = 64;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu->tool_capacity_ * sizeof(ToolVertex)), nullptr,
               GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ToolVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ToolVertex), reinterpret_cast<void*>(12));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  GLint previous_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
  glGenTextures(9, gpu->grid_textures_);
  // One texel each, so the textures and the cache framebuffer are complete before the first plan
  // gives them real sizes.
  gpu->make_grid_textures(1, 1, 1, 1);
  glGenTextures(1, &gpu->cache_colour_);
  glGenTextures(1, &gpu->cache_depth_);
  glGenFramebuffers(1, &gpu->cache_framebuffer_);
  gpu->make_cache(1, 1);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
  gpu->state_ = mr::StockGpuState{};
  return gpu;
}

StockGpu::~StockGpu() {
  glDeleteFramebuffers(1, &cache_framebuffer_);
  glDeleteTextures(1, &cache_colour_);
  glDeleteTextures(1, &cache_depth_);
  glDeleteTextures(9, grid_textures_);
  glDeleteBuffers(1, &tool_buffer_);
  glDeleteVertexArrays(1, &tool_vertex_array_);
  glDeleteVertexArrays(1, &empty_vertex_array_);
  glDeleteBuffers(1, &composite_uniforms_);
  glDeleteBuffers(1, &tool_uniforms_);
  glDeleteBuffers(1, &height_uniforms_);
  glDeleteProgram(tool_program_);
  glDeleteProgram(composite_program_);
  glDeleteProgram(height_program_);
}

// Asks the linked program instead of taking sizeof, so a difference between the shader's block and
// mr::HeightUniforms shows up.
int StockGpu::height_block_size() const {
  const GLuint block = glGetUniformBlockIndex(height_program_, "Uniforms");
  GLint size = 0;
  glGetActiveUniformBlockiv(height_program_, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
  return size;
}

// Reallocates all nine and so discards their contents. Eight hold one value per grid cell; the
// coarse one has its own, separate size.
void StockGpu::make_grid_textures(int cols, int rows, int coarse_cols, int coarse_rows) {
  for (int i = 0; i < 9; ++i) {
    if (i == kCoarse) {
      size_r32(grid_textures_[i], coarse_cols, coarse_rows);
    } else {
      size_r32(grid_textures_[i], cols, rows);
    }
  }
}

// Reallocates both cache textures at one size, which discards the picture, and attaches them
// again. The framebuffer binding is put back because the caller's target may be bound; the depth
// texture stays bound to the active unit.
void StockGpu::make_cache(int width, int height) {
  glBindTexture(GL_TEXTURE_2D, cache_colour_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(width, 1), std::max(height, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  size_r32(cache_depth_, width, height);
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, cache_framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cache_colour_, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, cache_depth_, 0);
  // A new framebuffer writes only to attachment 0; without this list the shader's depth output
  // would be lost. The setting is kept in the framebuffer object.
  const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, buffers);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

mr::StockFramePlan StockGpu::prepare(const mr::MaterialRemovalStockCallback& call, int screen_width,
                                     int screen_height) {
  const sim3d::PixelRect px = mr::callback_viewport(call, screen_width, screen_height);
  // Taken before any GL call that changes state. The active unit is kept separately, and unit 0 is
  // selected so that the binds during the uploads land there.
  const gl_program::SavedPassState saved = gl_program::SavedPassState::save();
  GLint previous_active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &previous_active);
  glActiveTexture(GL_TEXTURE0);

  const sim3d::ViewUniforms view =
      sim3d::view_uniforms(call.projection, call.depth_min, call.depth_max, px, call.pixels_per_point);
  write_uniforms(tool_uniforms_, &view, sizeof view);
  const mr::HeightUniforms uniforms = mr::callback_uniforms(call, px);
  write_uniforms(height_uniforms_, &uniforms, sizeof uniforms);

  const mr::GridSnapshot& g = call.grid;
  const std::optional<mr::TargetRef> target = mr::callback_target(call);
  // The uniforms are worked out first because the plan depends on them. No method here writes
  // state_ after create, so the cache size and validity read further down are the planner's doing.
  const mr::StockFramePlan plan = mr::plan_stock_frame(state_, g, target, uniforms, px.width, px.height);

  // Comes before the uploads, because glTexSubImage2D only fills storage that already has the
  // right size.
  if (plan.recreate_grid_textures) {
    make_grid_textures(static_cast<int>(g.cols), static_cast<int>(g.rows),
                       static_cast<int>(std::max<std::uint64_t>(g.coarse_cols, 1)),
                       static_cast<int>(std::max<std::uint64_t>(g.coarse_rows, 1)));
  }
  if (plan.upload_target && call.target) {
    upload_r32(grid_textures_[kTargetLow], &call.target->lo, g.cols, g.rows);
    upload_r32(grid_textures_[kTargetHigh], &call.target->hi, g.cols, g.rows);
  }
  // Paired by index with list_textures below: g.edge, for example, goes to kMask. The coarse list
  // is missing because its size differs, and it is handled separately.
  const std::shared_ptr<const std::vector<float>>* lists[6] = {&g.heights,   &g.edge,      &g.step_edge,
                                                                &g.step_z,    &g.ball_edge, &g.ball_z};
  const GridTexture list_textures[6] = {kHeight, kMask, kStepEdge, kStepZ, kBallEdge, kBallZ};
  if (plan.upload == mr::GridUpload::full) {
    for (int i = 0; i < 6; ++i) upload_r32(grid_textures_[list_textures[i]], lists[i]->get(), g.cols, g.rows);
    upload_r32(grid_textures_[kCoarse], g.coarse.get(), g.coarse_cols, g.coarse_rows);
  } else if (plan.upload == mr::GridUpload::partial) {
    for (int i = 0; i < 6; ++i) upload_r32_rect(grid_textures_[list_textures[i]], lists[i]->get(), g.cols, plan.cells);
    if (plan.coarse) {
      // The box's far edges are exclusive: x0 2 and x1 5 give a width of 3, columns 2 to 4.
      const mr::CellBox& c = *plan.coarse;
      upload_r32_rect(grid_textures_[kCoarse], g.coarse.get(), g.coarse_cols, {c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0});
    }
  }
  if (plan.recreate_cache) make_cache(px.width, px.height);

  // With nothing to redraw, the cache keeps its last picture and paint simply copies it again.
  if (plan.redraw != mr::StockRedraw::none) {
    glBindFramebuffer(GL_FRAMEBUFFER, cache_framebuffer_);
    // Covers the whole cache for a scissored redraw too. The triangle's interpolated coordinates
    // depend on the viewport, so shrinking it would shift the picture; the scissor only limits
    // which pixels are written.
    glViewport(0, 0, state_.cache_width, state_.cache_height);
    // Blending would also apply to the depth attachment, where the shader's alpha of 0 would wipe
    // out the value.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (plan.redraw == mr::StockRedraw::full) {
      // Clears obey the scissor, so it goes off first. Depth is cleared to 2, the value the
      // composite treats as no stock.
      glDisable(GL_SCISSOR_TEST);
      const float clear_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      const float clear_depth[4] = {2.0f, 0.0f, 0.0f, 0.0f};
      glClearBufferfv(GL_COLOR, 0, clear_colour);
      glClearBufferfv(GL_COLOR, 1, clear_depth);
    } else {
      // The plan counts rows from the top; GL from the bottom.
      glEnable(GL_SCISSOR_TEST);
      // With a cache 64 high, a rectangle at y 10 of height 20 starts at 64 - 30 = 34 from the
      // bottom.
      glScissor(plan.scissor.x, state_.cache_height - (plan.scissor.y + plan.scissor.height), plan.scissor.width,
                plan.scissor.height);
    }
    glUseProgram(height_program_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, height_uniforms_);
    for (int i = 0; i < 9; ++i) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, grid_textures_[i]);
    }
    glBindVertexArray(empty_vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Counting down leaves unit 0 active at the end.
    for (int i = 8; i >= 0; --i) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }

  // The cutter, repacked as position then colour.
  tool_count_ = call.cutter ? call.cutter->size() : 0;
  if (tool_count_ > 0) {
    std::vector<ToolVertex> packed(tool_count_);
    for (std::size_t i = 0; i < tool_count_; ++i) {
      const mr::CutterVertex& v = (*call.cutter)[i];
      packed[i] = {{v.position[0], v.position[1], v.position[2]}, {v.color[0], v.color[1], v.color[2], v.color[3]}};
    }
    glBindBuffer(GL_ARRAY_BUFFER, tool_buffer_);
    if (tool_count_ > tool_capacity_) {
      // The smallest power of two that holds the cutter: 100 vertices give 128. New storage drops
      // the old contents, which does no harm as the whole cutter is written next. The capacity
      // does not shrink again.
      std::size_t grown = 1;
      while (grown < tool_count_) grown *= 2;
      tool_capacity_ = grown;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(tool_capacity_ * sizeof(ToolVertex)), nullptr,
                   GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(tool_count_ * sizeof(ToolVertex)), packed.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  glActiveTexture(static_cast<GLenum>(previous_active));
  saved.restore();
  return plan;
}

// Draws with what prepare left and, unlike prepare, does not put the GL state back: it ends with
// no program or vertex array bound and the depth test off.
void StockGpu::paint(const mr::MaterialRemovalStockCallback& call, int screen_width, int screen_height) {
  const sim3d::PixelRect px = mr::callback_viewport(call, screen_width, screen_height);
  if (px.width <= 0 || px.height <= 0) return;
  // The pane's y counts from the top, GL's from the bottom: on a screen 600 high, y 100 and height
  // 200 give 300.
  const int gl_y = screen_height - (px.y + px.height);
  glViewport(px.x, gl_y, px.width, px.height);
  // glClear ignores the viewport but obeys the scissor, so this keeps the depth clear below inside
  // the pane.
  glEnable(GL_SCISSOR_TEST);
  glScissor(px.x, gl_y, px.width, px.height);
  // The pane's depth starts at the far end: only the stock and the cutter
  // meet in it.
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // With less-or-equal, stock at exactly the far depth of 1 still passes against the cleared
  // value.
  glDepthFunc(GL_LEQUAL);

  // Without a grid or a valid cache the copy is skipped, but the cutter below is still drawn.
  if (call.grid.cols != 0 && call.grid.rows != 0 && state_.cache_valid) {
    const std::array<float, 4> origin{static_cast<float>(px.x), static_cast<float>(gl_y), 0.0f, 0.0f};
    const GLuint origin_buffer = composite_uniforms_;
    write_uniforms(origin_buffer, origin.data(), sizeof origin);
    glDisable(GL_BLEND);
    glUseProgram(composite_program_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, origin_buffer);
    // create assigned unit 0 to the colour and unit 1 to the depth. Unit 0 is selected last, so it
    // is the active one afterwards.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, cache_depth_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_colour_);
    glBindVertexArray(empty_vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  // Fewer than three vertices make no triangle, though prepare has still stored and counted them.
  if (tool_count_ >= 3) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour is mixed by the cutter's alpha, while alpha itself adds up as coverage: 0.5 over an
    // opaque 1 gives 0.5 + 1 * 0.5 = 1, so an opaque target stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glUseProgram(tool_program_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, tool_uniforms_);
    glBindVertexArray(tool_vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tool_count_));
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
}

std::vector<std::uint8_t> StockGpu::read_cache_colour() const {
  return gl_program::read_target(cache_framebuffer_, state_.cache_width, state_.cache_height);
}

std::vector<float> StockGpu::read_cache_depth() const {
  std::vector<float> out(static_cast<std::size_t>(state_.cache_width) * static_cast<std::size_t>(state_.cache_height));
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, cache_framebuffer_);
  glReadBuffer(GL_COLOR_ATTACHMENT1);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, state_.cache_width, state_.cache_height, GL_RED, GL_FLOAT, out.data());
  // The read buffer is part of the framebuffer object, so it is set back to the colour attachment
  // for later reads of the same framebuffer.
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return out;
}

std::unique_ptr<StockGpu>& resources() {
  // Only the pointer to the holder is static. A static unique_ptr would run ~StockGpu at program
  // exit, when the context may already be gone.
  static auto* held = new std::unique_ptr<StockGpu>;
  return *held;
}

// The flag is cleared and the old renderer released before the new one is built, so the two do not
// exist at once. After a failure resources() is empty and paint_stock does nothing.
core_types::Status initialize_material_removal_gfx_resources(ui_memory::UiMemory& memory) {
  memory.set(slots::material_removal_gfx_ready, false);
  resources().reset();
  auto made = StockGpu::create();
  if (!made) return made.error();
  resources() = std::move(*made);
  memory.set(slots::material_removal_gfx_ready, true);
  return {};
}

// prepare draws into the cache and puts the caller's state back, so paint then finds the caller's
// framebuffer bound.
void paint_stock(const mr::MaterialRemovalStockCallback& call, int screen_width, int screen_height) {
  StockGpu* gpu = resources().get();
  if (gpu == nullptr) return;
  gpu->prepare(call, screen_width, screen_height);
  gpu->paint(call, screen_width, screen_height);
}

}  // namespace app::gfx::stock
