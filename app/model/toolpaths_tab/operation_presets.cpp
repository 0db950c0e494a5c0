/*
 * Keeps a list of laser operation settings in a JSON file and turns an entry back into an
 * operation of a project. The library reads the file once when built; each later save or removal
 * changes the list in memory, rewrites the whole file and undoes the change if writing fails.
 * `problems_` carries the messages of the load until a save or a removal replaces them. Settings
 * are stripped of their ties to a drawing both when saved and when read, and a new operation gets
 * its own name, shapes and order.
 */
#include "app/model/toolpaths_tab/operation_presets.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "core/document/settings/settings_folder.hpp"
#include "core_types/json/record.hpp"
#include "core_types/json/text_writer.hpp"
#include "core_types/json/value.hpp"
#include "core_types/outside_file.hpp"

namespace app::toolpaths_tab {

namespace fs = std::filesystem;
namespace json = core_types::json;
namespace ps = core::project_store;
using core_types::Status;
using core_types::units::Unit;

namespace {

constexpr std::string_view kNotAPresetFile = "The operation preset file is not valid, so no presets were read.";

// What a preset keeps of a stored operation: its settings only.
ps::Toolpath settings_only(ps::Toolpath t) {
  // The fields cleared here belong to one operation in one drawing. Reading runs this as well, so
  // a file that carries such values can't bring them into a project. A new per-drawing field of
  // the stored toolpath needs a line here.
  t.name.clear();
  t.shape_indices.clear();
  t.gcode = core_types::SharedText();
  t.creation_order = 0;
  t.laser_raster_world_bounds.reset();
  t.laser_raster_preview.reset();
  t.laser_raster_image.reset();
  t.laser_tabs_manual.clear();
  t.cnc_tabs_manual.clear();
  t.pocket_manual_toggles.clear();
  t.vector_selected_layers.clear();
  return t;
}

std::optional<Unit> unit_named(std::string_view text) {
  // Compares with the same short names that `presets_text` writes, so a saved unit reads back.
  // Other spellings give no unit, and the preset is then refused.
  for (const Unit u : {Unit::Millimeter, Unit::Inch}) {
    if (text == core_types::units::short_name(u)) return u;
  }
  return std::nullopt;
}

// "{base}", else "{base} 2", "{base} 3" ... whichever `taken` refuses.
template <class Taken>
std::string free_name(const std::string& base, Taken&& taken) {
  if (!taken(base)) return base;
  // Ends because only finitely many names are taken. With "Engrave" and "Engrave 2" taken the
  // result is "Engrave 3"; a taken "Cut 2" becomes "Cut 2 2", as a number already in the base is
  // not parsed.
  for (std::uint64_t n = 2;; ++n) {
    std::string name = fmt::format("{} {}", base, n);
    if (!taken(name)) return name;
  }
}

core_types::Result<OperationPreset> read_preset(const json::Value& entry) {
  // The error texts are fragments without a full stop, because `parse_presets` puts them inside
  // its own sentence.
  if (!entry.is_object()) return core_types::Error("it is not an object");
  const json::Value* name = entry.find("name");
  if (name == nullptr || !name->is_string() || name->as_string().empty()) return core_types::Error("it has no name");
  const json::Value* unit = entry.find("unit");
  // A missing unit, one that isn't text and an unknown one all end as no value, and so share the
  // error below.
  const std::optional<Unit> u = unit != nullptr && unit->is_string() ? unit_named(unit->as_string()) : std::nullopt;
  if (!u) return core_types::Error("its unit is not \"mm\" or \"in\"");
  const json::Value* settings = entry.find("settings");
  if (settings == nullptr) return core_types::Error("it has no settings");
  core_types::Result<ps::Toolpath> read = json::from_value<ps::Toolpath>(*settings);
  if (!read) return read.error();
  return OperationPreset{name->as_string(), *u, settings_only(std::move(*read))};
}

}  // namespace

// The keys written here must match those that `read_preset` looks up; a key renamed on one side
// only makes saved presets unreadable.
core_types::Result<std::string> presets_text(const std::vector<OperationPreset>& presets) {
  return json::write_text([&](json::TextWriter& w) {
    w.begin_object();
    w.key("presets");
    w.begin_array();
    for (const OperationPreset& p : presets) {
      w.begin_object();
      w.key("name");
      w.string(p.name);
      w.key("unit");
      w.string(core_types::units::short_name(p.unit));
      w.key("settings");
      json::emit(p.settings, w);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  });
}

PresetsRead parse_presets(std::string_view text) {
  PresetsRead out;
  auto doc = json::parse(text);
  // `list` points into `doc`, so `doc` has to live until the loop is done. Text that doesn't
  // parse, a top level that isn't an object and a missing key all end in the same message.
  const json::Value* list = doc && doc->is_object() ? doc->find("presets") : nullptr;
  if (list == nullptr || !list->is_array()) {
    out.problems.emplace_back(kNotAPresetFile);
    return out;
  }
  std::size_t number = 0;
  for (const json::Value& entry : list->as_array()) {
    // Counts entries that fail too, so the number in a message is the entry's place in the file,
    // starting at 1.
    ++number;
    core_types::Result<OperationPreset> preset = read_preset(entry);
    if (preset) {
      out.presets.push_back(std::move(*preset));
    } else {
      out.problems.push_back(fmt::format("Preset {} could not be read and was left out: {}.", number,
                                         preset.message()));
    }
  }
  return out;
}

PresetLibrary::PresetLibrary(std::optional<fs::path> file, ps::FileSteps steps)
    : file_(std::move(file)), steps_(std::move(steps)) {
  // Without a path the library works in memory only. A file that doesn't exist yet is an empty
  // library and no problem to report.
  if (!file_) return;
  std::error_code ec;
  if (!fs::exists(*file_, ec)) return;
  core_types::Result<std::string> text =
      core_types::outside_file::read(*file_, {.max_bytes = kMaxPresetFileBytes, .kind = "the operation presets"});
  if (!text) {
    // The list stays empty after a failed read, and the message is kept for the caller to show.
    problems_.push_back(text.message());
    return;
  }
  PresetsRead read = parse_presets(*text);
  presets_ = std::move(read.presets);
  problems_ = std::move(read.problems);
}

Status PresetLibrary::write() {
  if (!file_) return Status::success();
  // The text is made before the disk is touched, so a failure here leaves the file as it was.
  core_types::Result<std::string> text = presets_text(presets_);
  if (!text) return text.error();
  std::error_code ec;
  fs::create_directories(file_->parent_path(), ec);
  const fs::path target = *file_;
  // A file that does not read whole is kept aside, not overwritten, so that
  // the presets left out of it are not lost.
  const auto reads_well = [](std::string_view existing) { return parse_presets(existing).problems.empty(); };
  if (Status kept = core::settings::keep_bad_file_aside(target, "the operation presets", reads_well); !kept) {
    return kept;
  }
  return ps::write_file_atomically(target, *text, steps_);
}

Status PresetLibrary::save_from(const toolpath_sync::ToolpathStore& store, const std::string& name, Unit unit) {
  Status saved = add_from(store, name, unit);
  // Cleared after the attempt, so only this save's outcome remains; messages from loading the file
  // go too.
  problems_.clear();
  if (!saved) problems_.push_back(saved.message());
  return saved;
}

Status PresetLibrary::add_from(const toolpath_sync::ToolpathStore& store, const std::string& name, Unit unit) {
  const auto found = store.toolpaths.find(name);
  if (found == store.toolpaths.end()) return Status::fail("That operation is gone, so no preset was saved.");
  const toolpath_model::Toolpath& toolpath = found->second;
  if (!toolpath.is_laser()) return Status::fail("Only laser operations can be saved as presets.");
  if (toolpath.laser_ui_operation == "Image") {
    return Status::fail("An image operation belongs to its picture and can't be saved as a preset.");
  }
  // Saving the same operation again doesn't replace its first preset: a second "Engrave" is stored
  // as "Engrave 2".
  const std::string preset_name = free_name(name, [&](const std::string& candidate) {
    return std::any_of(presets_.begin(), presets_.end(), [&](const OperationPreset& p) { return p.name == candidate; });
  });
  // Added before writing because `write` stores the whole of `presets_`; on failure the last entry
  // is exactly this one, so `pop_back` restores the list.
  presets_.push_back({preset_name, unit, settings_only(toolpath_model::project_toolpath_from_ui(toolpath))});
  Status written = write();
  if (!written) presets_.pop_back();
  return written;
}

Status PresetLibrary::remove(std::size_t index) {
  if (index >= presets_.size()) return Status::fail("That preset is gone.");
  // A copy, since the erase destroys the entry; a failed write puts it back at the same index.
  // After a successful removal, later presets move down by one, so indices held by a caller are
  // out of date.
  const OperationPreset removed = presets_[index];
  presets_.erase(presets_.begin() + static_cast<std::ptrdiff_t>(index));
  Status written = write();
  problems_.clear();
  if (!written) {
    presets_.insert(presets_.begin() + static_cast<std::ptrdiff_t>(index), removed);
    problems_.push_back(written.message());
  }
  return written;
}

std::optional<Status> take_preset_save_request(ui_memory::UiMemory& memory, PresetLibrary& library,
                                              const toolpath_sync::ToolpathStore& store, Unit unit) {
  const std::optional<std::string> name =
      memory.take(slots::request_material_preset_save_toolpath);
  // No value means that no save was asked for; a Status means that a request was handled, whether
  // or not it succeeded.
  if (!name) return std::nullopt;
  return library.save_from(store, *name, unit);
}

std::optional<std::string> preset_unusable(const OperationPreset& preset, Unit unit) {
  // Values are not converted between units, so a preset fits only projects in its own unit.
  if (preset.unit == unit) return std::nullopt;
  return fmt::format("This preset was saved in a project in {}; its speeds and sizes don't fit a project in {}.",
                     core_types::units::short_name(preset.unit), core_types::units::short_name(unit));
}

core_types::Result<std::string> new_operation_from_preset(ps::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                                                          ui_memory::UiMemory& memory, const OperationPreset& preset,
                                                          std::vector<std::size_t> shapes, bool& panel_open) {
  // Checked before anything is changed, so a refusal leaves the project, the store and the memory
  // untouched.
  if (auto why = preset_unusable(preset, project.project.unit)) return core_types::Error(*why);
  const std::size_t count = project.project.drawing().shapes().size();
  // Indices past the drawing's shapes are dropped, then order and duplicates are tidied. An empty
  // list is accepted and gives an operation without shapes.
  std::erase_if(shapes, [&](std::size_t i) { return i >= count; });
  std::sort(shapes.begin(), shapes.end());
  shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());

  const std::string name = free_name(preset.name, [&](const std::string& n) { return store.toolpaths.contains(n); });
  std::uint64_t largest = 0;
  // The new operation comes after all others: orders 3 and 7 give 8, and an empty store gives 1.
  for (const auto& [key, t] : store.toolpaths) largest = std::max(largest, t.creation_order);
  // Works on a copy, so the preset can be used again.
  ps::Toolpath stored = preset.settings;
  stored.name = name;
  stored.shape_indices.assign(shapes.begin(), shapes.end());
  stored.creation_order = largest + 1;
  toolpath_model::Toolpath toolpath = toolpath_model::sidebar_toolpath_from_project(name, stored, project.project);
  toolpath.name = name;
  toolpath.creation_order = largest + 1;
  // `free_name` found this key unused, so the insert can't meet an existing operation. The
  // toolpath is moved away here and must not be read afterwards.
  store.toolpaths.edit().insert({name, std::move(toolpath)});
  project.project.toolpath_visibility()[name] = true;
  // The store is saved into the project only once it holds the new entry. The undo record and the
  // end of the edit come after that, so they run on a project that already has the operation.
  toolpath_sync::save_toolpaths_to_project(project, store);
  project_screen::toolpath_undo::record_toolpath_duplicate_for_tab(project, store, name);
  project_screen::finish_edit(project.project, memory, project_screen::Changed::toolpaths);
  open_row(memory, name, panel_open);
  return name;
}

}  // namespace app::toolpaths_tab
