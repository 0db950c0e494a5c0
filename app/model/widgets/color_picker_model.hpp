#pragma once
// The layer colour picker without its window: the four colour forms and
// their conversions, the remembered hue-saturation-value form of every
// colour the button shows, the pointer rules of the saturation-value area
// and the hue strip, and the meshes they are painted with.
//
// The picker works in hue, saturation and value so that a hue survives
// colours where it is undefined (greys, black) and the rounding of each
// frame's result to bytes: the cache keeps the HSV form under the linear
// colour of the bytes it produced, and the next frame's bytes find it.
//
// Everything is opaque: alpha is 1 (byte 255) throughout.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/widgets/fixed_cache.hpp"

namespace app::widgets::layer_color_picker {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};

// Linear light.
struct LinearRgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
  bool operator==(const LinearRgba&) const = default;  // float equality
};

// v is the largest linear channel.
struct HsvaColor {
  float h = 0.0f, s = 0.0f, v = 0.0f, a = 1.0f;
  bool operator==(const HsvaColor&) const = default;
};

// As HsvaColor, with v encoded by the sRGB transfer function (perceptual).
struct HsvagColor {
  float h = 0.0f, s = 0.0f, v = 0.0f, a = 1.0f;
  bool operator==(const HsvagColor&) const = default;
};

std::uint64_t fixed_cache_hash(const LinearRgba& key);

using ColorCache = fixed_cache::FixedCache<LinearRgba, HsvaColor>;

// The cache every picker shares, behind its own lock.
struct SharedColorCache;

// --- conversions ----------------------------------------------------------

// A byte of 10 or less is c / 3294.6, a larger one ((c + 14.025) / 269.025)^2.4.
float linear_from_byte(std::uint8_t c);
// 0 or less → 0, above 1 → 255, rounded half up between.
std::uint8_t byte_from_linear(float l);
// The transfer function on floats; negative values are mirrored.
float gamma_from_linear(float v);
float linear_from_gamma(float v);

LinearRgba to_linear(Rgba8 c);      // through c / 255 and the float curve
Rgba8 to_rgba8(LinearRgba c);       // opaque
HsvaColor to_hsva(LinearRgba c);    // alpha 1
LinearRgba to_linear(HsvaColor c);  // alpha 1
HsvagColor to_hsvag(HsvaColor c);
HsvaColor to_hsva(HsvagColor c);
Rgba8 to_rgba8(HsvagColor c);

// Hue, saturation and value (all 0..1) to linear r, g, b.
std::array<float, 3> rgb_from_hsv(float h, float s, float v);

// --- the cache in interface memory -----------------------------------------

// The context's colour cache is created empty on first use and lives as
// long as the memory. Each call takes the cache's lock for its own step.
std::optional<HsvaColor> color_cache_lookup(ui_memory::UiMemory& memory, const LinearRgba& key);
void color_cache_store(ui_memory::UiMemory& memory, const LinearRgba& key, const HsvaColor& value);

// --- one frame of the button ------------------------------------------------

// The colour the button works on this frame: the remembered form of the
// bytes, or, when nothing is remembered, the HSV of the bytes.
HsvaColor working_color(ui_memory::UiMemory& memory, Rgba8 bytes);

// End of the frame: the working colour rounded to bytes, remembered under
// those bytes' key, so the next frame's lookup hits.
Rgba8 finish_frame(ui_memory::UiMemory& memory, const HsvaColor& working);

// --- the picker body ----------------------------------------------------------

// Clipboard text of the colour's bytes: "r, g, b".
std::string copy_text(Rgba8 bytes);

// The colour rebuilt from edited byte fields.
HsvagColor from_bytes(Rgba8 bytes);

struct Rect {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
};

// The pointer mapped into the area: x to saturation (left 0), y to value
// (bottom 0), both clamped to 0..1.
void pick_saturation_value(HsvagColor& color, const Rect& area, float pointer_x, float pointer_y);
// x to hue, left 0 to right 1, clamped.
void pick_hue(HsvagColor& color, const Rect& strip, float pointer_x);

struct MeshVertex {
  float x = 0.0f, y = 0.0f;
  Rgba8 color;
};
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
};

inline constexpr int kMeshSteps = 36;

// 37 × 37 vertices of (hue, i/36, j/36), value rising upwards.
Mesh saturation_value_mesh(const Rect& area, float hue);
// 37 vertex pairs along the strip, hue rising to the right.
Mesh hue_strip_mesh(const Rect& strip);

struct ColoredRect {
  Rect rect;
  Rgba8 color;
};
// The checkerboard behind the hue strip: a dark rectangle, then light
// squares; nothing when the rectangle shrunk by 0.5 has no area.
std::vector<ColoredRect> checkerboard(const Rect& rect);

// White on dark fills, black on light ones.
Rgba8 contrast_color(const HsvagColor& fill);

}  // namespace app::widgets::layer_color_picker

namespace app::slots {

// The colour cache of the layer colour pickers, made on first use.
inline constexpr ui_memory::Slot<std::shared_ptr<widgets::layer_color_picker::SharedColorCache>>
    layer_color_picker_cache{"layer_color_picker_cache"};

// A colour picker's popup is open, per popup (`.at(its interface id)`).
inline constexpr ui_memory::Slot<bool> color_picker_popup_open{"color_picker_popup_open"};

}  // namespace app::slots
