/*
 * Brings the rotation stored in a geometry into its normal range, whichever kind the variant
 * holds. RotationWrapper visits the geometry and passes the angles it finds to the scalar
 * function, in place. The three-argument Shape constructor runs this on the geometry it was given.
 */
#include "core/shapes/shape.hpp"

#include <cmath>

namespace core::drawing {

float wrap_stored_rotation(float degrees) {
  // The usual case, a rotation already in range, needs no division.
  const float size = std::fabs(degrees);
  if (size < 0.0001f) return 0.0f;
  // NaN fails both comparisons and infinity fails this one, so either goes on to the finiteness
  // test.
  if (size < 359.9999f) return degrees;
  if (!std::isfinite(degrees)) return 0.0f;
  // fmod is exact and keeps the sign of the dividend.
  const float r = std::fmod(degrees, 360.0f);
  // The remainder can itself lie next to a full turn, hence the second range test: 450 gives 90,
  // -450 gives -90 and 720 gives 0.
  const float magnitude = std::fabs(r);
  if (magnitude < 0.0001f || magnitude >= 359.9999f) return 0.0f;
  return r;
}

namespace {

struct RotationWrapper {
  static void wrap(float& r) { r = wrap_stored_rotation(r); }

  void operator()(Square& g) const { wrap(g.rotation); }
  void operator()(Circle&) const {}
  void operator()(Ellipse& g) const { wrap(g.rotation); }
  void operator()(Polygon& g) const { wrap(g.rotation); }
  void operator()(Polyline& g) const { wrap(g.rotation); }
  void operator()(Arc& g) const { wrap(g.rotation); }
  void operator()(JoinedPath& g) const {
    for (auto& segment : g.segments) {
      if (auto* arc = std::get_if<ArcSegment>(&segment)) wrap(arc->rotation);
    }
  }
  void operator()(Text& g) const { wrap(g.rotation); }
  void operator()(RasterImage&) const {}
  void operator()(Model3d& g) const { wrap(g.model->rotation); }
  void operator()(Region& g) const { wrap(g.rotation); }
};

}  // namespace

void wrap_stored_rotations(ShapeGeometry& geometry) { std::visit(RotationWrapper{}, geometry); }

std::pair<std::optional<TextCurvePath>, float> text_curve_path(const ShapeGeometry& geometry) {
  if (const auto* text = std::get_if<Text>(&geometry)) return {text->curve_path.to_optional(), text->curve_path_start};
  return {std::nullopt, 0.0f};
}

Shape::Shape(std::string name_, std::uint64_t layer_index_, ShapeGeometry geometry_)
    : name(std::move(name_)), layer_index(layer_index_), geometry(std::move(geometry_)) {
  // Runs after the geometry has been moved into the member, which it changes.
  wrap_stored_rotations();
}

}  // namespace core::drawing
