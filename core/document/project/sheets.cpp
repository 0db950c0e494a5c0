/*
 * Carries out the work on a project's sheets: making, copying, ordering and laying them out, and
 * carrying toolpath edits from one to others. The sheets sit in one list and the active one is
 * just an index into it, so operations that shift the list also correct that index. A project
 * starts with one implicit sheet; adding, duplicating or renaming marks the sheets as stored, and
 * deleting can undo that. Each new sheet's drawing numbers its shape revisions from a range of its
 * own while ranges last. Toolpaths on different sheets count as linked when their names match and
 * their settings compare equal as JSON.
 */
#include "core/document/project/sheets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

#include "core/document/project/ordered_insert.hpp"
#include "core/document/project/project.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/json/record.hpp"

namespace core::project_store {

namespace sheets {

Sheet Sheet::named(std::string name) {
  Sheet sheet;
  sheet.name = std::move(name);
  return sheet;
}

namespace {

// The fields of a toolpath that belong to its sheet rather than to the
// settings that linked toolpaths share.
auto sheet_fields() {
  // take_sheet_fields and toolpath_settings both work from this list, so a field left out of it
  // counts as a shared setting. update_linked_toolpaths names the same fields by hand, apart from
  // the name and the G-code, and has to be kept in step.
  return std::make_tuple(&Toolpath::name, &Toolpath::shape_indices, &Toolpath::gcode, &Toolpath::creation_order,
                         &Toolpath::laser_raster_world_bounds, &Toolpath::laser_raster_preview,
                         &Toolpath::laser_raster_image, &Toolpath::laser_tabs_manual,
                         &Toolpath::pocket_manual_toggles, &Toolpath::cnc_tabs_manual,
                         &Toolpath::vector_selection_mode, &Toolpath::vector_selected_layers);
}

template <class M, class N>
bool same_member(M Toolpath::*a, N Toolpath::*b) {
  // Pointers to members of different types can't be compared, so the branch is chosen at compile
  // time and differing types simply count as different fields.
  if constexpr (std::is_same_v<M, N>) {
    return a == b;
  } else {
    return false;
  }
}

template <class M>
bool is_sheet_field(M Toolpath::*member) {
  // Compares the member with each listed field and joins the answers with "or".
  return std::apply([&](auto... sheet) { return (same_member(member, sheet) || ...); }, sheet_fields());
}

}  // namespace

// Returns a complete toolpath: the sheet's fields moved out and the shared settings copied. The
// argument keeps its settings, but its sheet fields are left empty or at their zero values.
Toolpath take_sheet_fields(Toolpath& toolpath) {
  // The sheet's fields are moved out first so that the copy of the rest
  // copies none of them.
  Toolpath own;
  std::apply([&](auto... member) { ((own.*member = std::exchange(toolpath.*member, {})), ...); }, sheet_fields());
  Toolpath taken = toolpath;
  std::apply([&](auto... member) { ((taken.*member = std::move(own.*member)), ...); }, sheet_fields());
  return taken;
}

// Gives the shared settings in a form that can be compared between sheets. Null means they could
// not be written, and holds_linked_toolpath treats a null reference as linked to nothing.
core_types::json::Value toolpath_settings(const Toolpath& toolpath) {
  namespace json = core_types::json;
  // Written field by field from the record's table, passing over the sheet's
  // own fields, so the body and the images are never read, let alone copied.
  json::Value settings = json::Value::object();
  auto write_setting = [&](const auto& field) {
    if (is_sheet_field(field.member)) return;
    const auto& value = toolpath.*(field.member);
    // A field its own rule skips is absent from the object, so two toolpaths that both skip it
    // still compare equal.
    if (field.skip(value)) return;
    using F = std::decay_t<decltype(field)>;
    settings.push_member(std::string(field.key), F::codec::write(value));
  };
  try {
    std::apply([&](const auto&... field) { (write_setting(field), ...); }, json::RecordInfo<Toolpath>::fields());
  } catch (const json::EncodeError&) {
    return json::Value::null();
  } catch (const std::exception&) {
    return json::Value::null();
  }
  return json::canonical(std::move(settings));
}

bool holds_linked_toolpath(std::size_t position, const Sheet& sheet, std::size_t skip, std::string_view name,
                           const core_types::json::Value& reference) {
  // The checks run from cheap to costly: the passed-over position and a null reference first, then
  // the name lookup, and only then the writing of the settings. Two sheets with a "Profile" of
  // equal settings are linked; a different step-down breaks the link.
  if (position == skip || reference.is_null()) return false;
  const auto found = sheet.toolpaths.find(std::string(name));
  if (found == sheet.toolpaths.end()) return false;
  const core_types::json::Value settings = toolpath_settings(found->second);
  return !settings.is_null() && settings == reference;
}

bool drawing_has_content(const core::drawing::Drawing& drawing) {
  // QR-code and material-test groups count on their own, so a drawing without shapes can still
  // have content.
  return !drawing.shapes().empty() || !drawing.qr_code_groups.empty() || !drawing.material_test_groups.empty();
}

}  // namespace sheets

namespace {

// A revision number has the space in its top 24 bits and a running count in the lower 40.
constexpr unsigned kRevisionSpaceShift = 40;
constexpr std::uint64_t kLastRevisionSpace = (std::uint64_t{1} << 24) - 1;

std::uint64_t revision_space(const core::drawing::Drawing& drawing) {
  // Read from the next number to be given out, so an empty drawing has a space too. A new
  // drawing's next revision is 1, which is space 0.
  return drawing.next_shape_geometry_revision() >> kRevisionSpaceShift;
}

// Renumbers the drawing's shapes from the start of revision space `space`.
void give_revision_space(core::drawing::Drawing& drawing, std::uint64_t space) {
  // The added 1 makes each space begin just past its boundary, as space 0 begins at 1. Space 1
  // starts at 2^40 + 1 = 1099511627777.
  drawing.give_revisions_from((space << kRevisionSpaceShift) + 1);
}

std::string trim_white_space(std::string_view s) { return std::string(core_types::blank_text::trim(s)); }

// Where the reference point lies from the lower-left corner of a w x h sheet.
std::pair<float, float> reference_offset(core_types::units::ReferencePoint point, float w, float h) {
  using core_types::units::ReferencePoint;
  switch (point) {
    case ReferencePoint::BottomLeft: return {0.0f, 0.0f};
    case ReferencePoint::BottomRight: return {w, 0.0f};
    case ReferencePoint::TopLeft: return {0.0f, h};
    case ReferencePoint::TopRight: return {w, h};
    case ReferencePoint::Center: break;
  }
  // The centre is returned after the switch, so a value outside the listed points gets it too. A
  // 100 x 50 sheet gives (50, 25).
  return {w / 2.0f, h / 2.0f};
}

}  // namespace

// --- making and switching -------------------------------------------------------

Project::Project() {
  // There is at least one sheet from here on, which the rest of the class relies on. Its name is
  // the one delete_sheet looks for when deciding whether a lone sheet is implicit again.
  Sheet first = Sheet::named("Sheet 1");
  first.width = 100.0f;
  first.height = 100.0f;
  first.thickness = 10.0f;
  sheets_.push_back(std::move(first));
}

bool Project::switch_sheet(std::size_t index) noexcept {
  // Switching to the sheet already active returns false, so true means the active sheet really
  // changed. No content moves and the project isn't marked as changed.
  if (index >= sheet_count() || index == active_index()) return false;
  active_sheet_ = index;
  return true;
}

// --- counts and names -----------------------------------------------------------

std::size_t Project::sheet_count() const { return sheets_.size(); }

std::optional<std::string> Project::sheet_name(std::size_t index) const {
  if (index >= sheets_.size()) return std::nullopt;
  return sheets_[index].name;
}

std::vector<std::string> Project::sheet_names() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sheet_count(); ++i) names.push_back(*sheet_name(i));
  return names;
}

// Returns the wanted name if it is free, otherwise adds the first free number from 2: with "Front"
// and "Front 2" taken, "Front" becomes "Front 3". Names are compared exactly, including case.
std::string Project::unique_sheet_name(const std::string& wanted) const {
  const std::vector<std::string> names = sheet_names();
  auto taken = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  if (!taken(wanted)) return wanted;
  for (std::size_t k = 2;; ++k) {
    std::string candidate = wanted + " " + std::to_string(k);
    if (!taken(candidate)) return candidate;
  }
}

std::string Project::next_default_sheet_name() const {
  const std::vector<std::string> names = sheet_names();
  // Counting starts one past the number of sheets, so gaps aren't filled: "Sheet 1" and "Sheet 3"
  // start at 3, which is taken, and give "Sheet 4".
  for (std::size_t k = sheet_count() + 1;; ++k) {
    std::string candidate = "Sheet " + std::to_string(k);
    if (std::find(names.begin(), names.end(), candidate) == names.end()) return candidate;
  }
}

// --- adding, duplicating, deleting, renaming, moving ----------------------------

std::uint64_t Project::fresh_revision_space() const {
  // Takes the space after the highest in use: sheets in spaces 0 and 2 lead to 3. The number of a
  // deleted highest sheet can be given out again.
  std::uint64_t highest = 0;
  for (const Sheet& sheet : sheets_) highest = std::max(highest, revision_space(sheet.drawing));
  // The space number has 24 bits; past the last one the sheets have to share.
  return std::min(highest + 1, kLastRevisionSpace);
}

// Only the flag changes, because the implicit sheet already sits in the list as its first entry.
void Project::store_implicit_sheet() { sheets_stored_ = true; }

// The new sheet goes to the end with the active sheet's size and an empty drawing. It isn't made
// active; the caller gets its index and can switch to it.
std::size_t Project::add_sheet() {
  std::string name = next_default_sheet_name();
  const std::uint64_t space = fresh_revision_space();
  store_implicit_sheet();
  Sheet sheet = Sheet::named(std::move(name));
  sheet.width = width();
  sheet.height = height();
  sheet.thickness = thickness();
  // Done while the drawing is still empty, so its first shape is already numbered in the new
  // space.
  give_revision_space(sheet.drawing, space);
  sheets_.push_back(std::move(sheet));
  has_unsaved_changes = true;
  return sheets_.size() - 1;
}

std::optional<std::size_t> Project::duplicate_sheet(std::size_t index) {
  if (index >= sheet_count()) return std::nullopt;
  const std::uint64_t space = fresh_revision_space();
  // Duplicating "Front" gives "Front copy", and doing it again gives "Front copy 2".
  std::string name = unique_sheet_name(*sheet_name(index) + " copy");
  store_implicit_sheet();

  // This reference lasts only until the insert below, which may move the whole list, so everything
  // needed is copied first.
  const Sheet& source = sheets_[index];
  // Fields are copied one by one to leave out the undo history, which stays with the source, and
  // the layout position, so the copy takes its place in the row. A new field that copies should
  // carry has to be added here.
  Sheet copy = Sheet::named(std::move(name));
  copy.drawing = source.drawing;
  copy.width = source.width;
  copy.height = source.height;
  copy.thickness = source.thickness;
  copy.guidelines = source.guidelines;
  copy.toolpaths = source.toolpaths;
  copy.toolpath_visibility = source.toolpath_visibility;
  copy.toolpath_tool_is_imperial = source.toolpath_tool_is_imperial;
  // The copied shapes still have the source's revision numbers; renumbering them keeps the two
  // sheets apart.
  give_revision_space(copy.drawing, space);

  sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(copy));
  // The copy lands right after its source, so an active sheet further along moves up by one:
  // duplicating sheet 0 with sheet 1 active makes the active index 2. When the source itself is
  // active, it stays so.
  if (index < active_sheet_) ++active_sheet_;
  has_unsaved_changes = true;
  return index + 1;
}

bool Project::delete_sheet(std::size_t index) {
  const std::size_t n = sheets_.size();
  // The last remaining sheet can't be deleted, which keeps the list from becoming empty.
  if (n < 2 || index >= n) return false;
  // The active sheet hands over to the next one, or to the previous one at the end, before it is
  // erased. Deleting active sheet 1 of 3 switches to 2, and the correction after the erase brings
  // that back to 1, the same sheet.
  if (index == active_index()) switch_sheet(index + 1 < n ? index + 1 : index - 1);
  sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(index));
  if (active_sheet_ > index) --active_sheet_;
  // A lone sheet with any other name stays stored, so that its name is kept.
  if (sheets_.size() == 1 && sheets_.front().name == "Sheet 1") {
    // Back to one implicit sheet, which has no place in the layout.
    sheets_stored_ = false;
    sheets_.front().layout_position.reset();
  }
  has_unsaved_changes = true;
  return true;
}

bool Project::rename_sheet(std::size_t index, std::string new_name) {
  // The name is stored trimmed, and a blank one is refused. It isn't checked against the other
  // sheets, so two sheets can end up with the same name.
  std::string trimmed = trim_white_space(new_name);
  if (trimmed.empty() || index >= sheet_count()) return false;
  if (sheet_name(index) == trimmed) return false;
  store_implicit_sheet();
  sheets_[index].name = std::move(trimmed);
  has_unsaved_changes = true;
  return true;
}

bool Project::move_sheet(std::size_t from, std::size_t to) {
  const std::size_t n = sheets_.size();
  if (from >= n || to >= n || from == to) return false;
  Sheet moved = std::move(sheets_[from]);
  sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` is the index the sheet has once the move is done: moving 0 to 2 turns A, B, C into B, C,
  // A.
  sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  // Keeps the same sheet active while its index shifts. With sheet 1 active, moving 0 to 2 makes
  // the index 0, and moving 2 to 0 makes it 2.
  if (active_sheet_ == from) {
    active_sheet_ = to;
  } else if (from < active_sheet_ && active_sheet_ <= to) {
    --active_sheet_;
  } else if (to <= active_sheet_ && active_sheet_ < from) {
    ++active_sheet_;
  }
  has_unsaved_changes = true;
  return true;
}

// --- layout -----------------------------------------------------------------------

std::vector<SheetRect> Project::sheet_layout() const {
  const std::size_t count = sheet_count();
  std::vector<SheetRect> rects;
  rects.reserve(count);
  float largest = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const SheetRect size{0.0f, 0.0f, sheets_[i].width, sheets_[i].height};
    if (size.width > largest) largest = size.width;  // not-a-number compares false
    if (size.height > largest) largest = size.height;
  }
  // The gap is a twentieth of the largest side of any sheet. Sheets of 100 x 50 and 200 x 80 give
  // a gap of 10, which puts the second at x = 110.
  const float gap = 0.05f * largest;
  float x = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    SheetRect rect{x, 0.0f, sheets_[i].width, sheets_[i].height};
    if (sheets_stored_ && sheets_[i].layout_position) {
      rect.x = sheets_[i].layout_position->first;
      rect.y = sheets_[i].layout_position->second;
    }
    rects.push_back(rect);
    // The row advances past a sheet with its own position too, so moving one sheet leaves its slot
    // empty and the others where they were.
    x += rect.width + gap;
  }
  return rects;
}

std::optional<std::pair<float, float>> Project::sheet_display_offset(std::size_t index) const {
  const std::vector<SheetRect> rects = sheet_layout();
  const std::size_t active = active_index();
  if (index >= rects.size() || active >= rects.size()) return std::nullopt;
  const SheetRect& sheet = rects[index];
  const SheetRect& current = rects[active];
  const auto [ox, oy] = reference_offset(reference_point, sheet.width, sheet.height);
  const auto [ax, ay] = reference_offset(reference_point, current.width, current.height);
  // The distance between the two sheets' reference points, so the active sheet gets (0, 0). With a
  // centre reference, an active 100 x 50 sheet and a 200 x 80 one at x = 110, the offset is (110 +
  // 100) - 50 = 160 across and 40 - 25 = 15 up.
  return std::pair<float, float>{(sheet.x + ox) - (current.x + ax), (sheet.y + oy) - (current.y + ay)};
}

bool Project::sheets_moved_from_row() const {
  return sheets_stored_ &&
         std::any_of(sheets_.begin(), sheets_.end(), [](const Sheet& s) { return s.layout_position.has_value(); });
}

// No position puts the sheet back into the row. False means the sheets aren't stored or the index
// is out of range; a request that changes nothing still returns true.
bool Project::set_sheet_layout_position(std::size_t index, std::optional<std::pair<float, float>> position) {
  if (!sheets_stored_ || index >= sheets_.size()) return false;
  auto& current = sheets_[index].layout_position;
  if (!position) {
    if (current) {
      current.reset();
      has_unsaved_changes = true;
    }
    return true;
  }
  if (current == position) return true;
  // A position that is infinite or not a number would spread into the display offsets, so it sends
  // the sheet back to the row instead.
  if (std::isfinite(position->first) && std::isfinite(position->second)) {
    current = position;
  } else {
    current.reset();
  }
  has_unsaved_changes = true;
  return true;
}

void Project::reset_sheet_layout() {
  bool any = false;
  for (Sheet& sheet : sheets_) {
    if (sheet.layout_position) {
      sheet.layout_position.reset();
      any = true;
    }
  }
  if (any) has_unsaved_changes = true;
}

// Sets the size alone; fitting the 3D models to it is a separate step, refit_models_to_sheets.
void Project::set_size_for_all_sheets(float new_width, float new_height, float new_thickness) {
  for (Sheet& sheet : sheets_) {
    sheet.width = new_width;
    sheet.height = new_height;
    sheet.thickness = new_thickness;
  }
  has_unsaved_changes = true;
}

// --- 3D models ----------------------------------------------------------------------

std::size_t Project::refit_models_to_sheets() {
  std::size_t changed = 0;
  for (Sheet& sheet : sheets_) changed += sheet.drawing.fit_models_to_sheet(sheet.width, sheet.height);
  if (changed > 0) has_unsaved_changes = true;
  return changed;
}

bool Project::has_models() const {
  auto holds_model = [](const core::drawing::Drawing& d) {
    return std::any_of(d.shapes().begin(), d.shapes().end(), [](const core::drawing::Shape& s) {
      return std::holds_alternative<core::drawing::Model3d>(s.geometry);
    });
  };
  return std::any_of(sheets_.begin(), sheets_.end(), [&](const Sheet& s) { return holds_model(s.drawing); });
}

// --- linked toolpaths -------------------------------------------------------------

std::vector<std::size_t> Project::linked_toolpath_sheets(std::string_view name, const Toolpath& toolpath) const {
  std::vector<std::size_t> linked;
  if (!sheets_stored_) return linked;
  // Written once and compared with each sheet. The name is passed separately because the settings
  // leave it out, and the active sheet's index is given as the one to pass over.
  const core_types::json::Value reference = core::project_store::sheets::toolpath_settings(toolpath);
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (core::project_store::sheets::holds_linked_toolpath(i, sheets_[i], active_index(), name, reference)) {
      linked.push_back(i);
    }
  }
  return linked;
}

// Carries an edit over to the listed sheets and returns how many were changed. It doesn't compare
// settings again: a listed sheet's toolpath called `old_name` is overwritten whatever it holds.
// The list therefore has to come from the settings before the edit, as the edited ones may no
// longer match.
std::size_t Project::update_linked_toolpaths(const std::vector<std::size_t>& sheet_indices,
                                             const std::string& old_name, const Toolpath& edited,
                                             bool tool_is_imperial) {
  const std::string& new_name = edited.name;
  std::vector<std::size_t> done;
  for (std::size_t index : sheet_indices) {
    if (index >= sheets_.size() || index == active_index()) continue;
    // An index listed twice is handled once; a second pass would record another undo step.
    if (std::find(done.begin(), done.end(), index) != done.end()) continue;
    Sheet& sheet = sheets_[index];
    const auto old_entry = sheet.toolpaths.find(old_name);
    if (old_entry == sheet.toolpaths.end()) continue;
    // A sheet that already has another toolpath under the new name is left alone, since renaming
    // would otherwise replace that toolpath.
    if (new_name != old_name && sheet.toolpaths.count(new_name) > 0) continue;

    // Copied because the entry is about to be overwritten or erased, and the undo step needs its
    // old state.
    const Toolpath old_toolpath = old_entry->second;
    const std::size_t position = static_cast<std::size_t>(old_entry - sheet.toolpaths.begin());

    // The edited settings with this sheet's own fields; the body is made
    // again for this sheet.
    Toolpath replacement = edited;
    replacement.shape_indices = old_toolpath.shape_indices;
    replacement.creation_order = old_toolpath.creation_order;
    replacement.laser_raster_world_bounds = old_toolpath.laser_raster_world_bounds;
    replacement.laser_raster_preview = old_toolpath.laser_raster_preview;
    replacement.laser_raster_image = old_toolpath.laser_raster_image;
    replacement.laser_tabs_manual = old_toolpath.laser_tabs_manual;
    replacement.pocket_manual_toggles = old_toolpath.pocket_manual_toggles;
    replacement.cnc_tabs_manual = old_toolpath.cnc_tabs_manual;
    replacement.vector_selection_mode = old_toolpath.vector_selection_mode;
    replacement.vector_selected_layers = old_toolpath.vector_selected_layers;
    replacement.gcode.clear();

    if (new_name == old_name) {
      sheet.toolpaths.find(old_name).value() = replacement;
    } else {
      // A rename changes the key, so the entry is taken out and put back at its old position,
      // which keeps the toolpath order.
      sheet.toolpaths.erase(old_name);
      insert_in_order(sheet.toolpaths, position, {new_name, replacement});
    }

    // The flag moves from the old name to the new one, and a toolpath without an entry counts as
    // visible.
    bool visible = true;
    if (auto shown = sheet.toolpath_visibility.find(old_name); shown != sheet.toolpath_visibility.end()) {
      visible = shown->second;
      sheet.toolpath_visibility.erase(shown);
    }
    sheet.toolpath_visibility[new_name] = visible;

    // A missing entry means millimetres. The old unit is kept only for the undo step; the new one
    // comes from the edit.
    bool old_tool_is_imperial = false;
    if (auto imperial = sheet.toolpath_tool_is_imperial.find(old_name);
        imperial != sheet.toolpath_tool_is_imperial.end()) {
      old_tool_is_imperial = imperial->second;
      sheet.toolpath_tool_is_imperial.erase(imperial);
    }
    sheet.toolpath_tool_is_imperial[new_name] = tool_is_imperial;

    // The step goes into this sheet's own history, so each sheet's change is undone there.
    // Visibility is passed twice because the edit leaves it alone. `replacement` can be moved from
    // now, as the map already has its copy.
    sheet.undo_manager.add_toolpath_updated_action(old_name, new_name, old_toolpath, std::move(replacement), visible,
                                                   visible, old_tool_is_imperial, tool_is_imperial, position);
    done.push_back(index);
  }
  if (!done.empty()) has_unsaved_changes = true;
  return done.size();
}

// --- one sheet as a project ---------------------------------------------------------

std::optional<Project> Project::sheet_as_project(std::size_t index) const {
  if (index >= sheet_count()) return std::nullopt;
  // Copied without the other sheets.
  Project single;
  // Assigning through the settings base copies the project-wide settings only, leaving `single`
  // with its one default sheet.
  static_cast<ProjectSettings&>(single) = *this;
  single.has_unsaved_changes = has_unsaved_changes;
  Sheet& only = single.sheets_.front();
  only = sheets_[index];
  // The sheet takes the implicit sheet's name and gives up its place in the layout, matching a
  // project whose sheets aren't stored. Its undo history stays behind with the original.
  only.name = "Sheet 1";
  only.layout_position.reset();
  only.undo_manager = UndoManager();
  return single;
}

}  // namespace core::project_store
