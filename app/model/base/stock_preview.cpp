/*
 * Computes positions only, without drawing; each result is offset by the area's corner.
 */
#include "app/model/base/stock_preview.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/base/number_text.hpp"

namespace app::stock_preview {

std::optional<FaceBox> preview_face(bool width_valid, float w, float h, float area_x, float area_y) {
  if (!width_valid || !std::isfinite(w) || !std::isfinite(h) || !(w > 0.0f) || !(h > 0.0f)) return std::nullopt;
  const float s = std::min(70.0f / w, 62.0f / h);
  // Raised to 6 after scaling, so very thin stock loses its true proportions: 1000 x 1 scales by
  // 0.07 to 70 x 0.07 and becomes 70 x 6.
  const float fw = std::max(w * s, 6.0f);
  const float fh = std::max(h * s, 6.0f);
  const float cx = area_x + kPreviewWidth / 2.0f;
  FaceBox face;
  face.left = cx - 3.0f - fw / 2.0f;
  // Centres the face in a band 62 high that starts 6 below the area's top.
  face.top = area_y + 6.0f + (62.0f - fh) / 2.0f;
  face.right = face.left + fw;
  face.bottom = face.top + fh;
  return face;
}

std::string preview_caption(float w, float h) {
  return number_text::trim_number(w) + " \u00d7 " + number_text::trim_number(h);
}

std::array<Point, 5> picker_points(float x, float y) {
  const float l = x + 12.0f, t = y + 12.0f, r = x + kPickerWidth - 12.0f, b = y + kPickerHeight - 12.0f;
  return {Point{l, t}, Point{r, t}, Point{(l + r) / 2.0f, (t + b) / 2.0f}, Point{l, b}, Point{r, b}};
}

}  // namespace app::stock_preview
