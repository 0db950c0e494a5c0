#pragma once
// The camera block and the functions every 3D shader shares. A shader source
// is `view_uniforms_head` + its own block members + "};\n" +
// `view_functions` + its own inputs and main. Depth 0 is near; GL clip depth
// runs -1..1, hence 2z - 1.

namespace app::gfx::view_shader {

inline constexpr const char* view_uniforms_head = R"(#version 330 core
layout(std140) uniform Uniforms {
  vec4 center;
  vec4 orbit_quat;
  vec4 scale_pcx_pcy_depth_min;
  vec4 depth_max_viewport;
)";

inline constexpr const char* view_functions = R"(vec3 view_rotate(vec4 q, vec3 v) {
  vec3 u = q.xyz;
  float s = q.w;
  return 2.0 * dot(u, v) * u + (s * s - dot(u, u)) * v + 2.0 * s * cross(u, v);
}
vec3 view_pixels(vec3 world) {
  vec3 r = view_rotate(orbit_quat, world - center.xyz);
  float k = scale_pcx_pcy_depth_min.x * depth_max_viewport.w;
  return vec3(depth_max_viewport.y * 0.5 + (r.x - scale_pcx_pcy_depth_min.y) * k,
              depth_max_viewport.z * 0.5 + (-r.y - scale_pcx_pcy_depth_min.z) * k, r.z);
}
vec4 view_clip(vec2 pixel, float depth) {
  float span = max(depth_max_viewport.x - scale_pcx_pcy_depth_min.w, 1e-6);
  float z = clamp(1.0 - (depth - scale_pcx_pcy_depth_min.w) / span, 0.0, 1.0);
  return vec4(pixel.x / depth_max_viewport.y * 2.0 - 1.0, 1.0 - pixel.y / depth_max_viewport.z * 2.0,
              2.0 * z - 1.0, 1.0);
}
)";

}  // namespace app::gfx::view_shader
