#pragma once
// Laser operation presets: the settings of an operation kept under a name in
// the data folder ("operation_presets.json" beside the tool library), so
// that a new operation can start from them in any project of the same unit.
// A preset keeps no shapes, no program and no picture.
//
// The file is written whole through a temporary file. Reading is tolerant:
// a preset that does not read is left out with a message and the others are
// kept; a file that is no preset file gives a message and no presets, and is
// moved aside before the next save replaces it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core_types/result.hpp"
#include "core_types/units.hpp"

namespace app::toolpaths_tab {

// No preset file larger than this is read.
inline constexpr std::uint64_t kMaxPresetFileBytes = std::uint64_t{16} << 20;

struct OperationPreset {
  std::string name;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;  // of the project it came from
  core::project_store::Toolpath settings;  // stored form, without shapes, program or picture
  bool operator==(const OperationPreset&) const = default;
};

struct PresetsRead {
  std::vector<OperationPreset> presets;
  std::vector<std::string> problems;  // full sentences, one per preset or file left out
};

// The file's text; fails when a setting cannot be written (a value that is
// not finite, say).
core_types::Result<std::string> presets_text(const std::vector<OperationPreset>& presets);
// The presets of a file's text, tolerantly.
PresetsRead parse_presets(std::string_view text);

// The presets kept in one file, as the tab uses them.
class PresetLibrary {
 public:
  // `file` none: no data folder; the presets then last only this session.
  explicit PresetLibrary(std::optional<std::filesystem::path> file, core::project_store::FileSteps steps = {});

  const std::vector<OperationPreset>& presets() const { return presets_; }
  // What the last load or save had to say; empty when all went well.
  const std::vector<std::string>& problems() const { return problems_; }

  // Keeps the settings of the laser operation `name` of the store as a new
  // preset named after it ("{name}", else "{name} 2", "{name} 3" ...) and
  // saves. Fails, changing nothing but `problems`, which then holds the
  // message, when there is no such operation, when it is not a laser one or
  // engraves a picture, or when the file cannot be written.
  core_types::Status save_from(const toolpath_sync::ToolpathStore& store, const std::string& name,
                               core_types::units::Unit unit);
  // Removes the preset at `index` and saves; false when there is none.
  core_types::Status remove(std::size_t index);

 private:
  core_types::Status add_from(const toolpath_sync::ToolpathStore& store, const std::string& name,
                              core_types::units::Unit unit);
  core_types::Status write();

  std::optional<std::filesystem::path> file_;
  core::project_store::FileSteps steps_;
  std::vector<OperationPreset> presets_;
  std::vector<std::string> problems_;
};

// Takes the toolpaths tab's "Save as preset…" request and keeps the named
// operation in `library`; none when nothing was asked, else how it went.
std::optional<core_types::Status> take_preset_save_request(ui_memory::UiMemory& memory, PresetLibrary& library,
                                                           const toolpath_sync::ToolpathStore& store,
                                                           core_types::units::Unit unit);

// Why the preset can't start an operation in a project of `unit`; none
// when it can.
std::optional<std::string> preset_unusable(const OperationPreset& preset, core_types::units::Unit unit);

// A new operation with the preset's settings, named after the preset
// (made free like a copy's name), on the shapes given (ascending, without
// repeats or indices past the drawing), placed last, shown, written into
// the project with an undo step and opened in the settings panel. Returns
// the new name; fails, changing nothing, when the preset is unusable here.
core_types::Result<std::string> new_operation_from_preset(core::project_store::ProjectStore& project,
                                                          toolpath_sync::ToolpathStore& store,
                                                          ui_memory::UiMemory& memory, const OperationPreset& preset,
                                                          std::vector<std::size_t> shapes, bool& panel_open);

}  // namespace app::toolpaths_tab
