/*
 * Draws shaded triangle meshes, keeping their vertex data on the GPU between frames under the mesh
 * id. Each draw call first frees buffers whose id is absent from the list, then uploads the new
 * ones, and only then draws, so the drawing loop can count on finding its mesh. All models share
 * one program and one uniform buffer, which is rewritten before each model.
 */
#include "app/gfx/models_gpu.hpp"

#include "app/gfx/gl_program.hpp"
#include "app/gfx/view_shader.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <set>
#include <span>
#include <string>

namespace app::gfx::models {
namespace {

// m0 to m2 are the rows that take a position to world space, and n0 to n2 those for normals. tint
// holds the low and high ends of the height range in x and y, and the strength of the darkening in
// z.
constexpr const char* kUniformMembers = R"(  vec4 m0;
  vec4 m1;
  vec4 m2;
  vec4 n0;
  vec4 n1;
  vec4 n2;
  vec4 color;
  vec4 tint;
};
)";

// The lower bound of 1e-6 avoids dividing by zero when the height range is empty.
constexpr const char* kVertexMain = R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 v_normal;
out float v_height;
void main() {
  vec4 p = vec4(position, 1.0);
  vec3 world = vec3(dot(m0, p), dot(m1, p), dot(m2, p));
  vec3 px = view_pixels(world);
  gl_Position = view_clip(px.xy, px.z);
  vec3 n = vec3(dot(n0.xyz, normal), dot(n1.xyz, normal), dot(n2.xyz, normal));
  v_normal = view_rotate(orbit_quat, n);
  v_height = (world.z - tint.x) / max(tint.y - tint.x, 1e-6);
}
)";

// Interpolation shortens normals, so they are normalised again, and those facing away are flipped
// so that both sides of a face are lit. Low parts are darkened: with tint.z 0.4 and v_height 0.25,
// shade is 1 - 0.4 * 0.75 = 0.7.
constexpr const char* kFragmentMain = R"(in vec3 v_normal;
in float v_height;
out vec4 out_color;
void main() {
  vec3 n = normalize(v_normal);
  if (n.z < 0.0) n = -n;
  vec3 key = normalize(vec3(-0.45, 0.55, 0.70));
  vec3 fill = normalize(vec3(0.6, -0.2, 0.75));
  float diffuse = max(dot(n, key), 0.0) * 0.75 + max(dot(n, fill), 0.0) * 0.2;
  vec3 half_vec = normalize(key + vec3(0.0, 0.0, 1.0));
  float specular = pow(max(dot(n, half_vec), 0.0), 40.0) * 0.12;
  float shade = 1.0 - tint.z * (1.0 - clamp(v_height, 0.0, 1.0));
  vec3 rgb = (color.rgb * (0.28 + diffuse) + specular) * shade;
  out_color = vec4(rgb * color.a, color.a);
}
)";

// Both stages declare the same uniform block; only the vertex stage needs the
// view functions.
const std::string& vertex_source() {
  static const std::string source = std::string(view_shader::view_uniforms_head) + kUniformMembers +
                                    view_shader::view_functions + kVertexMain;
  return source;
}

const std::string& fragment_source() {
  static const std::string source = std::string(view_shader::view_uniforms_head) + kUniformMembers + kFragmentMain;
  return source;
}

}  // namespace

const char* models_vertex_source() { return vertex_source().c_str(); }
const char* models_fragment_source() { return fragment_source().c_str(); }

core_types::Result<std::unique_ptr<ModelsGpu>> ModelsGpu::create() {
  auto program = gl_program::build_program(vertex_source().c_str(), fragment_source().c_str(), "The 3D model shader");
  if (!program) return program.error();
  std::unique_ptr<ModelsGpu> gpu(new ModelsGpu());
  gpu->program_ = *program;
  sim3d::ModelUniforms zero{};
  gpu->uniform_buffer_ = gl_program::make_uniform_buffer(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&zero), sizeof zero));
  return gpu;
}

void ModelsGpu::release(MeshGpu& m) {
  glDeleteBuffers(1, &m.buffer);
  glDeleteVertexArrays(1, &m.vertex_array);
}

ModelsGpu::~ModelsGpu() {
  for (auto& [id, m] : meshes_) release(m);
  glDeleteBuffers(1, &uniform_buffer_);
  glDeleteProgram(program_);
}

void ModelsGpu::draw(const std::vector<ModelDrawCall>& calls) {
  std::set<std::uint64_t> wanted;
  for (const auto& c : calls) {
    // The id alone identifies a mesh, so changed vertices need a new id to be uploaded.
    if (c.mesh) wanted.insert(c.mesh->id);
  }
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (wanted.count(it->first) == 0) {
      release(it->second);
      // erase returns the next iterator, as the erased one is no longer valid.
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& c : calls) {
    // Entries added earlier in this loop count too, so a mesh placed several times is uploaded
    // once.
    if (!c.mesh || meshes_.count(c.mesh->id) != 0) continue;
    MeshGpu m;
    glGenVertexArrays(1, &m.vertex_array);
    glGenBuffers(1, &m.buffer);
    glBindVertexArray(m.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, m.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.mesh->vertices.size() * sizeof(sim3d::DisplayVertex)),
                 c.mesh->vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Position sits at offset 0 and the normal at 12, which DisplayVertex must match.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(sim3d::DisplayVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(sim3d::DisplayVertex), reinterpret_cast<void*>(12));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m.count = static_cast<std::int32_t>(c.mesh->vertices.size());
    meshes_[c.mesh->id] = m;
  }

  glUseProgram(program_);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  for (const auto& c : calls) {
    if (!c.mesh) continue;
    const auto& m = meshes_.at(c.mesh->id);
    glBindBuffer(GL_UNIFORM_BUFFER, uniform_buffer_);
    // OpenGL carries out commands in order, so each draw sees the values written just before it,
    // even though the buffer is shared.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof c.uniforms, &c.uniforms);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniform_buffer_);
    glBindVertexArray(m.vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, m.count);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  // Only the depth test is switched off again; blending and the less-or-equal depth function stay
  // set.
  glDisable(GL_DEPTH_TEST);
}

}  // namespace app::gfx::models
