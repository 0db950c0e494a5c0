/*
 * Turns one frame of pointer input into a hover preview and, on a click, into an undoable trim of
 * the project. Each active frame maps the pointer to world units, looks up the span under it and
 * stores the result in the draft state, which the overlay reads to build its stroke. A click acts
 * only if that same frame found a span, and it reuses the frame's point and tolerance.
 */
#include "app/model/canvas/trim_tool.hpp"

#include <algorithm>
#include <utility>

#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/edits/trim_apply.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/trim/trim_span.hpp"

namespace app::canvas::trim_tool {

using core::undo_manager::UndoManager;

namespace {

float pick_tolerance(const CoordinateTransformer& transform) {
  // Window pixels per world unit. A material 200 units wide drawn over 400 pixels gives 2, so the
  // 12 pixel reach becomes 6 units and feels the same at any zoom.
  const float scale = (transform.material_rect.right - transform.material_rect.left) / transform.material_width;
  // The floor keeps the division finite when the material rect has no width.
  return kTrimPickPixels / std::max(scale, 1e-6f);
}

std::optional<state::TrimPreview> preview_at(const core::project_store::Project& project, Point world,
                                             float tolerance) {
  const auto found = core::geometry::trim::preview_trim_for_unit(project.drawing().shapes(), project.unit, world.x,
                                                                 world.y, tolerance);
  if (!found) return std::nullopt;
  return state::TrimPreview{found->points, found->shape_index, found->whole};
}

}  // namespace

core::geometry::trim::TrimOutcome trim_on_project(core::project_store::ProjectStore& project,
                                                  toolpath_sync::ToolpathStore& store, bool join, float x, float y,
                                                  float pick_tolerance) {
  toolpath_sync::save_toolpaths_to_project(project, store);
  core::project_store::Project& p = project.project;
  // The click's steps are collected apart and go into the sheet's history
  // as one batch.
  UndoManager history = std::move(p.undo_manager());
  // The trim records its steps through the project's own undo manager, so a collecting one stands
  // in for it. A return added before the history is moved back would leave the project without it.
  p.undo_manager() = UndoManager::collecting();
  core::geometry::trim::TrimOutcome outcome = core::geometry::trim::apply_trim_to_project(p, join, x, y, pick_tolerance);
  // Take the steps out before the restore below, which overwrites the manager holding them.
  std::vector<core::undo_manager::UndoAction> steps = std::move(p.undo_manager().undo_stack);
  p.undo_manager() = std::move(history);
  // A click that recorded nothing must not leave an empty undo step.
  if (!steps.empty()) p.undo_manager().add_batch_action(std::move(steps));
  if (outcome.changed) toolpath_sync::sync_project_toolpaths(project, store);
  return outcome;
}

TrimFrame update_trim_tool(const TrimInput& input, std::optional<state::TrimDraftState>& state,
                           core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                           const CoordinateTransformer& transform) {
  TrimFrame out;
  if (!state) return out;
  if (!input.may_act || !input.pointer) {
    // Without this the overlay would go on drawing the last span after the pointer has left.
    state->preview.reset();
    return out;
  }
  const Point world = transform.to_world(*input.pointer);
  const float tolerance = pick_tolerance(transform);
  state->preview = preview_at(project.project, world, tolerance);
  out.pointing_hand = state->preview.has_value();
  out.busy = true;
  if (!input.clicked || !state->preview) return out;
  core::geometry::trim::TrimOutcome outcome = trim_on_project(project, store, input.join, world.x, world.y, tolerance);
  if (!outcome.changed) return out;
  // The trim changed the shapes, so the preview found above may name a span or an index that is
  // gone.
  state->preview = preview_at(project.project, world, tolerance);
  out.pointing_hand = state->preview.has_value();
  out.changed = true;
  out.selection = std::move(outcome.selected);
  return out;
}

std::optional<TrimStroke> trim_overlay(const std::optional<state::TrimDraftState>& state,
                                       const CoordinateTransformer& transform) {
  if (!state || !state->preview || state->preview->points.size() < 2) return std::nullopt;
  TrimStroke stroke;
  stroke.width = state->preview->whole_path ? 3.0f : 2.6f;
  stroke.points.reserve(state->preview->points.size());
  for (const auto& p : state->preview->points) stroke.points.push_back(transform.to_screen({p.x, p.y}));
  return stroke;
}

}  // namespace app::canvas::trim_tool
