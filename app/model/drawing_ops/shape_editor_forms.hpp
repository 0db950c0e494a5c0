#pragma once
// What the shape editors and the new-shape panels do with the form: which
// editor a shape gets, filling the form's texts from a shape, the shape that
// "Save Changes" makes of the texts, the shapes the draft panels create, and
// the typed texts of the polyline panels. The show_ functions draw; these
// decide.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace core::drawing {
class Drawing;
}
namespace core::undo_manager {
class UndoManager;
}

namespace app::drawing_ops {

// The editor of a shape: stars are closed polylines that read as stars.
enum class ShapeEditorKind : std::uint8_t { none, square, circle, ellipse, polygon, star, polyline };
ShapeEditorKind shape_editor_kind(const core::drawing::Shape& shape);

// The form's texts from the shape, lengths and angles with `decimals`
// decimals, counts as whole numbers; the edit target becomes `index`.
// Texts of other kinds are left as they are.
void load_shape_form(state::ShapeEditForm& form, const core::drawing::Shape& shape, std::size_t index, int decimals);

// Whether a rectangle's four corner radii are not all the same, so the
// editor opens with a field per corner.
bool corner_radii_differ(const core::drawing::Square& square);

// "Save Changes" of the rectangle, circle, ellipse, polygon and star
// editors: the edited shape rebuilt from the form (name, layer, group and
// what the form does not show kept), or the message that says why not
// (several reasons one per line).
// The rotation text is rewritten normalised when it reads.
core_types::Result<core::drawing::Shape> shape_from_form(state::ShapeEditForm& form, const core::drawing::Shape& edited,
                                                         int decimals);

// The shape a draft panel's "Save Changes" adds, named "<Kind> {n}" with n
// one more than the shapes of that kind in `shapes` (stars: the polylines
// that read as stars), on `layer`.
core_types::Result<core::drawing::Shape> shape_from_draft_form(state::ShapeEditForm& form, ShapeEditorKind kind,
                                                               const std::vector<core::drawing::Shape>& shapes,
                                                               std::uint64_t layer, int decimals);

// ---- Polylines ---------------------------------------------------------------

// The typed texts of the polyline draft panel.
struct PolylineEntryTexts {
  std::string start_x;
  std::string start_y;
  std::string angle;
  std::string length;
  std::string end_x;
  std::string end_y;
};

// The texts of the polyline editor: one X and one Y per point, and the
// winding (true: clockwise).
struct PolylineEditTexts {
  std::vector<std::string> x;
  std::vector<std::string> y;
  bool clockwise = false;
};
PolylineEditTexts polyline_edit_texts(const core::drawing::Polyline& polyline, int decimals);

// A path counts as open with fewer than 3 points or when its first and
// last points differ by 0.000001 or more in X or Y.
bool open_path(const std::vector<core::geometry::PointF32>& points);
// Whether the polyline editor lets the user choose the winding: an open
// polyline that belongs to no vector group.
bool offers_winding_choice(const core::drawing::Shape& shape);

// "Save Changes" of the polyline editor: every point text must read; the
// rotation keeps the shape's when its text does not read. An open path of
// no vector group takes the chosen winding, any other the winding of its
// points.
std::optional<core::drawing::Shape> polyline_from_form(state::ShapeEditForm& form, const PolylineEditTexts& texts,
                                                       const core::drawing::Shape& edited, int decimals);

// "Polyline {n}": n one more than the polylines of the drawing; none for
// fewer than 2 points.
std::optional<core::drawing::Shape> polyline_from_draft(const std::vector<core::geometry::PointF32>& points,
                                                        const std::vector<core::drawing::Shape>& shapes,
                                                        std::uint64_t layer);

}  // namespace app::drawing_ops
