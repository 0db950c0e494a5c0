/*
 * Converts layer colours between bytes, linear light and two hue-saturation-value forms, and
 * builds the picker's meshes. In each frame working_color turns the button's bytes into HSV, the
 * pick functions may change the perceptual form, and finish_frame rounds the result to bytes and
 * remembers the HSV under them. The next frame finds it only because both sides derive the key
 * from bytes through the same to_linear, which yields bit-identical floats. The cache lives in the
 * interface memory behind a mutex; the other functions share no state.
 */
#include "app/model/widgets/color_picker_model.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>


namespace app::widgets::layer_color_picker {

// Defined here so that the header needs only a forward declaration. The mutex guards `cache` and
// must be held for both get and set.
struct SharedColorCache {
  std::mutex mutex;
  ColorCache cache;
};

namespace {

std::shared_ptr<SharedColorCache> shared_cache(ui_memory::UiMemory& memory) {
  if (auto held = memory.get(slots::layer_color_picker_cache)) return *held;
  auto created = std::make_shared<SharedColorCache>();
  memory.set(slots::layer_color_picker_cache, created);
  return created;
}

// The fractional part, taken toward zero.
float fract(float x) { return x - std::trunc(x); }

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Not-a-number (a zero-width area) counts as 0.
float unit_position(float offset, float length) {
  // The NaN test must come before the clamp, since std::clamp hands NaN back unchanged. A zero
  // length with a non-zero offset gives an infinity, which clamps to 0 or 1.
  const float t = offset / length;
  return std::isnan(t) ? 0.0f : clamp01(t);
}

}  // namespace

std::uint64_t fixed_cache_hash(const LinearRgba& key) { return fixed_cache::hash_four_floats(key.r, key.g, key.b, key.a); }

// --- conversions ----------------------------------------------------------

float linear_from_byte(std::uint8_t c) {
  const float f = float(c);
  if (c <= 10) return f / 3294.6f;
  return std::pow((f + 14.025f) / 269.025f, 2.4f);
}

std::uint8_t byte_from_linear(float l) {
  // Written as a negated comparison so that NaN also ends up as 0 and never reaches the cast
  // below.
  if (!(l > 0.0f)) return 0;
  if (l > 1.0f) return 255;
  // For example 0.5 gives 269.025 × 0.749 - 14.025 = 187.5, and adding a half before the floor
  // makes it 188.
  const float scaled = l <= 0.0031308f ? 3294.6f * l : 269.025f * std::pow(l, 1.0f / 2.4f) - 14.025f;
  return static_cast<std::uint8_t>(std::min(255.0f, std::floor(scaled + 0.5f)));
}

float gamma_from_linear(float v) {
  if (v < 0.0f) return -gamma_from_linear(-v);
  if (v <= 0.0031308f) return 12.92f * v;
  return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float linear_from_gamma(float v) {
  if (v < 0.0f) return -linear_from_gamma(-v);
  if (v <= 0.04045f) return v / 12.92f;
  return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

LinearRgba to_linear(Rgba8 c) {
  return {linear_from_gamma(float(c.r) / 255.0f), linear_from_gamma(float(c.g) / 255.0f),
          linear_from_gamma(float(c.b) / 255.0f), 1.0f};
}

Rgba8 to_rgba8(LinearRgba c) { return {byte_from_linear(c.r), byte_from_linear(c.g), byte_from_linear(c.b), 255}; }

// Hue is counted in turns, with red at 0, green at 1/3 and blue at 2/3; the largest channel picks
// the base and the other two the offset. Greys have no hue and get 0.
HsvaColor to_hsva(LinearRgba c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float range = max - min;
  float h = 0.0f;
  if (max != min) {
    if (max == c.r) h = (c.g - c.b) / (6.0f * range);
    else if (max == c.g) h = (c.b - c.r) / (6.0f * range) + 1.0f / 3.0f;
    else h = (c.r - c.g) / (6.0f * range) + 2.0f / 3.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    h = fract(h + 1.0f);
  }
  // Black would divide 0 by 0, so its saturation is set to 0.
  const float s = max == 0.0f ? 0.0f : 1.0f - min / max;
  return {h, s, max, 1.0f};
}

std::array<float, 3> rgb_from_hsv(float h, float s, float v) {
  // The first fract brings the hue into -1..1, and adding 1 before the second makes it 0 or more
  // and below 1. So -0.25 becomes 0.75, and 1 becomes 0, red again.
  const float hue = fract(fract(h) + 1.0f);
  const float sat = clamp01(s);
  const float six = 6.0f * hue;
  const float sector = std::floor(six);
  const float f = six - sector;
  const float p = v * (1.0f - sat);
  const float q = v * (1.0f - f * sat);
  const float t = v * (1.0f - (1.0f - f) * sat);
  // Each sector is a sixth of the circle in which one channel stays at v, one at p, and the third
  // rises (t) or falls (q). Hue 0.5 with s = v = 1 is sector 3 with f = 0, giving (0, 1, 1), cyan.
  switch (static_cast<int>(sector) % 6) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

LinearRgba to_linear(HsvaColor c) {
  const auto [r, g, b] = rgb_from_hsv(c.h, c.s, c.v);
  return {r, g, b, 1.0f};
}

// Only v changes between the two forms; hue and saturation are carried over untouched.
HsvagColor to_hsvag(HsvaColor c) { return {c.h, c.s, gamma_from_linear(c.v), c.a}; }
HsvaColor to_hsva(HsvagColor c) { return {c.h, c.s, linear_from_gamma(c.v), c.a}; }
Rgba8 to_rgba8(HsvagColor c) { return to_rgba8(to_linear(to_hsva(c))); }

// --- the cache in interface memory -----------------------------------------

std::optional<HsvaColor> color_cache_lookup(ui_memory::UiMemory& memory, const LinearRgba& key) {
  // Declared before the lock so that it is destroyed after it: the mutex stays alive until it has
  // been unlocked.
  const std::shared_ptr<SharedColorCache> shared = shared_cache(memory);
  std::lock_guard lock(shared->mutex);
  return shared->cache.get(key);
}

void color_cache_store(ui_memory::UiMemory& memory, const LinearRgba& key, const HsvaColor& value) {
  const std::shared_ptr<SharedColorCache> shared = shared_cache(memory);
  std::lock_guard lock(shared->mutex);
  shared->cache.set(key, value);
}

// --- one frame of the button ------------------------------------------------

HsvaColor working_color(ui_memory::UiMemory& memory, Rgba8 bytes) {
  bytes.a = 255;
  const LinearRgba key = to_linear(bytes);
  // The remembered form may hold what the bytes have lost. After dragging value to 0 at hue 0.6
  // the bytes are black; the cache still returns hue 0.6, while to_hsva would give hue and
  // saturation 0.
  if (std::optional<HsvaColor> held = color_cache_lookup(memory, key)) return *held;
  return to_hsva(key);
}

Rgba8 finish_frame(ui_memory::UiMemory& memory, const HsvaColor& working) {
  const Rgba8 result = to_rgba8(to_linear(working));
  // The key comes from the rounded bytes, not from `working`, because the bytes are all the next
  // frame has to look up with.
  color_cache_store(memory, to_linear(result), working);
  return result;
}

// --- the picker body ----------------------------------------------------------

std::string copy_text(Rgba8 bytes) {
  std::string text;
  for (std::uint8_t channel : {bytes.r, bytes.g, bytes.b}) {
    if (!text.empty()) text += ", ";
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, unsigned(channel)).ptr;
    text.append(digits, end);
  }
  return text;
}

HsvagColor from_bytes(Rgba8 bytes) {
  // Bypasses the cache, so typing a grey gives hue 0 and not the hue used before.
  bytes.a = 255;
  return to_hsvag(to_hsva(to_linear(bytes)));
}

void pick_saturation_value(HsvagColor& color, const Rect& area, float pointer_x, float pointer_y) {
  color.s = unit_position(pointer_x - area.min_x, area.width());
  // Measured from max_y because y grows downwards while value grows upwards; the mesh below places
  // its rows the same way, so the colour under the pointer is the one picked.
  color.v = unit_position(area.max_y - pointer_y, area.height());
}

void pick_hue(HsvagColor& color, const Rect& strip, float pointer_x) {
  color.h = unit_position(pointer_x - strip.min_x, strip.width());
}

Mesh saturation_value_mesh(const Rect& area, float hue) {
  constexpr int n = kMeshSteps;
  Mesh mesh;
  mesh.vertices.reserve((n + 1) * (n + 1));
  mesh.indices.reserve(n * n * 6);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      // s and v are used as perceptual coordinates, so equal steps in height are equal steps in
      // encoded value, not in linear light.
      const float s = float(i) / float(n);
      const float v = float(j) / float(n);
      mesh.vertices.push_back({area.min_x + s * area.width(), area.max_y - v * area.height(),
                               to_rgba8(HsvagColor{hue, s, v, 1.0f})});
    }
  }
  // Must match the push order above, row j outside and column i inside: at(2, 1) is 37 + 2 = 39.
  const auto at = [](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // Each cell becomes two triangles that share the diagonal from (i + 1, j) to (i, j + 1).
      mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
      mesh.indices.insert(mesh.indices.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return mesh;
}

Mesh hue_strip_mesh(const Rect& strip) {
  constexpr int n = kMeshSteps;
  Mesh mesh;
  mesh.vertices.reserve(2 * (n + 1));
  mesh.indices.reserve(n * 6);
  for (int i = 0; i <= n; ++i) {
    const float t = float(i) / float(n);
    const float x = strip.min_x + t * strip.width();
    // Hue 1 wraps to 0, so both ends of the strip are the same red.
    const Rgba8 color = to_rgba8(HsvagColor{t, 1.0f, 1.0f, 1.0f});
    mesh.vertices.push_back({x, strip.min_y, color});
    mesh.vertices.push_back({x, strip.max_y, color});
  }
  // Pair i holds vertices 2i (top) and 2i + 1 (bottom). The last step, i = 35, reaches index 73,
  // the last of the 74 vertices.
  for (std::uint32_t i = 0; i < std::uint32_t(n); ++i) {
    mesh.indices.insert(mesh.indices.end(), {2 * i, 2 * i + 1, 2 * i + 2});
    mesh.indices.insert(mesh.indices.end(), {2 * i + 1, 2 * i + 2, 2 * i + 3});
  }
  return mesh;
}

std::vector<ColoredRect> checkerboard(const Rect& rect) {
  const Rect r{rect.min_x + 0.5f, rect.min_y + 0.5f, rect.max_x - 0.5f, rect.max_y - 0.5f};
  std::vector<ColoredRect> out;
  if (!(r.width() > 0.0f && r.height() > 0.0f)) return out;
  out.push_back({r, {32, 32, 32, 255}});
  const float side = r.height() / 2.0f;
  // Squares are half the height. A 205 × 21 input shrinks to 204 × 20, so the side is 10 and 20.4
  // rounds to 20 squares.
  const float count = std::round(r.width() / side);
  // A strip narrower than half a square keeps just the dark rectangle. The finite check must
  // precede the cast, since converting an infinity to int is undefined.
  if (!(count >= 1.0f) || !std::isfinite(count)) return out;
  const int n = static_cast<int>(count);
  const float centre_y = r.min_y + side;
  for (int i = 0; i < n; ++i) {
    // Starts are spread over the real width, 10.2 apart in that example, while each square keeps
    // its side of 10. Even squares go in the upper row and odd ones in the lower, with the dark
    // rectangle showing between them.
    const float left = r.min_x + (float(i) / count) * r.width();
    const float top = i % 2 == 0 ? r.min_y : centre_y;
    out.push_back({{left, top, left + side, top + side}, {128, 128, 128, 255}});
  }
  return out;
}

Rgba8 contrast_color(const HsvagColor& fill) {
  const LinearRgba c = to_linear(to_hsva(fill));
  // The weights apply to linear channels and sum to 1: pure red gives 0.3 and gets white, pure
  // green gives 0.59 and gets black.
  const float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return luma < 0.5f ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
}

}  // namespace app::widgets::layer_color_picker
