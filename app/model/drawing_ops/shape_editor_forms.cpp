/*
 * Turns the texts of a shape form into checked shapes, and fills the form from an existing shape.
 * An edited shape and a newly drafted one go through the same reader for their kind; they differ
 * in the geometry the reader starts from and in where name and layer come from. The readers work
 * on copies and give back either a complete geometry or a message, so a refusal leaves the edited
 * shape as it was. Typed lengths and angles are first rounded to the form's decimals, and the
 * range checks see the rounded values. Polylines take a path of their own, with their points in
 * separate text lists and a direction that is either chosen or computed.
 */
#include "app/model/drawing_ops/shape_editor_forms.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <variant>

#include "app/model/base/number_text.hpp"
#include "app/model/drawing_ops/fillet_limits.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/work_limits.hpp"

namespace app::drawing_ops {

namespace d = core::drawing;
using core_types::Result;

namespace {

// Stands for any text that does not read as a number. Values that read but are out of range get a
// message of their own.
constexpr const char* kInvalid = "Invalid input values";

// Infinity and NaN count as unreadable. The range checks further down rely on this, since a test
// such as "size <= 0" is false for NaN and would let it through.
std::optional<float> number(std::string_view text) {
  const std::optional<float> v = number_text::read_trimmed_number(text);
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

// A value as the form shows it: written with the decimals and read back.
float snapped(float value, int decimals) { return number(format_coord(value, decimals)).value_or(value); }

// A typed length or angle taken as the form would show it.
std::optional<float> typed(std::string_view text, int decimals) {
  const std::optional<float> v = number(text);
  if (!v) return std::nullopt;
  // Rounding comes before the range checks of the callers. With two decimals a typed 0.001 becomes
  // 0 and is then refused as not positive.
  return snapped(*v, decimals);
}

// The rotation text read and normalised; the text is rewritten with the
// normalised value. None when it does not read.
std::optional<float> typed_rotation(std::string& text, int decimals) {
  const std::optional<float> v = typed(text, decimals);
  if (!v) return std::nullopt;
  const float r = draft_rotation(*v);
  // The text changes as soon as the rotation reads, even if the caller goes on to refuse the form
  // because of another field. This is why the readers that have a rotation take the form by
  // non-const reference.
  text = format_coord(r, decimals);
  return r;
}

bool clockwise_points(const d::Ring& points) {
  core::geometry::RingF64 ring;
  ring.reserve(points.size());
  for (const d::Point& p : points) ring.push_back({p.x, p.y});
  return core::geometry::ring_shoelace_signed_area(ring) < 0.0;
}

// A star has no geometry type of its own. It is a polyline from whose points star parameters can
// be recovered.
bool is_star(const d::Shape& shape) { return star_params_of_shape(shape).has_value(); }

// Counts by the stored geometry type, so stars are included when polylines are counted.
template <class Kind>
std::size_t count_of(const std::vector<d::Shape>& shapes) {
  return static_cast<std::size_t>(std::count_if(shapes.begin(), shapes.end(), [](const d::Shape& s) {
    return std::holds_alternative<Kind>(s.geometry);
  }));
}

// Makes a fresh shape with the name from the form and carries over the layer, the group and the
// node smoothing of the edited one. Any other member has the value the constructor gives it, so a
// member added to Shape must be copied here if it is to survive an edit.
d::Shape rebuilt(const state::ShapeEditForm& form, const d::Shape& edited, d::ShapeGeometry geometry) {
  d::Shape shape(form.name_text, edited.layer_index, std::move(geometry));
  shape.vector_group_id = edited.vector_group_id;
  shape.node_edit_smooth = edited.node_edit_smooth;
  return shape;
}

// The kinds' own readings of the form, shared by the editors and the
// draft panels.
Result<d::Square> square_of(state::ShapeEditForm& form, d::Square square, int decimals) {
  // The square passed in supplies whatever the form has no field for: the edited geometry when
  // editing, a default one when drafting. It is a copy, so an early return changes nothing outside
  // apart from the rotation text.
  const auto x = typed(form.x_text, decimals);
  const auto y = typed(form.y_text, decimals);
  const auto w = typed(form.width_text, decimals);
  const auto h = typed(form.height_text, decimals);
  std::array<std::optional<float>, 4> radii;
  for (std::size_t i = 0; i < 4; ++i) radii[i] = typed(form.corner_radius_texts[i], decimals);
  const auto rotation = typed_rotation(form.rotation_text, decimals);
  if (!x || !y || !w || !h || !rotation || !std::all_of(radii.begin(), radii.end(), [](auto r) { return r.has_value(); })) {
    return Result<d::Square>::fail(kInvalid);
  }
  // Width and height are checked before the radii are limited, since the limit is worked out from
  // the rectangle.
  if (*w <= 0.0f || *h <= 0.0f) return Result<d::Square>::fail("Width and height must be positive");
  std::array<float, 4> given{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (*radii[i] < 0.0f) return Result<d::Square>::fail("Corner radii must not be negative");
    given[i] = *radii[i];
  }
  square.center_x = *x;
  square.center_y = *y;
  square.width = *w;
  square.height = *h;
  square.rotation = *rotation;
  // A radius that is too large is reduced to what the rectangle allows, while a negative one has
  // already been refused above. The limited values are stored as they come and are not rounded to
  // the decimals again.
  square.corner_radius = clamp_square_corner_radii_for_ui(given, *x, *y, *w, *h, *rotation);
  square.internal_corners = form.internal_corners;
  return square;
}

Result<d::Circle> circle_of(const state::ShapeEditForm& form, d::Circle circle, int decimals) {
  const auto x = typed(form.x_text, decimals);
  const auto y = typed(form.y_text, decimals);
  const auto size = typed(form.radius_text, decimals);
  if (!x || !y || !size) return Result<d::Circle>::fail(kInvalid);
  if (*size <= 0.0f) return Result<d::Circle>::fail("Size must be positive");
  circle.center_x = *x;
  circle.center_y = *y;
  // Halving can add a decimal, so the result is rounded once more: with two decimals a diameter of
  // 5.01 gives 2.505, which the form could not show.
  circle.radius = snapped(form.use_diameter ? *size * 0.5f : *size, decimals);
  circle.use_diameter = form.use_diameter;
  return circle;
}

Result<d::Ellipse> ellipse_of(state::ShapeEditForm& form, d::Ellipse ellipse, int decimals) {
  const auto x = typed(form.x_text, decimals);
  const auto y = typed(form.y_text, decimals);
  const auto sx = typed(form.width_text, decimals);
  const auto sy = typed(form.height_text, decimals);
  const auto rotation = typed_rotation(form.rotation_text, decimals);
  if (!x || !y || !sx || !sy || !rotation) return Result<d::Ellipse>::fail(kInvalid);
  if (*sx <= 0.0f || *sy <= 0.0f) return Result<d::Ellipse>::fail("Size must be positive");
  // The width and height texts hold diameters or radii depending on the switch. A typed 6 gives a
  // radius of 3 with the switch on and 6 with it off. load_shape_form applies the opposite factor,
  // and the two must stay in step.
  const float factor = form.use_diameter ? 0.5f : 1.0f;
  ellipse.center_x = *x;
  ellipse.center_y = *y;
  ellipse.radius_x = snapped(*sx * factor, decimals);
  ellipse.radius_y = snapped(*sy * factor, decimals);
  ellipse.rotation = *rotation;
  ellipse.use_diameter = form.use_diameter;
  return ellipse;
}

Result<d::Polygon> polygon_of(state::ShapeEditForm& form, d::Polygon polygon, int decimals) {
  const auto x = typed(form.x_text, decimals);
  const auto y = typed(form.y_text, decimals);
  const auto size = typed(form.radius_text, decimals);
  const auto sides = read_count(form.count_text);
  const auto rotation = typed_rotation(form.rotation_text, decimals);
  // Unreadable fields are refused first, because the checks below dereference the values.
  if (!x || !y || !size || !sides || !rotation) return Result<d::Polygon>::fail(kInvalid);
  // Both reasons are told when both apply, one line each.
  std::string refusal;
  if (*size <= 0.0f) refusal = "Radius must be positive";
  // The line break goes in only when a reason is already there. A radius of 0 with 2 sides gives
  // two lines, and 2 sides alone give one.
  if (*sides < 3) refusal += (refusal.empty() ? "" : "\n") + std::string("Number of sides must be at least 3");
  // The message quotes the same constant that is tested, so the limit told to the user follows the
  // one applied.
  if (*sides > core_types::work_limits::kMaxPolygonSides) {
    refusal += (refusal.empty() ? "" : "\n") + std::string("Number of sides must be at most ") +
               std::to_string(core_types::work_limits::kMaxPolygonSides);
  }
  if (!refusal.empty()) return Result<d::Polygon>::fail(refusal);
  polygon.center_x = *x;
  polygon.center_y = *y;
  polygon.radius = snapped(form.use_diameter ? *size * 0.5f : *size, decimals);
  polygon.use_diameter = form.use_diameter;
  polygon.sides = *sides;
  polygon.rotation = *rotation;
  return polygon;
}

Result<d::Polyline> star_of(state::ShapeEditForm& form, d::Polyline line, int decimals) {
  const auto x = typed(form.x_text, decimals);
  const auto y = typed(form.y_text, decimals);
  const auto outer = typed(form.radius_text, decimals);
  const auto points = read_count(form.count_text);
  const auto percent = typed(form.inner_percent_text, decimals);
  const auto rotation = typed_rotation(form.rotation_text, decimals);
  if (!x || !y || !outer || !points || !percent || !rotation) return Result<d::Polyline>::fail(kInvalid);
  if (*outer <= 0.0f) return Result<d::Polyline>::fail("Outer radius must be positive");
  if (*points < 2) return Result<d::Polyline>::fail("Point count must be at least 2");
  // The count is bounded before the points are built, so a huge typed number cannot lead to an
  // equally huge point list.
  if (*points > kMaxStarPoints) {
    return Result<d::Polyline>::fail("Point count must be at most " + std::to_string(kMaxStarPoints));
  }
  const float ratio = *percent / 100.0f;
  // Both ends are excluded: 0 would put the inner corners on the centre, and 100 would put them on
  // the outer circle. The bounds are tested on the ratio, so 25 percent passes as 0.25.
  if (!(ratio > 0.0f && ratio < 1.0f)) {
    return Result<d::Polyline>::fail("Inner radius percent must be between 0 and 100");
  }
  line.points = star_polyline_points_from_params({*points, *x, *y, *outer, ratio, *rotation});
  // Leaves out the last point, which repeats the first to close the outline; 11 points stand for
  // 10 corners.
  const std::size_t corners = line.points.size() - 1;
  // Fillets are matched to corners by position. If the point count of the star changed, the old
  // entries would land on other corners, so they are dropped; with the same number of corners they
  // stay.
  if (line.corner_fillets.size() != corners) line.corner_fillets.clear();
  if (line.fillet_type.size() != corners) line.fillet_type.clear();
  line.clockwise = clockwise_points(line.points);
  line.rotation = 0.0f;  // the turn is built into the points
  return line;
}

// Passes a refusal on with its message and wraps a finished geometry into a shape. Callers have to
// name Kind explicitly, because it cannot be deduced from a lambda handed over as std::function.
template <class Kind>
Result<d::Shape> as_shape(Result<Kind> made, const std::function<d::Shape(Kind)>& wrap) {
  if (!made) return Result<d::Shape>::fail(made.message());
  return wrap(std::move(made).value());
}

}  // namespace

ShapeEditorKind shape_editor_kind(const d::Shape& shape) {
  if (std::holds_alternative<d::Square>(shape.geometry)) return ShapeEditorKind::square;
  if (std::holds_alternative<d::Circle>(shape.geometry)) return ShapeEditorKind::circle;
  if (std::holds_alternative<d::Ellipse>(shape.geometry)) return ShapeEditorKind::ellipse;
  if (std::holds_alternative<d::Polygon>(shape.geometry)) return ShapeEditorKind::polygon;
  if (std::holds_alternative<d::Polyline>(shape.geometry)) {
    // The kind of a polyline is worked out from its points on every call. Once no star parameters
    // can be recovered from them, the same shape is edited as a plain polyline.
    return is_star(shape) ? ShapeEditorKind::star : ShapeEditorKind::polyline;
  }
  return ShapeEditorKind::none;
}

// Compares exactly, so radii of 2, 2, 2 and 2.001 already count as different.
bool corner_radii_differ(const d::Square& square) {
  const std::array<float, 4>& r = square.corner_radius;
  return !(r[0] == r[1] && r[1] == r[2] && r[2] == r[3]);
}

// Writes only the fields that the shape's kind uses. The others keep the texts they had, so a
// reader for another kind must not be run on the form without loading it again.
void load_shape_form(state::ShapeEditForm& form, const d::Shape& shape, std::size_t index, int decimals) {
  const auto text = [decimals](float v) { return format_coord(v, decimals); };
  form.name_text = shape.name;
  form.edit_target = index;
  if (const auto* square = std::get_if<d::Square>(&shape.geometry)) {
    form.x_text = text(square->center_x);
    form.y_text = text(square->center_y);
    form.width_text = text(square->width);
    form.height_text = text(square->height);
    form.rotation_text = text(square->rotation);
    for (std::size_t i = 0; i < 4; ++i) form.corner_radius_texts[i] = text(square->corner_radius[i]);
    form.internal_corners = square->internal_corners;
  } else if (const auto* circle = std::get_if<d::Circle>(&shape.geometry)) {
    form.x_text = text(circle->center_x);
    form.y_text = text(circle->center_y);
    // Mirrors circle_of: a radius of 5 kept as a diameter is shown as 10, and 10 is halved to 5
    // when the form is read.
    form.radius_text = text(circle->use_diameter ? circle->radius * 2.0f : circle->radius);
    form.use_diameter = circle->use_diameter;
  } else if (const auto* ellipse = std::get_if<d::Ellipse>(&shape.geometry)) {
    const float factor = ellipse->use_diameter ? 2.0f : 1.0f;
    form.x_text = text(ellipse->center_x);
    form.y_text = text(ellipse->center_y);
    form.width_text = text(ellipse->radius_x * factor);
    form.height_text = text(ellipse->radius_y * factor);
    form.rotation_text = text(ellipse->rotation);
    form.use_diameter = ellipse->use_diameter;
  } else if (const auto* polygon = std::get_if<d::Polygon>(&shape.geometry)) {
    form.x_text = text(polygon->center_x);
    form.y_text = text(polygon->center_y);
    form.radius_text = text(polygon->use_diameter ? polygon->radius * 2.0f : polygon->radius);
    form.count_text = std::to_string(polygon->sides);
    form.rotation_text = text(polygon->rotation);
    form.use_diameter = polygon->use_diameter;
  } else if (const auto* line = std::get_if<d::Polyline>(&shape.geometry)) {
    // The star's centre, radius, ratio and turn are recovered from its points, as the polyline has
    // no members for them. star_of later builds the points anew from these texts.
    if (const std::optional<StarParams> star = star_params_of_shape(shape)) {
      form.x_text = text(star->center_x);
      form.y_text = text(star->center_y);
      form.radius_text = text(star->outer_radius);
      // The ratio is shown as a percentage, 0.25 as 25, and star_of divides by 100 again.
      form.inner_percent_text = text(star->inner_ratio * 100.0f);
      form.count_text = std::to_string(star->points);
      form.rotation_text = text(star->rotation);
    } else {
      // A plain polyline puts just its rotation into the form. Its points go through
      // polyline_edit_texts.
      form.rotation_text = text(line->rotation);
    }
  }
}

Result<d::Shape> shape_from_form(state::ShapeEditForm& form, const d::Shape& edited, int decimals) {
  using R = Result<d::Shape>;
  // Captures by reference, which is fine because the wrapper is called before this function
  // returns. The name is therefore read from the form after the reader has finished with it.
  const auto wrap = [&](auto geometry) { return rebuilt(form, edited, d::ShapeGeometry(std::move(geometry))); };
  // The kind comes from the edited shape and not from the form, so each std::get below asks for
  // the type the geometry really holds.
  switch (shape_editor_kind(edited)) {
    case ShapeEditorKind::square:
      return as_shape<d::Square>(square_of(form, std::get<d::Square>(edited.geometry), decimals), wrap);
    case ShapeEditorKind::circle:
      return as_shape<d::Circle>(circle_of(form, std::get<d::Circle>(edited.geometry), decimals), wrap);
    case ShapeEditorKind::ellipse:
      return as_shape<d::Ellipse>(ellipse_of(form, std::get<d::Ellipse>(edited.geometry), decimals), wrap);
    case ShapeEditorKind::polygon:
      return as_shape<d::Polygon>(polygon_of(form, std::get<d::Polygon>(edited.geometry), decimals), wrap);
    case ShapeEditorKind::star:
      return as_shape<d::Polyline>(star_of(form, std::get<d::Polyline>(edited.geometry), decimals), wrap);
    // Plain polylines are refused here because their points are not in the form;
    // polyline_from_form handles them.
    case ShapeEditorKind::polyline:
    case ShapeEditorKind::none:
      break;
  }
  return R::fail("This shape is not edited with this form.");
}

Result<d::Shape> shape_from_draft_form(state::ShapeEditForm& form, ShapeEditorKind kind,
                                       const std::vector<d::Shape>& shapes, std::uint64_t layer, int decimals) {
  const auto named = [&](const char* prefix, std::size_t existing) {
    return [layer, prefix, existing](auto geometry) {
      // The number is one more than the count of existing shapes of this kind: three squares lead
      // to "Square 4". It does not look at the names already in use.
      return d::Shape(std::string(prefix) + " " + std::to_string(existing + 1), layer,
                      d::ShapeGeometry(std::move(geometry)));
    };
  };
  switch (kind) {
    case ShapeEditorKind::square:
      // The empty braces start from a default geometry, so members without a form field keep their
      // defaults.
      return as_shape<d::Square>(square_of(form, {}, decimals), named("Square", count_of<d::Square>(shapes)));
    case ShapeEditorKind::circle:
      return as_shape<d::Circle>(circle_of(form, {}, decimals), named("Circle", count_of<d::Circle>(shapes)));
    case ShapeEditorKind::ellipse:
      return as_shape<d::Ellipse>(ellipse_of(form, {}, decimals), named("Ellipse", count_of<d::Ellipse>(shapes)));
    case ShapeEditorKind::polygon:
      return as_shape<d::Polygon>(polygon_of(form, {}, decimals), named("Polygon", count_of<d::Polygon>(shapes)));
    case ShapeEditorKind::star: {
      // Stars are counted by their recovered parameters, since counting the geometry type would
      // take in plain polylines too.
      const std::size_t stars = static_cast<std::size_t>(std::count_if(shapes.begin(), shapes.end(), is_star));
      return as_shape<d::Polyline>(star_of(form, {}, decimals), named("Star", stars));
    }
    case ShapeEditorKind::polyline:
    case ShapeEditorKind::none:
      break;
  }
  return Result<d::Shape>::fail("This shape is not drafted with this form.");
}

// The two lists run in parallel, one entry per point in path order, and must keep equal lengths
// when points are added or removed. The direction starts out as the one computed from the points,
// not the one stored in the polyline.
PolylineEditTexts polyline_edit_texts(const d::Polyline& polyline, int decimals) {
  PolylineEditTexts texts;
  for (const d::Point& p : polyline.points) {
    texts.x.push_back(format_coord(p.x, decimals));
    texts.y.push_back(format_coord(p.y, decimals));
  }
  texts.clockwise = clockwise_points(polyline.points);
  return texts;
}

std::optional<d::Shape> polyline_from_form(state::ShapeEditForm& form, const PolylineEditTexts& texts,
                                           const d::Shape& edited, int decimals) {
  const auto* line = std::get_if<d::Polyline>(&edited.geometry);
  // Refuses other geometries, an empty point list, and lists of unequal length. The last check
  // lets the loop use one index for both.
  if (line == nullptr || texts.x.empty() || texts.x.size() != texts.y.size()) return std::nullopt;
  // Copying the line first keeps the members that the form does not offer; only the points, the
  // rotation and the direction are replaced below.
  d::Polyline out = *line;
  out.points.clear();
  for (std::size_t i = 0; i < texts.x.size(); ++i) {
    const auto x = typed(texts.x[i], decimals);
    const auto y = typed(texts.y[i], decimals);
    // One unreadable coordinate refuses the whole edit, as leaving out a point would change the
    // path unnoticed.
    if (!x || !y) return std::nullopt;
    out.points.push_back({*x, *y});
  }
  // Unlike a coordinate, an unreadable rotation does not refuse the edit. The polyline keeps the
  // rotation it had.
  if (const auto rotation = typed_rotation(form.rotation_text, decimals)) out.rotation = *rotation;
  // The chosen direction counts only for an open path outside a group. The test uses the newly
  // typed points, so moving the last point onto the first closes the path, and the direction is
  // computed from then on.
  const bool chosen = !edited.vector_group_id && open_path(out.points);
  out.clockwise = chosen ? texts.clockwise : clockwise_points(out.points);
  return rebuilt(form, edited, std::move(out));
}

bool open_path(const std::vector<core::geometry::PointF32>& points) {
  // Fewer than three points cannot enclose anything, so such a path counts as open even when its
  // two ends coincide.
  if (points.size() < 3) return true;
  const core::geometry::PointF32 first = points.front();
  const core::geometry::PointF32 last = points.back();
  // Both coordinates have to agree within a millionth for the path to count as closed. An exact
  // copy of the first point passes with a difference of 0, while ends that share only x leave it
  // open.
  return !(std::fabs(first.x - last.x) < 0.000001f && std::fabs(first.y - last.y) < 0.000001f);
}

// Follows the same two conditions as polyline_from_form, no group and an open path, but looks at
// the stored points. Change them together, or a choice could be offered that is then ignored.
bool offers_winding_choice(const d::Shape& shape) {
  const auto* line = std::get_if<d::Polyline>(&shape.geometry);
  return line != nullptr && !shape.vector_group_id && open_path(line->points);
}

std::optional<d::Shape> polyline_from_draft(const std::vector<core::geometry::PointF32>& points,
                                            const std::vector<d::Shape>& shapes, std::uint64_t layer) {
  // A line needs two points; with fewer there is no shape, and no message is given.
  if (points.size() < 2) return std::nullopt;
  d::Polyline line;
  line.points = points;
  // A draft has no choice of direction, so it is computed from the points. Two points enclose no
  // area and come out as not clockwise.
  line.clockwise = clockwise_points(points);
  // The count includes stars, so one star and one plain polyline lead to "Polyline 3".
  return d::Shape("Polyline " + std::to_string(count_of<d::Polyline>(shapes) + 1), layer, std::move(line));
}

}  // namespace app::drawing_ops
