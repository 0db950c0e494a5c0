/*
 * Turns one edit from the placed model's editor into a change of the Model3d at an index. apply
 * reads the unit, the material and the reference point from the project first, then builds a
 * callback that picks a handler by the type the Edit variant holds. The callback goes to
 * drawing_ops::apply_model_change, whose result is returned as it is. Handlers that must refuse a
 * value simply leave the model untouched.
 */
#include "app/model/shape_panels/model_apply.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/model3d_editor.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels::model {

namespace model_apply {

// Inherits the call operators of all the lambdas into one overload set, so std::visit picks the
// handler by type. An Edit alternative that no lambda accepts fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Sets one side of the footprint; the other follows it unless free. A
// side that is not a finite length above 0 changes nothing.
void set_side(m::Model3d& model, std::size_t axis, float value) {
  if (!std::isfinite(value) || !(value > 0.0f)) return;
  const std::size_t other = axis == 0 ? 1 : 0;
  const float old = model.size[axis];
  // Scaled while the old side is still known: 100 x 60 with a new width of 50 gives a length of 60
  // * 50 / 100 = 30. An old side of 0 has no ratio, so the other side stays.
  if (model.sizing != m::ModelSizing::Free && old > 0.0f) model.size[other] *= value / old;
  model.size[axis] = value;
}

}  // namespace model_apply

// The middle lies half a width and half a length from a corner origin, with y growing upwards: 600
// x 400 from TopLeft gives {300, -200}.
std::array<float, 2> sheet_centre(core_types::units::ReferencePoint point, float width, float length) {
  using core_types::units::ReferencePoint;
  const float w = width / 2.0f;
  const float l = length / 2.0f;
  switch (point) {
    case ReferencePoint::TopLeft: return {w, -l};
    case ReferencePoint::TopRight: return {-w, -l};
    case ReferencePoint::Center: return {0.0f, 0.0f};
    case ReferencePoint::BottomLeft: return {w, l};
    case ReferencePoint::BottomRight: return {-w, l};
  }
  // Reached only by a value outside the enumerators, which is treated as Center.
  return {0.0f, 0.0f};
}

bool side_click_commits(const m::Model3d& model, m::ModelUp clicked) {
  // A custom orientation matches no side and gives an empty optional, so any click commits.
  const std::optional<m::ModelUp> side = m::model_up_of(model.orientation);
  return !side || *side != clicked;
}

int precision(core_types::units::Unit unit) { return unit == core_types::units::Unit::Inch ? 3 : 1; }

bool apply(ui_memory::UiMemory& memory, core::project_store::Project& project, std::size_t index, const Edit& edit,
           bool merge) {
  const core_types::units::Unit unit = project.unit;
  const float sheet_w = project.width();
  const float sheet_l = project.height();
  const float thickness = project.thickness();
  const std::array<float, 2> middle = sheet_centre(project.reference_point, sheet_w, sheet_l);
  const auto change = [&](m::Model3d& model) {
    std::visit(model_apply::Overloaded{
                   [&](const Zero& e) { model.zero = e.zero; },
                   [&](const Mirror& e) {
                     model.mirror_x = e.x;
                     model.mirror_y = e.y;
                   },
                   [&](const Width& e) { model_apply::set_side(model, 0, e.value); },
                   [&](const Length& e) { model_apply::set_side(model, 1, e.value); },
                   [&](const Sizing& e) {
                     model.sizing = e.sizing;
                     if (e.sizing == m::ModelSizing::FitToSheet) model.fit_to_sheet(sheet_w, sheet_l);
                   },
                   [&](const RealSize&) { model.reset_size(unit); },
                   [&](const FitToSheet&) { model.fit_to_sheet(sheet_w, sheet_l); },
                   [&](const Depth& e) {
                     // Unlike width and length, a depth of 0 is accepted.
                     if (std::isfinite(e.value) && e.value >= 0.0f) model.size[2] = e.value;
                   },
                   [&](const Rotation& e) { model.rotation = e.degrees; },
                   [&](const Base& e) { model.base_height = e.height; },
                   [&](const Centre& e) { model.center = {e.x, e.y}; },
                   [&](const CentreOnSheet&) { model.center = middle; },
                   [&](const FitDepth&) {
                     // With a thickness of 20, a base of 5 leaves 15 and a base of 25 leaves 0
                     // instead of -5. In the other zero modes the base does not count.
                     const float room = model.zero == m::ModelZero::StockBottom
                                            ? std::max(thickness - model.base_height, 0.0f)
                                            : thickness;
                     model.size[2] = room;
                   },
                   [&](const SideUp& e) { model.set_up(e.up, unit); },
               },
               edit);
  };
  return drawing_ops::apply_model_change(project, memory, index, change, merge);
}

}  // namespace app::shape_panels::model
