// The stock ray march, one source for the GPU and the CPU. The includer
// defines STOCK_MARCH_SOURCE: as `#__VA_ARGS__` it becomes the GLSL text of
// the height pass (app/gfx/stock_gpu.cpp), as `__VA_ARGS__` it becomes C++
// member functions over app/gfx/glsl_shim.hpp (app/gfx/stock_march_cpu.hpp).
//
// Both sides supply, before this source: the uniform rows `center`,
// `orbit_quat`, `scale_pcx_pcy_depth_min`, `depth_max_viewport`,
// `stock_min_size`, `grid_thickness_dark`, `coarse_info`, `ball_info` and
// `target_info`; the textures `height_tex`, `mask_tex`, `coarse_tex`,
// `step_edge_tex`, `step_z_tex`, `ball_edge_tex`, `ball_z_tex`,
// `target_low_tex` and `target_high_tex`; and the constants NO_TARGET and
// FIRST_STRENGTH.
//
// Rules that keep the two readings equal: every float constant carries `f`;
// no swizzles; no out parameters (results are structs); no integer and float
// mixed in one call; vectors indexed only as vec4.
//
// Heights are z in project units, 0 at the stock top, -thickness at the
// bottom. Texel centres sit at integer texel coordinates.

STOCK_MARCH_SOURCE(

float stock_thickness() { return max(grid_thickness_dark.z, 1e-4f); }
float grid_cell() {
  float nx = max(grid_thickness_dark.x, 1.0f);
  float ny = max(grid_thickness_dark.y, 1.0f);
  return max(stock_min_size.z / nx, stock_min_size.w / ny);
}
float mm(float v) { return v * ball_info.w; }
float cut_z() { return ball_info.z; }

vec3 quat_rotate(vec4 q, vec3 v) {
  vec3 u = vec3(q.x, q.y, q.z);
  float s = q.w;
  return 2.0f * dot(u, v) * u + (s * s - dot(u, u)) * v + 2.0f * s * cross(u, v);
}

struct Quad {
  bool inside;
  float raw;
  float lo;
  float hi;
  ivec2 i0;
  ivec2 i1;
  vec4 h;
  vec4 w;
};

ivec2 quad_texel(Quad q, int k) {
  return ivec2((k == 1 || k == 3) ? q.i1.x : q.i0.x, k >= 2 ? q.i1.y : q.i0.y);
}

// The four texels of `tex` around the quad, in the quad's order.
vec4 quad_fetch(sampler2D tex, Quad q) {
  return vec4(texelFetch(tex, quad_texel(q, 0), 0).x, texelFetch(tex, quad_texel(q, 1), 0).x,
              texelFetch(tex, quad_texel(q, 2), 0).x, texelFetch(tex, quad_texel(q, 3), 0).x);
}

// The texels around the world point (wx, wy) on the grid textures.
Quad quad_at(float wx, float wy) {
  ivec2 size = textureSize(height_tex, 0);
  float tw = float(size.x);
  float th = float(size.y);
  float u = (wx - stock_min_size.x) / max(stock_min_size.z, 1e-6f) * tw - 0.5f;
  float v = (wy - stock_min_size.y) / max(stock_min_size.w, 1e-6f) * th - 0.5f;
  Quad q;
  q.inside = !(u < -0.5f || v < -0.5f || u > tw - 0.5f || v > th - 0.5f);
  float fu = floor(u);
  float fv = floor(v);
  float tx = u - fu;
  float ty = v - fv;
  int x0 = int(fu);
  int y0 = int(fv);
  q.i0 = ivec2(clamp(x0, 0, size.x - 1), clamp(y0, 0, size.y - 1));
  q.i1 = ivec2(clamp(x0 + 1, 0, size.x - 1), clamp(y0 + 1, 0, size.y - 1));
  if (!q.inside) {
    q.raw = 1.0f;
    q.lo = 1.0f;
    q.hi = 1.0f;
    q.h = vec4(1.0f);
    q.w = vec4(0.25f);
    return q;
  }
  q.w = vec4((1.0f - tx) * (1.0f - ty), tx * (1.0f - ty), (1.0f - tx) * ty, tx * ty);
  q.h = quad_fetch(height_tex, q);
  q.raw = dot(q.w, q.h);
  q.lo = min(min(q.h.x, q.h.y), min(q.h.z, q.h.w));
  q.hi = max(max(q.h.x, q.h.y), max(q.h.z, q.h.w));
  return q;
}

// Bilinear value of a grid texture at the quad's point; 0 outside.
float quad_sample(sampler2D tex, Quad q) {
  if (!q.inside) return 0.0f;
  return dot(q.w, quad_fetch(tex, q));
}

float height_at(float wx, float wy) { return quad_at(wx, wy).raw; }
float mask_at(float wx, float wy) { return quad_sample(mask_tex, quad_at(wx, wy)); }
float step_edge_at(float wx, float wy) { return quad_sample(step_edge_tex, quad_at(wx, wy)); }

// All four cells belong to the outline of the quad's lowest floor.
bool step_owns_quad(Quad q) {
  vec4 z = quad_fetch(step_z_tex, q);
  for (int k = 0; k < 4; ++k) {
    if (abs(z[k] - q.lo) > mm(0.05f)) return false;
  }
  return true;
}

// The field whose 0.5 contour is the end-mill outline through this quad,
// or -1 when there is none.
float outline_split(Quad q) {
  if (q.hi > cut_z()) {
    float m = quad_sample(mask_tex, q);
    return (m > 0.0f && m < 1.0f) ? m : -1.0f;
  }
  if (step_owns_quad(q)) return quad_sample(step_edge_tex, q);
  return -1.0f;
}

// The height of a ball of radius r with its tip at `tip`, at distance s
// inside the pass's outline.
float ball_profile(float tip, float r, float s) {
  float t = clamp(s, 0.0f, r);
  return tip + r - sqrt(max(2.0f * r * t - t * t, 0.0f));
}

// The surface near a deep ball-nose wall, or 1e9 to use the heights.
float ball_fillet(Quad q, float cell) {
  float r = ball_info.x;
  float ramp = max(ball_info.y, 1e-6f);
  if (r <= 0.0f) return 1e9f;
  vec4 tips = quad_fetch(ball_z_tex, q);
  float tip = tips.x;
  if (tip > 1e8f) return 1e9f;
  for (int k = 0; k < 4; ++k) {
    if (abs(tips[k] - tip) > mm(0.02f)) return 1e9f;
  }
  vec4 edges = quad_fetch(ball_edge_tex, q);
  float s = (dot(q.w, edges) - 0.5f) * 2.0f * ramp;
  float reach = min(2.0f * cell, r);
  if (abs(s) > reach) return 1e9f;
  float equator = tip + r;
  for (int k = 0; k < 4; ++k) {
    float sk = (edges[k] - 0.5f) * 2.0f * ramp;
    if (sk >= 0.0f && q.h[k] < ball_profile(tip, r, sk) - mm(0.05f)) return 1e9f;
    if (sk < 0.0f && q.h[k] <= equator + mm(0.02f)) return 1e9f;
  }
  if (s >= 0.0f) return ball_profile(tip, r, s);
  float weight = 0.0f;
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    if (q.h[k] > equator + mm(0.02f)) {
      weight += q.w[k];
      sum += q.w[k] * q.h[k];
    }
  }
  if (weight < 1e-5f) return 1e9f;
  return sum / weight;
}

// The drawn surface height at the quad's point: the stamped heights, except
// that a cliff across an end-mill outline stands on the outline's 0.5
// contour and a deep ball-nose wall follows the ball.
float surface_from(Quad q, float cell) {
  if (q.hi - q.lo < mm(0.45f)) return q.raw;
  float fillet = ball_fillet(q, cell);
  if (fillet < 1e8f) return fillet;
  float split = outline_split(q);
  if (split < 0.0f) return q.raw;
  bool between_floors = q.hi <= cut_z();
  float low_top = -1e9f;
  float high_bottom = 1e9f;
  for (int k = 0; k < 4; ++k) {
    bool low = between_floors ? abs(q.h[k] - q.lo) < mm(0.05f) : q.h[k] <= cut_z();
    if (low) {
      low_top = max(low_top, q.h[k]);
    } else {
      high_bottom = min(high_bottom, q.h[k]);
    }
  }
  if (high_bottom - low_top < mm(0.85f)) return q.raw;
  bool low_side = split >= 0.5f;
  if (low_side && q.lo <= -stock_thickness() + 1e-3f) return q.lo;
  float weight = 0.0f;
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    bool low = between_floors ? abs(q.h[k] - q.lo) < mm(0.05f) : q.h[k] <= cut_z();
    if (low == low_side) {
      weight += q.w[k];
      sum += q.w[k] * q.h[k];
    }
  }
  if (weight < 1e-5f) return low_side ? q.lo : q.hi;
  return sum / weight;
}

float surface_z(float wx, float wy) { return surface_from(quad_at(wx, wy), grid_cell()); }

bool in_solid(vec3 p) {
  float fx = (p.x - stock_min_size.x) / max(stock_min_size.z, 1e-6f);
  float fy = (p.y - stock_min_size.y) / max(stock_min_size.w, 1e-6f);
  if (fx < 0.0f || fx > 1.0f || fy < 0.0f || fy > 1.0f) return false;
  float thickness = stock_thickness();
  if (p.z < -thickness) return false;
  Quad q = quad_at(p.x, p.y);
  if (p.z > q.hi) return false;
  float h = surface_from(q, grid_cell());
  return h > -thickness + 1e-3f && p.z <= h;
}

// The highest height of the coarse block under (x, y); 1 outside the grid.
float coarse_max(float x, float y) {
  float nx = max(grid_thickness_dark.x, 1.0f);
  float ny = max(grid_thickness_dark.y, 1.0f);
  float tx = (x - stock_min_size.x) / max(stock_min_size.z, 1e-6f) * nx;
  float ty = (y - stock_min_size.y) / max(stock_min_size.w, 1e-6f) * ny;
  if (tx < 0.0f || ty < 0.0f || tx >= nx || ty >= ny) return 1.0f;
  float block = max(coarse_info.z, 1.0f);
  ivec2 size = textureSize(coarse_tex, 0);
  ivec2 at = ivec2(clamp(int(floor(tx / block)), 0, size.x - 1), clamp(int(floor(ty / block)), 0, size.y - 1));
  return texelFetch(coarse_tex, at, 0).x;
}

// The ray distance to the far x and y edges of the coarse block holding p.
float block_exit_t(vec3 p, vec3 dir) {
  float nx = max(grid_thickness_dark.x, 1.0f);
  float ny = max(grid_thickness_dark.y, 1.0f);
  float block = max(coarse_info.z, 1.0f);
  float bw = max(stock_min_size.z, 1e-6f) / nx * block;
  float bh = max(stock_min_size.w, 1e-6f) / ny * block;
  float best = 1e30f;
  if (abs(dir.x) > 1e-8f) {
    float bx = floor((p.x - stock_min_size.x) / bw);
    float edge = stock_min_size.x + (dir.x > 0.0f ? bx + 1.0f : bx) * bw;
    float t = (edge - p.x) / dir.x;
    if (t > 1e-5f) best = min(best, t);
  }
  if (abs(dir.y) > 1e-8f) {
    float by = floor((p.y - stock_min_size.y) / bh);
    float edge = stock_min_size.y + (dir.y > 0.0f ? by + 1.0f : by) * bh;
    float t = (edge - p.y) / dir.y;
    if (t > 1e-5f) best = min(best, t);
  }
  return best;
}

struct Hit {
  bool hit;
  vec3 p;
  bool below;
  int steps;
  int bisections;
  bool vertical;
};

Hit no_hit(int steps, bool vertical) {
  Hit r;
  r.hit = false;
  r.p = vec3(0.0f);
  r.below = false;
  r.steps = steps;
  r.bisections = 0;
  r.vertical = vertical;
  return r;
}

// The first point of the stock along o + dir t, t in [0, travel].
Hit march(vec3 o, vec3 dir, float travel) {
  float thickness = stock_thickness();
  float minx = stock_min_size.x;
  float miny = stock_min_size.y;
  float sx = stock_min_size.z;
  float sy = stock_min_size.w;
  if (length(vec2(dir.x, dir.y)) * travel < 1e-3f) {
    if (o.x < minx || o.x > minx + sx || o.y < miny || o.y > miny + sy) return no_hit(0, true);
    float h = surface_z(o.x, o.y);
    if (h <= -thickness + 1e-3f) return no_hit(0, true);
    float z0 = o.z;
    float z1 = o.z + dir.z * travel;
    float zlo = min(z0, z1) - 1e-4f;
    float zhi = max(z0, z1) + 1e-4f;
    Hit r = no_hit(0, true);
    if (dir.z < 0.0f) {
      if (h >= zlo && h <= zhi) {
        r.hit = true;
        r.p = vec3(o.x, o.y, h);
      }
    } else if (-thickness >= zlo && -thickness <= zhi) {
      r.hit = true;
      r.p = vec3(o.x, o.y, -thickness);
      r.below = true;
    }
    return r;
  }
  float entry = 0.0f;
  float exit_t = travel;
  vec3 lo = vec3(minx - 1e-3f, miny - 1e-3f, -thickness - 1e-3f);
  vec3 hi = vec3(minx + sx + 1e-3f, miny + sy + 1e-3f, 1e-3f);
  for (int a = 0; a < 3; ++a) {
    float oa = a == 0 ? o.x : (a == 1 ? o.y : o.z);
    float da = a == 0 ? dir.x : (a == 1 ? dir.y : dir.z);
    float la = a == 0 ? lo.x : (a == 1 ? lo.y : lo.z);
    float ha = a == 0 ? hi.x : (a == 1 ? hi.y : hi.z);
    if (abs(da) < 1e-8f) {
      if (oa < la || oa > ha) return no_hit(0, false);
    } else {
      float ta = (la - oa) / da;
      float tb = (ha - oa) / da;
      entry = max(entry, min(ta, tb));
      exit_t = min(exit_t, max(ta, tb));
    }
  }
  if (entry > exit_t) return no_hit(0, false);
  float t0 = max(entry, 0.0f);
  float t1 = min(exit_t, travel);
  float span = max(t1 - t0, 1e-4f);
  float cell = grid_cell();
  float step_len = max(cell * 0.45f, span / 480.0f);
  float t = t0;
  float prev_t = t0;
  float prev_z = o.z + dir.z * max(t0 - step_len, 0.0f);
  for (int i = 0; i < 480; ++i) {
    if (t >= t1) return no_hit(i, false);
    vec3 p = o + dir * t;
    float bmax = coarse_max(p.x, p.y);
    if (p.z > bmax + 1e-4f) {
      float t_hit = dir.z < -1e-5f ? (bmax + 1e-4f - p.z) / dir.z : 1e30f;
      float t_exit = block_exit_t(p, dir);
      float t_limit = min(t_hit, t_exit);
      if (t_limit > 2.0f * step_len) {
        float landing = t + max(t_limit - step_len, step_len);
        if (t_exit <= t_hit && t_exit < 1e20f) landing = t + t_exit + 0.01f * step_len;
        landing = min(max(landing, t + step_len), t1);
        prev_t = max(landing - step_len, t0);
        prev_z = o.z + dir.z * prev_t;
        t = landing;
        continue;
      }
    }
    if (!in_solid(p)) {
      prev_t = t;
      prev_z = p.z;
      t += step_len;
      continue;
    }
    float a = max(prev_t, t0);
    float b = t;
    int bisections = 0;
    for (int k = 0; k < 8; ++k) {
      float m = 0.5f * (a + b);
      if (in_solid(o + dir * m)) {
        b = m;
      } else {
        a = m;
      }
      bisections += 1;
    }
    Hit r = no_hit(i + 1, false);
    r.hit = true;
    r.p = o + dir * b;
    r.below = prev_z < -thickness + cell * 0.25f;
    r.bisections = bisections;
    return r;
  }
  return no_hit(480, false);
}

struct Deviation {
  bool model;
  float dev;
};

// How far the drawn height z at (x, y) lies from the models' target band.
Deviation deviation_at(float x, float y, float z, bool on_wall) {
  Deviation r;
  r.model = false;
  r.dev = 0.0f;
  ivec2 size = textureSize(target_low_tex, 0);
  float u = (x - stock_min_size.x) / max(stock_min_size.z, 1e-6f) * float(size.x) - 0.5f;
  float v = (y - stock_min_size.y) / max(stock_min_size.w, 1e-6f) * float(size.y) - 0.5f;
  float bu = floor(u);
  float bv = floor(v);
  float fu = u - bu;
  float fv = v - bv;
  int nearest_x = int(bu) + (fu >= 0.5f ? 1 : 0);
  int nearest_y = int(bv) + (fv >= 0.5f ? 1 : 0);
  bool edge = false;
  bool nearest_model = false;
  float lo = 1e30f;
  float hi = -1e30f;
  float weight = 0.0f;
  float sum_low = 0.0f;
  float sum_high = 0.0f;
  for (int k = 0; k < 4; ++k) {
    int kx = (k == 1 || k == 3) ? 1 : 0;
    int ky = k >= 2 ? 1 : 0;
    int tx = int(bu) + kx;
    int ty = int(bv) + ky;
    if (tx < 0 || ty < 0 || tx >= size.x || ty >= size.y) {
      edge = true;
      continue;
    }
    float low = texelFetch(target_low_tex, ivec2(tx, ty), 0).x;
    float high = texelFetch(target_high_tex, ivec2(tx, ty), 0).x;
    if (high >= NO_TARGET) {
      edge = true;
      continue;
    }
    if (tx == nearest_x && ty == nearest_y) nearest_model = true;
    lo = min(lo, low);
    hi = max(hi, high);
    float wk = (kx == 1 ? fu : 1.0f - fu) * (ky == 1 ? fv : 1.0f - fv);
    weight += wk;
    sum_low += wk * low;
    sum_high += wk * high;
  }
  if (on_wall) {
    if (hi < lo) return r;
    float dev = max(z - hi, 0.0f) + min(z - lo, 0.0f);
    if (edge && dev <= 0.0f) return r;
    r.model = true;
    r.dev = dev;
    return r;
  }
  if (!nearest_model || weight <= 0.0f) return r;
  float band_low = sum_low / weight;
  float band_high = sum_high / weight;
  float zz = max(z, -stock_thickness());
  r.model = true;
  r.dev = max(zz - band_high, 0.0f) + min(zz - band_low, 0.0f);
  return r;
}

vec3 deviation_color(float dev) {
  float tolerance = target_info.y;
  float full = target_info.z;
  vec3 on_target = vec3(0.90f, 0.90f, 0.85f);
  float a = abs(dev);
  if (a <= tolerance) return on_target;
  float t = clamp((a - tolerance) / max(full - tolerance, 1e-6f), 0.0f, 1.0f);
  float strength = FIRST_STRENGTH + (1.0f - FIRST_STRENGTH) * t;
  vec3 toward = dev > 0.0f ? vec3(0.16f, 0.42f, 0.85f) : vec3(0.86f, 0.20f, 0.12f);
  return mix(on_target, toward, strength);
}

float minmod(float a, float b) {
  if (a * b <= 0.0f) return 0.0f;
  return abs(a) < abs(b) ? a : b;
}

struct Shaded {
  bool hit;
  vec4 colour;
  float depth;
  vec3 p;
  vec3 normal;
  float ndotl;
  bool below;
  bool on_wall;
  bool deviation;
  Hit ray;
};

// One pixel of the stock: (rx, ry) are the pixel's camera-plane x and minus
// its camera-plane y.
Shaded shade_pixel(float rx, float ry) {
  Shaded s;
  s.hit = false;
  s.colour = vec4(0.0f);
  s.depth = 2.0f;
  s.p = vec3(0.0f);
  s.normal = vec3(0.0f);
  s.ndotl = 0.0f;
  s.below = false;
  s.on_wall = false;
  s.deviation = false;
  float depth_min = scale_pcx_pcy_depth_min.w;
  float depth_max = depth_max_viewport.x;
  vec4 conj = vec4(-orbit_quat.x, -orbit_quat.y, -orbit_quat.z, orbit_quat.w);
  vec3 c = vec3(center.x, center.y, center.z);
  vec3 o = c + quat_rotate(conj, vec3(rx, -ry, depth_max));
  vec3 e = c + quat_rotate(conj, vec3(rx, -ry, depth_min));
  float travel = length(e - o);
  vec3 dir = (e - o) / max(travel, 1e-6f);
  s.ray = march(o, dir, travel);
  if (!s.ray.hit) return s;
  vec3 p = s.ray.p;
  s.hit = true;
  s.p = p;
  s.below = s.ray.below;
  float thickness = stock_thickness();
  float cell = grid_cell();
  float eps = max(cell, 1e-4f);
  float sz = surface_z(p.x, p.y);
  s.on_wall = p.z < sz - (mm(0.02f) + cell * 0.05f);
  vec3 n = vec3(0.0f, 0.0f, 1.0f);
  if (s.below) {
    n = vec3(0.0f, 0.0f, -1.0f);
  } else if (s.on_wall) {
    Quad q = quad_at(p.x, p.y);
    float neps = 2.0f * eps;
    vec2 d = vec2(0.0f);
    if (q.hi > cut_z()) {
      d = vec2(mask_at(p.x + neps, p.y) - mask_at(p.x - neps, p.y), mask_at(p.x, p.y + neps) - mask_at(p.x, p.y - neps));
    } else if (step_owns_quad(q)) {
      d = vec2(step_edge_at(p.x + neps, p.y) - step_edge_at(p.x - neps, p.y),
               step_edge_at(p.x, p.y + neps) - step_edge_at(p.x, p.y - neps));
    }
    if (length(d) < 0.02f) {
      d = -vec2(height_at(p.x + eps, p.y) - height_at(p.x - eps, p.y),
                height_at(p.x, p.y + eps) - height_at(p.x, p.y - eps));
    }
    vec2 flat_n = normalize(d + vec2(1e-6f, 0.0f)) * 0.7f;
    n = normalize(vec3(flat_n, 0.85f));
  } else {
    float gx = minmod(surface_z(p.x + eps, p.y) - sz, sz - surface_z(p.x - eps, p.y));
    float gy = minmod(surface_z(p.x, p.y + eps) - sz, sz - surface_z(p.x, p.y - eps));
    n = normalize(vec3(-gx, -gy, eps));
  }
  s.normal = n;
  vec3 light = normalize(vec3(-0.35f, -0.48f, 0.80f));
  s.ndotl = clamp(dot(n, light), 0.0f, 1.0f);
  float shade = 0.74f + 0.26f * s.ndotl;
  bool dark = grid_thickness_dark.w > 0.5f;
  vec3 surface = dark ? vec3(0.76f, 0.64f, 0.48f) : vec3(0.86f, 0.74f, 0.56f);
  vec3 deep = dark ? vec3(0.58f, 0.46f, 0.34f) : vec3(0.70f, 0.56f, 0.40f);
  float cut_depth = clamp(-p.z, 0.0f, thickness);
  float removed = clamp(cut_depth / max(min(thickness, mm(4.0f)), mm(0.4f)), 0.0f, 1.0f);
  vec3 rgb = mix(surface, deep, removed * 0.72f) * shade;
  if (target_info.x > 0.5f && !s.below) {
    Deviation dv = deviation_at(p.x, p.y, s.on_wall ? p.z : sz, s.on_wall);
    if (dv.model) {
      rgb = deviation_color(dv.dev) * (0.45f + 0.55f * s.ndotl);
      s.deviation = true;
    }
  }
  float cam_depth = quat_rotate(orbit_quat, p - c).z;
  s.depth = clamp(1.0f - (cam_depth - depth_min) / max(depth_max - depth_min, 1e-6f), 0.0f, 1.0f);
  s.colour = vec4(rgb, 1.0f);
  return s;
}

)
