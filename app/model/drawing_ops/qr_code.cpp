/*
 * Builds a QR code as a region shape in a laser project and keeps its stored record, form texts,
 * preview and toolpaths in step with it. A draft starts new or is read back from an installed
 * group, takes the typed texts, and is then installed by the panel or the dialog through the same
 * function. The vector group id ties the shapes to their record in `qr_code_groups`. Editing swaps
 * the group's shapes for a rebuilt one as a single undo step, and moving the shapes updates the
 * record from their bounding box.
 */
#include "app/model/drawing_ops/qr_code.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "app/model/base/number_text.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/qr_payload.hpp"
#include "core_types/number_text.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using core::drawing::Region;
using core::drawing::Shape;
using core::project_store::Project;
using core::project_store::ProjectStore;
using core_types::Result;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

// Shared by the preview, the check of a draft and the size recovered after a move. They have to
// agree on this margin, or a moved code would get a size the preview does not match.
constexpr std::uint8_t kQuietZone = 4;

struct Box {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  float larger_side() const { return std::max(width(), height()); }
  float center_x() const { return (min_x + max_x) * 0.5f; }
  float center_y() const { return (min_y + max_y) * 0.5f; }
};

// The result is ascending, which the binary searches in `repointed` and the back-to-front removal
// in `install_qr_code_shapes` rely on. A shape without a group does not match, whatever the id.
std::vector<std::size_t> group_indices(const std::vector<Shape>& shapes, std::uint32_t group_id) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i].vector_group_id == group_id) out.push_back(i);
  }
  return out;
}

// Nothing for an empty list, which is how callers learn that a group has no shapes left. The
// indices are not checked, so they must come from the same `shapes`.
std::optional<Box> union_box(const std::vector<Shape>& shapes, const std::vector<std::size_t>& indices) {
  std::optional<Box> box;
  for (const std::size_t i : indices) {
    const auto b = shapes[i].bounding_box();
    if (!box) {
      box = Box{b.min_x, b.min_y, b.max_x, b.max_y};
      continue;
    }
    box->min_x = std::min(box->min_x, b.min_x);
    box->min_y = std::min(box->min_y, b.min_y);
    box->max_x = std::max(box->max_x, b.max_x);
    box->max_y = std::max(box->max_y, b.max_y);
  }
  return box;
}

// The turn of the group's first shape when it is a region, else 0.
float region_rotation(const Shape& shape) {
  const auto* region = std::get_if<Region>(&shape.geometry);
  return region ? region->rotation : 0.0f;
}

// Where a toolpath's shapes are after the shapes at `removed` (ascending)
// went and the rebuilt code was appended at `new_index`: a removed shape
// becomes the new one (listed once), the others close up.
std::vector<std::uint64_t> repointed(const std::vector<std::uint64_t>& indices,
                                     const std::vector<std::size_t>& removed, std::size_t new_index) {
  // With five shapes, `removed` 1 and 3 and the new code at 3, the list 0, 1, 3, 4 becomes 0, 3,
  // 2: shape 1 turns into the new one, 3 is dropped as a repeat, and 4 closes up by two. The order
  // of the list is kept.
  std::vector<std::uint64_t> out;
  bool new_listed = false;
  for (const std::uint64_t index : indices) {
    if (std::binary_search(removed.begin(), removed.end(), static_cast<std::size_t>(index))) {
      if (!new_listed) out.push_back(new_index);
      new_listed = true;
      continue;
    }
    // The distance to the lower bound is the number of removed shapes below this one, which is how
    // far it moves down.
    const auto below = std::lower_bound(removed.begin(), removed.end(), static_cast<std::size_t>(index));
    out.push_back(index - static_cast<std::uint64_t>(below - removed.begin()));
  }
  return out;
}

void repoint_toolpaths(Project& project, const std::vector<std::size_t>& removed, std::size_t new_index,
                       core::undo_manager::UndoManager& recorder) {
  core::project_store::ToolpathMap& toolpaths = project.toolpaths();
  std::size_t position = 0;
  // `position` is counted in the loop header so that toolpaths skipped by `continue` still count;
  // the undo step needs the place in the map.
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it, ++position) {
    core::project_store::Toolpath updated = it->second;
    updated.shape_indices = repointed(it->second.shape_indices, removed, new_index);
    if (updated.shape_indices == it->second.shape_indices) continue;
    const bool cuts_code = std::any_of(it->second.shape_indices.begin(), it->second.shape_indices.end(),
                                       [&](std::uint64_t i) {
                                         return std::binary_search(removed.begin(), removed.end(),
                                                                   static_cast<std::size_t>(i));
                                       });
    if (cuts_code) updated.gcode.clear();  // the code changed: generate it again
    const std::string& name = it->first;
    const bool is_visible = project.toolpath_shown(name);
    const bool is_imperial = project.toolpath_tool_in_inches(name);
    // Has to come before the assignment below: `it->second` still holds the old toolpath here, and
    // `updated` is moved from afterwards. Name, visibility and unit are the same on both sides
    // because an edit of the code does not touch them.
    recorder.add_toolpath_updated_action(name, name, it->second, updated, is_visible, is_visible, is_imperial,
                                         is_imperial, position);
    it.value() = std::move(updated);
  }
}

bool is_laser(const Project& project) {
  return project.machine_type == core_types::machine::MachineType::LaserCutter;
}

}  // namespace

std::string format_coord(float value, int decimals) {
  std::string out;
  // A negative `decimals` is raised to 0 before the cast, since -1 as an unsigned number would ask
  // for an enormous count of digits. A value that cannot be written shows as "0".
  if (!core_types::number_text::append_fixed(out, value, static_cast<std::uint64_t>(std::max(decimals, 0)))) {
    return "0";
  }
  return out;
}

// Overwrites whatever is typed in the three fields, so it belongs where the draft changed from
// outside the form, not while the user is typing.
void refresh_qr_form_texts(UiMemory& memory, const QrCodeDraftState& draft, int decimals) {
  memory.set(slots::qr_draft_center_x_form, format_coord(draft.center_x, decimals));
  memory.set(slots::qr_draft_center_y_form, format_coord(draft.center_y, decimals));
  memory.set(slots::qr_draft_rotation_form, format_coord(draft.rotation, decimals));
}

// Takes over text that may not have reached the draft yet, just before an install. A field with no
// stored text, or with text that does not read as a finite number, leaves the draft's value as it
// was.
void flush_draft_form_inputs(const UiMemory& memory, QrCodeDraftState& draft) {
  const std::pair<std::optional<std::string>, float*> fields[] = {
      {memory.get(slots::qr_draft_center_x_form), &draft.center_x},
      {memory.get(slots::qr_draft_center_y_form), &draft.center_y},
      {memory.get(slots::qr_draft_rotation_form), &draft.rotation}};
  for (const auto& [text, value] : fields) {
    if (!text) continue;
    if (const std::optional<float> read = number_text::read_trimmed_number(*text); read && std::isfinite(*read)) {
      *value = *read;
    }
  }
}

Result<std::string> resolved_draft_payload(const QrCodeDraftState& draft) {
  return core::qr_code::resolved_payload(draft);
}

void update_qr_code_preview(UiMemory& memory, const QrCodeDraftState& draft) {
  // A code being edited is already in the drawing, so it gets no preview on top.
  if (draft.editing_group) {
    memory.remove(slots::qr_code_preview_rects);
    return;
  }
  // When the payload or the squares cannot be made, the empty list is still written, which clears
  // the preview of the last good draft.
  QrPreviewRects rects;
  if (Result<std::string> payload = resolved_draft_payload(draft); payload) {
    core::qr_code::QrCodeOptions options;
    options.payload = std::move(payload.value());
    options.total_size_mm = draft.total_size_mm;
    options.center_x = draft.center_x;
    options.center_y = draft.center_y;
    options.ecc = draft.ecc;
    options.quiet_zone_modules = kQuietZone;
    if (const auto squares = core::qr_code::generate_qr_squares(options); squares) {
      for (const core::qr_code::QrSquare& s : squares.value()) rects.push_back({s.center_x, s.center_y, s.width, s.height});
    }
  }
  memory.set(slots::qr_code_preview_rects, std::move(rects));
}

// Whatever can fail is tried before the drawing is touched, so a failed result leaves shapes,
// records, toolpaths and history as they were.
Result<InstalledQrCode> install_qr_code_shapes(ProjectStore& store, const QrCodeDraftState& draft,
                                               toolpath_sync::ToolpathStore& toolpaths) {
  Project& project = store.project;
  if (!is_laser(project)) return Result<InstalledQrCode>::fail(std::string(kQrLaserOnlyMessage));
  // Copies the stored part of the draft and leaves out what belongs to the form, such as
  // `editing_group`.
  const core::qr_code::StoredQrCode record = static_cast<const core::qr_code::StoredQrCode&>(draft);
  Result<core::drawing::ShapeGeometry> geometry = core::qr_code::rebuild_qr_region_geometry(
      record, draft.center_x, draft.center_y, draft.total_size_mm, draft.rotation);
  if (!geometry) return Result<InstalledQrCode>::fail(geometry.message());
  // Points into `geometry`, which is moved into the shape below; `region` must not be used after
  // that.
  const auto* region = std::get_if<Region>(&geometry.value());
  if (region == nullptr || region->components.empty()) {
    return Result<InstalledQrCode>::fail("QR code produced no drawable modules.");
  }

  core::drawing::Drawing& drawing = project.drawing();
  Shape shape(core::qr_code::list_title(record), project.current_layer, std::move(geometry.value()));

  // A new code takes a fresh group id, set on the shape before the shape is moved into the
  // drawing, and files the record under the same id.
  if (!draft.editing_group) {
    const std::uint32_t id = drawing.take_vector_group_id();
    shape.vector_group_id = id;
    drawing.add_shape_as_built(std::move(shape), project.undo_manager());
    drawing.qr_code_groups.insert_or_assign(id, record);
    return InstalledQrCode{drawing.shapes().size() - 1, 1, id};
  }

  // An edit: the toolpaths the interface holds go into the project first, so
  // the re-pointing below sees (and keeps) every one of them.
  toolpath_sync::save_toolpaths_to_project(store, toolpaths);
  const std::uint32_t id = *draft.editing_group;
  shape.vector_group_id = id;
  // Collects the steps apart from the project's history, so that removal, addition, toolpaths and
  // record can go in together as one batch.
  core::undo_manager::UndoManager recorder = core::undo_manager::UndoManager::collecting();
  const std::vector<std::size_t> removed = group_indices(drawing.shapes(), id);
  // Highest index first: taking out 1 before 3 would move shape 3 to 2, and the second removal
  // would hit the wrong shape.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    if (*it < drawing.shapes().size()) (void)drawing.remove_shape(*it, recorder);
  }
  drawing.add_shape_as_built(std::move(shape), recorder);
  // Read after the removals and the addition, because the new shape is last in the new numbering.
  // `removed` still holds the old numbers, and `repoint_toolpaths` needs exactly this pair.
  const std::size_t new_index = drawing.shapes().size() - 1;
  repoint_toolpaths(project, removed, new_index, recorder);
  // Read before the record is replaced below, as the old one is gone after that. It stays empty
  // when the group had no record.
  std::optional<core::qr_code::StoredQrCode> before;
  if (const auto found = drawing.qr_code_groups.find(id); found != drawing.qr_code_groups.end()) {
    before = found->second;
  }
  recorder.add_qr_record_replaced_action(id, std::move(before), record);
  drawing.qr_code_groups.insert_or_assign(id, record);
  project.undo_manager().add_batch_action(std::move(recorder.undo_stack));
  // Carries the re-pointed toolpaths back to the interface, whose own copies still hold the old
  // shape numbers.
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  return InstalledQrCode{new_index, 1, id};
}

// Reads an installed code back for editing. Nothing comes back when the group has no record or no
// shapes. The centre is taken from the shapes rather than the record, so the draft opens where the
// code now stands.
std::optional<QrCodeDraftState> qr_draft_for_group(const Project& project, std::uint32_t group_id) {
  const core::drawing::Drawing& drawing = project.drawing();
  const auto found = drawing.qr_code_groups.find(group_id);
  if (found == drawing.qr_code_groups.end()) return std::nullopt;
  const std::vector<std::size_t> members = group_indices(drawing.shapes(), group_id);
  const std::optional<Box> box = union_box(drawing.shapes(), members);
  if (!box) return std::nullopt;
  QrCodeDraftState draft(found->second);
  draft.center_x = box->center_x();
  draft.center_y = box->center_y();
  draft.editing_group = group_id;
  // Written as a negated comparison so that a NaN size is caught as well as zero and negative
  // ones; the box's larger side then takes its place.
  if (!(found->second.total_size_mm > 0.0f)) draft.total_size_mm = box->larger_side();
  // `members` cannot be empty here, because an empty group gave no box and returned above.
  draft.rotation = region_rotation(drawing.shapes()[members.front()]);
  return draft;
}

bool qr_draft_waits_for_position(const std::optional<QrCodeDraftState>& draft) {
  return draft.has_value() && !draft->editing_group.has_value();
}

void sync_qr_edit_draft_from_installed(const Project& project, QrCodeDraftState& draft, UiMemory& memory,
                                       int decimals) {
  if (!draft.editing_group) return;
  const std::vector<Shape>& shapes = project.drawing().shapes();
  const std::vector<std::size_t> members = group_indices(shapes, *draft.editing_group);
  // Without shapes, or with a box of no extent, the draft keeps its values. Testing the box first
  // also keeps `members.front()` from being read on an empty list.
  if (const std::optional<Box> box = union_box(shapes, members); box && box->larger_side() > 0.0f) {
    draft.center_x = box->center_x();
    draft.center_y = box->center_y();
    draft.total_size_mm = box->larger_side();
    draft.rotation = region_rotation(shapes[members.front()]);
  }
  // Runs in either case, so the form ends up showing what the draft holds and drops half-typed
  // text.
  refresh_qr_form_texts(memory, draft, decimals);
}

void sync_qr_edit_draft_after_shape_drag(const Project& project, QrCodeDraftState& draft,
                                         const std::vector<std::size_t>& moved, UiMemory& memory, int decimals) {
  // This return also guards the comparison below: two empty optionals are equal, so without it
  // ungrouped shapes would count as part of the edited code.
  if (!draft.editing_group) return;
  const std::vector<Shape>& shapes = project.drawing().shapes();
  const bool touched = std::any_of(moved.begin(), moved.end(), [&](std::size_t i) {
    return i < shapes.size() && shapes[i].vector_group_id == draft.editing_group;
  });
  if (touched) sync_qr_edit_draft_from_installed(project, draft, memory, decimals);
}

namespace {

// The records of the QR groups met among `moved` follow their shapes; each
// changed record is recorded in `steps` when there is one. True when a group
// with a record was met.
bool follow_moved_qr_group_records(core::drawing::Drawing& drawing, const std::vector<std::size_t>& moved,
                                   core::undo_manager::UndoManager* steps) {
  const std::vector<Shape>& shapes = drawing.shapes();
  // A code can have several shapes among `moved`. Its box covers the whole group, so one pass per
  // group is enough, and a second would find nothing new.
  std::unordered_set<std::uint32_t> handled;
  bool met = false;
  for (const std::size_t index : moved) {
    // Indices past the end and shapes outside any group are passed over, not treated as errors.
    if (index >= shapes.size() || !shapes[index].vector_group_id) continue;
    if (!core::qr_code::is_qr_code_shape(shapes[index], drawing.qr_code_groups)) continue;
    const std::uint32_t id = *shapes[index].vector_group_id;
    if (!handled.insert(id).second) continue;
    const std::vector<std::size_t> members = group_indices(shapes, id);
    const std::optional<Box> box = union_box(shapes, members);
    if (!box || !(box->larger_side() > 0.0f)) continue;
    const auto found = drawing.qr_code_groups.find(id);
    if (found == drawing.qr_code_groups.end()) continue;
    core::qr_code::StoredQrCode& record = found->second;
    // A copy, because `record` refers to the entry in the map and changes below. The comparison
    // and the undo step need the old values.
    const core::qr_code::StoredQrCode before = record;
    record.center_x = box->center_x();
    record.center_y = box->center_y();
    const Shape& first = shapes[members.front()];
    const auto* region = std::get_if<Region>(&first.geometry);
    // The size can be worked out from the box only while the code stands straight: a square of
    // side 10 turned by 45 degrees has a box about 14.1 wide. A turned code therefore keeps its
    // recorded size and just its centre follows. If the size cannot be recovered, the old one
    // stays too.
    if (region == nullptr || std::fabs(region->rotation) <= 0.001f) {
      if (const Result<float> size =
              core::qr_code::recover_total_size_mm_from_dark_bbox(record, kQuietZone, box->width(), box->height());
          size) {
        record.total_size_mm = size.value();
      }
    }
    // A group that ends where it started adds no step, though it still counts as met.
    if (steps != nullptr && !(record == before)) steps->add_qr_record_replaced_action(id, before, record);
    met = true;
  }
  return met;
}

}  // namespace

// Adds the record changes to the end of the given `steps`. For a move that is already in the
// project's history, `sync_qr_code_groups_after_recorded_move` finds the step they belong to.
void sync_qr_code_groups_after_shape_drag(core::drawing::Drawing& drawing, const std::vector<std::size_t>& moved,
                                          core::undo_manager::UndoManager& steps) {
  (void)follow_moved_qr_group_records(drawing, moved, &steps);
}

namespace {

// Whether the step changed a shape of vector group `id`, inside a batch too.
bool step_changed_group_shape(const core::undo_manager::UndoAction& step, std::uint32_t id) {
  using core::undo_manager::Batch;
  using core::undo_manager::ShapeModified;
  if (const auto* change = std::get_if<ShapeModified>(&step.kind)) {
    // Either side is enough, so a change that brings a shape into the group or takes it out counts
    // too.
    return change->before.vector_group_id == id || change->after.vector_group_id == id;
  }
  if (const auto* batch = std::get_if<Batch>(&step.kind)) {
    // Calls itself for the inner steps, so a batch inside a batch is searched as well.
    return std::any_of(batch->actions.begin(), batch->actions.end(),
                       [id](const core::undo_manager::UndoAction& inner) { return step_changed_group_shape(inner, id); });
  }
  return false;
}

}  // namespace

// The newest `move_steps` entries of the history are taken to be the move. Each changed record
// joins the entry that moved its group, so that one undo takes back the shape and its record
// together. True when a group with a record was met, even if its record did not change.
bool sync_qr_code_groups_after_recorded_move(Project& project, const std::vector<std::size_t>& moved,
                                             std::size_t move_steps) {
  core::undo_manager::UndoManager changes = core::undo_manager::UndoManager::collecting();
  if (!follow_moved_qr_group_records(project.drawing(), moved, &changes)) return false;
  std::vector<core::undo_manager::UndoAction>& history = project.undo_manager().undo_stack;
  // Limited to the length of the history, since the subtraction is unsigned: with 2 entries and
  // `move_steps` 5 this gives 0 instead of wrapping round.
  const std::size_t oldest = history.size() - std::min(move_steps, history.size());
  for (core::undo_manager::UndoAction& change : changes.undo_stack) {
    // This reads as a record replacement without a check because `follow_moved_qr_group_records`
    // puts no other kind of step into `changes`.
    const std::uint32_t id = change.as<core::undo_manager::QrRecordReplaced>().group_id;
    // Newest first. `k` is one above the entry it looks at, so the countdown can end at 0 without
    // the unsigned index wrapping.
    for (std::size_t k = history.size(); k > oldest; --k) {
      core::undo_manager::UndoAction& step = history[k - 1];
      if (!step_changed_group_shape(step, id)) continue;
      // A single change has to become a batch before it can hold a second one. Its content is
      // moved into `alone` first and then put back as the batch's first action, and the step keeps
      // its id and its place in the history.
      if (!step.is<core::undo_manager::Batch>()) {
        core::undo_manager::UndoAction alone{step.action_id, std::move(step.kind)};
        step.kind = core::undo_manager::Batch{{std::move(alone)}};
      }
      step.as<core::undo_manager::Batch>().actions.push_back(std::move(change));
      // `change` has just been moved from, so the search must stop here; a record change goes into
      // one step at most.
      break;
    }
  }
  return true;
}

bool remove_qr_code_group_metadata(Project& project, std::uint32_t group_id) {
  core::drawing::Drawing& drawing = project.drawing();
  const auto found = drawing.qr_code_groups.find(group_id);
  if (found == drawing.qr_code_groups.end()) return false;
  // Recorded before the erase, which makes `found` invalid. The empty second value marks the
  // record as gone.
  project.undo_manager().add_qr_record_replaced_action(group_id, found->second, std::nullopt);
  drawing.qr_code_groups.erase(found);
  return true;
}

void give_qr_code_group_metadata(core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo,
                                 std::uint32_t group_id, const core::qr_code::StoredQrCode& record) {
  auto& records = drawing.qr_code_groups;
  const auto held = records.find(group_id);
  // The record held until now, or nothing, is read before the next line overwrites it. The step
  // goes to the `undo` passed in, so a caller can collect it with others.
  undo.add_qr_record_replaced_action(group_id, held == records.end() ? std::nullopt : std::optional(held->second),
                                     record);
  records.insert_or_assign(group_id, record);
}

// --- the form -----------------------------------------------------------------

std::string_view unit_label(core_types::units::Unit unit) { return core_types::units::short_name(unit); }

// Places the draft in the middle of the work area, with the reference point as origin and y
// upwards. For an area of 300 × 200, TopLeft gives the lower corner (0, -200) and the centre (150,
// -100), while Center gives (0, 0).
QrCodeDraftState new_qr_code_draft(const Project& project) {
  const double w = project.width();
  const double h = project.height();
  double min_x = 0.0;
  double min_y = 0.0;
  switch (project.reference_point) {
    using core_types::units::ReferencePoint;
    case ReferencePoint::TopLeft:
      min_y = -h;
      break;
    case ReferencePoint::TopRight:
      min_x = -w;
      min_y = -h;
      break;
    case ReferencePoint::Center:
      min_x = -w / 2.0;
      min_y = -h / 2.0;
      break;
    case ReferencePoint::BottomLeft:
      break;
    case ReferencePoint::BottomRight:
      min_x = -w;
      break;
  }
  // Rounds while still in double, so the form does not start with long fractions from halving the
  // sides.
  const auto thousandths = [](double v) { return static_cast<float>(std::round(v * 1000.0) / 1000.0); };
  QrCodeDraftState draft;
  draft.center_x = thousandths(min_x + w / 2.0);
  draft.center_y = thousandths(min_y + h / 2.0);
  // The draft's size is in the project's unit despite the field's name, so the minimum of 10 mm
  // becomes about 0.394 in inch projects. Above it the size is a quarter of the shorter side: 50
  // for 300 × 200.
  const double smallest =
      project.unit == core_types::units::Unit::Inch ? 10.0 / core_types::units::kMillimetresPerInch<double> : 10.0;
  draft.total_size_mm = static_cast<float>(std::max(smallest, 0.25 * std::min(w, h)));
  return draft;
}

// Keeps what can be part of a decimal number: a leading minus, one point and three digits after
// it. Further digits are cut, not rounded: "-12.3456" gives "-12.345", and "1.2.3" gives "1.23".
// The result may still be unfinished, such as "-" or ".", so callers have to read it as a number
// themselves.
std::string filter_decimal_text(std::string_view text) {
  std::string out;
  bool point = false;
  int decimals = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (point && decimals >= 3) continue;
      if (point) ++decimals;
      out.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      out.push_back(c);
    } else if (c == '-' && out.empty()) {
      out.push_back(c);
    }
  }
  return out;
}

std::string apply_qr_number_text(UiMemory& memory, ui_memory::TypedId<std::string> key, std::string_view typed,
                                 float& value) {
  std::string filtered = filter_decimal_text(typed);
  if (const std::optional<float> read = number_text::read_number(filtered); read && std::isfinite(*read)) {
    value = *read;
  }
  // Stored even when it did not read as a number, so a lone "-" stays in the field while `value`
  // keeps its last good number.
  memory.set(key, filtered);
  return filtered;
}

std::string qr_number_field_text(const UiMemory& memory, ui_memory::TypedId<std::string> key, float value,
                                 int decimals) {
  // The stored text wins over the value; otherwise "1." would be rewritten with the full decimals
  // while the user is still typing.
  if (std::optional<std::string> stored = memory.get(key)) return std::move(*stored);
  return format_coord(value, decimals);
}

// The message to show, or nothing when the draft can be made into a code. It goes through the same
// payload and square steps as the preview and drops the squares. The machine type is not looked at
// here; `install_qr_code_shapes` does that.
std::optional<std::string> validate_qr_draft(const QrCodeDraftState& draft) {
  Result<std::string> payload = resolved_draft_payload(draft);
  if (!payload) return payload.message();
  core::qr_code::QrCodeOptions options;
  options.payload = std::move(payload.value());
  options.total_size_mm = draft.total_size_mm;
  options.center_x = draft.center_x;
  options.center_y = draft.center_y;
  options.ecc = draft.ecc;
  options.quiet_zone_modules = kQuietZone;
  if (const auto squares = core::qr_code::generate_qr_squares(options); !squares) return squares.message();
  return std::nullopt;
}

bool refresh_qr_form_for_group(UiMemory& memory, const QrCodeDraftState& draft, int decimals) {
  // 0 stands for a draft that edits no group.
  const std::uint32_t group = draft.editing_group.value_or(0);
  // The slot remembers which group the texts were written for. While it stays the same nothing is
  // rewritten, so typing survives repeated calls; a missing slot counts as different and fills the
  // form.
  if (memory.get(slots::qr_center_form_init) == group) return false;
  refresh_qr_form_texts(memory, draft, decimals);
  memory.set(slots::qr_center_form_init, group);
  return true;
}

// --- the panel and the dialog ------------------------------------------------

namespace {

void after_install(UiMemory& memory, Project& project, const InstalledQrCode& installed) {
  // The installed shape becomes the whole selection. This matters after an edit, where the old
  // indices belong to the numbering before the removal.
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {installed.index});
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
}

}  // namespace

Result<InstalledQrCode> apply_qr_panel(UiMemory& memory, ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths,
                                       QrPanelSlots slots) {
  if (!slots.draft) return Result<InstalledQrCode>::fail("There is no QR code to add.");
  // Works on a copy: if the install fails, the panel still has its draft, preview and edit mode,
  // and the user can correct the input.
  QrCodeDraftState copy = *slots.draft;
  flush_draft_form_inputs(memory, copy);
  Result<InstalledQrCode> installed = install_qr_code_shapes(store, copy, toolpaths);
  if (!installed) return installed;
  after_install(memory, store.project, installed.value());
  memory.remove(slots::qr_code_preview_rects);
  slots.draft.reset();
  slots.selected_shape.reset();
  slots.edit_mode = false;
  return installed;
}

void cancel_qr_panel(UiMemory& memory, QrPanelSlots slots) {
  memory.remove(slots::qr_code_preview_rects);
  // Has to be read before the reset, which takes away the draft it looks at.
  const bool editing = slots.draft && slots.draft->editing_group;
  slots.draft.reset();
  // Giving up a new code ends here and leaves the selection alone. Giving up an edit also leaves
  // edit mode and clears the selection.
  if (!editing) return;
  slots.selected_shape.reset();
  slots.edit_mode = false;
  memory.remove(slots::canvas_selected_indices);
}

// The draft to show in this frame, or nothing while the dialog is closed. What the frame makes of
// it has to go back through `end_qr_dialog_frame`, or the changes are lost.
std::optional<QrCodeDraftState> begin_qr_dialog_frame(UiMemory& memory, const Project& project) {
  // If the project is not for a laser, a waiting request and an open dialog are both dropped, so
  // neither comes back when a laser project follows.
  if (!is_laser(project)) {
    memory.remove(slots::show_qr_code_dialog);
    memory.remove(slots::qr_code_dialog_open);
    memory.remove(slots::qr_code_dialog_draft);
    return std::nullopt;
  }
  // The request is used up here. A later frame then keeps the stored draft, while a new request
  // replaces it with a fresh one, even with the dialog open.
  if (memory.get_or<bool>(slots::show_qr_code_dialog, false)) {
    memory.remove(slots::show_qr_code_dialog);
    memory.set<QrCodeDraftState>(slots::qr_code_dialog_draft, new_qr_code_draft(project));
    memory.set<bool>(slots::qr_code_dialog_open, true);
  }
  if (!memory.get_or<bool>(slots::qr_code_dialog_open, false)) return std::nullopt;
  return memory.get_or<QrCodeDraftState>(slots::qr_code_dialog_draft, new_qr_code_draft(project));
}

// Neither changes the caller's draft nor closes the dialog: the typed texts go into a copy, and
// `end_qr_dialog_frame` decides what is kept.
Result<InstalledQrCode> generate_from_qr_dialog(UiMemory& memory, ProjectStore& store,
                                                toolpath_sync::ToolpathStore& toolpaths,
                                                const QrCodeDraftState& draft) {
  QrCodeDraftState copy = draft;
  flush_draft_form_inputs(memory, copy);
  Result<InstalledQrCode> installed = install_qr_code_shapes(store, copy, toolpaths);
  if (!installed) return installed;
  after_install(memory, store.project, installed.value());
  repaint_signal::request_repaint();
  return installed;
}

// The counterpart of `begin_qr_dialog_frame`. Open, it stores the edited draft for the next frame
// and redraws the preview from it; closed, it removes preview, flag and draft together, so nothing
// of this dialog carries over to the next one.
void end_qr_dialog_frame(UiMemory& memory, const QrCodeDraftState& draft, bool open) {
  if (open) {
    memory.set<QrCodeDraftState>(slots::qr_code_dialog_draft, draft);
    memory.set<bool>(slots::qr_code_dialog_open, true);
    update_qr_code_preview(memory, draft);
    return;
  }
  memory.remove(slots::qr_code_preview_rects);
  memory.remove(slots::qr_code_dialog_open);
  memory.remove(slots::qr_code_dialog_draft);
}

}  // namespace app::drawing_ops
