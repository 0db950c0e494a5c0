#pragma once
// The geometry of the small stock drawings shared by the new-project form
// and the material popup: the stock preview (a block whose front face has
// the stock's proportions, with its size as caption) and the five
// reference points of the X0 Y0 picker.

#include <array>
#include <optional>
#include <string>

namespace app::stock_preview {

inline constexpr float kPreviewWidth = 96.0f;
inline constexpr float kPreviewHeight = 100.0f;

struct FaceBox {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// The front face for a stock of `w` x `h` in a 96 x 100 area whose top-left
// corner is (area_x, area_y): scaled to fit 70 x 62, at least 6 on a side;
// none unless the width is valid and both sizes are finite and above 0.
std::optional<FaceBox> preview_face(bool width_valid, float w, float h, float area_x, float area_y);

// "{w} × {h}", each with at most two decimals.
std::string preview_caption(float w, float h);

// The X0 Y0 picker: a 160 x 116 area, the material 12 inside it, the points
// at its corners and centre in the order top left, top right, centre,
// bottom left, bottom right.
inline constexpr float kPickerWidth = 160.0f;
inline constexpr float kPickerHeight = 116.0f;
struct Point {
  float x = 0.0f, y = 0.0f;
};
std::array<Point, 5> picker_points(float area_x, float area_y);

}  // namespace app::stock_preview
