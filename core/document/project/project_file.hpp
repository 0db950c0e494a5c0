#pragma once
// The project file: one JSON object holding every stored field of `Project`,
// pretty-printed with two-space indentation. The file keeps the active
// sheet's content at its top level and, when the sheets are stored, every
// sheet in a list whose active entry holds only its name and layout position
// (`StoredProject` below); `json::Codec<Project>` converts between the two.
//
// Saving writes the file through a temporary file in the same folder that is
// flushed to disk and then renamed over the target, so a failed or
// interrupted save leaves the previous file as it was.
//
// Opening reads the text strictly first. When that fails, the text is parsed
// into a generic document, unreadable shapes and toolpaths are dropped from
// the top level and from every stored sheet, and the repaired document is
// read again; toolpaths that pointed at dropped shapes are renumbered, and
// the load report counts what was left out. Either way the toolpaths keep the
// order they have in the file, which is the cut order, a project without any
// layer gets the default layer, and toolpath shape indices past their sheet's
// drawing are dropped; the report counts both. A read project is then
// normalised (layer lists, revision spaces, keep-out recordings) before it
// replaces the open one. A failed open leaves the store untouched.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/document/project/project.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/json/value.hpp"
#include "core_types/machine.hpp"
#include "core_types/result.hpp"

namespace core::project_store {

// A project as its file holds it. Read files may break the rules that a
// project keeps (an active index past the list, content in the active
// entry); reading a `Project` puts them right: the active sheet's content
// then belongs to a new sheet at the end, and what the active entry held to
// a sheet of its own named "... (recovered)".
struct StoredProject : ProjectSettings {
  core::drawing::Drawing drawing;  // the active sheet's shapes
  float width = 100.0f;            // the active sheet's material, project units
  float height = 100.0f;
  float thickness = 10.0f;
  std::vector<Guideline> guidelines;        // the active sheet's
  ToolpathFlags toolpath_visibility;        // missing name: shown
  ToolpathFlags toolpath_tool_is_imperial;  // missing name: millimetres
  ToolpathMap toolpaths;                    // the active sheet's, in cut order
  // Every sheet in tab order, the active one without its content, or none for
  // one implicit sheet.
  std::vector<Sheet> sheets;
  std::uint64_t active_sheet = 0;

  bool operator==(const StoredProject&) const = default;
};

// What a laser image toolpath's body is replaced by in the file: the body is
// made again from the stored bitmap when it is needed.
inline constexpr std::string_view kImageEngraveNote = "(Image engrave: generated from the stored bitmap)\n";

// The highest reader level this program understands.
inline constexpr std::uint32_t kReaderLevel = 2;

// Sets `min_reader_major` and `min_reader_level` from the project's content:
// level 2 for a 3D model or a tapered ball-nose tool on any sheet, else
// level 1 for two or more stored sheets, else none. A requirement above what
// this program knows (from a newer program's file) is kept as it is.
void update_reader_requirement(Project& project);

// The file's bytes for `project` as it stands (laser image bodies replaced by
// the note in the output only). Fails with the writer's error text.
core_types::Result<std::string> project_file_text(const Project& project);

// Steps of writing a file that tests replace to simulate failures. An empty
// function means the real step.
struct FileSteps {
  // Moves the finished temporary file over the target.
  std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec)>
      rename;
  // Flushes an open file or folder to the disk; returns 0, or -1 with errno
  // set. Benchmarks stand in one that times the real flush.
  std::function<int(int fd)> flush;
};

// Writes `bytes` to `path` through a temporary file in the same folder:
// written, flushed to disk, then renamed over `path`. On failure the temporary
// file is removed, any file at `path` is untouched, and the error is the
// system's description. Temporaries that earlier saves to `path` left behind
// when their process was killed are removed first.
core_types::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                         const FileSteps& steps = {});

// Saves the open project to `path`, or to the store's path when none is
// given, with the extension of the project's machine kind. On success the
// store's path is the path written and the project has no unsaved changes.
core_types::Status save(ProjectStore& store, std::optional<std::filesystem::path> path = std::nullopt,
                        const FileSteps& steps = {});

// What `retain_readable_sheet_items` dropped from one project or sheet object.
struct RetainedItems {
  std::vector<std::size_t> dropped_shapes;  // positions in the shape list as it was, ascending
  std::uint64_t dropped_models = 0;         // how many of those were 3D models
  std::uint64_t dropped_toolpaths = 0;
  // Shapes and toolpaths among those dropped because a number in them is not
  // finite (NaN, an infinity, or too large for a double in the text): not a
  // newer program's work but damage, told one sentence each.
  std::uint64_t damaged_shapes = 0;
  std::uint64_t damaged_toolpaths = 0;
  std::vector<std::string> damage;
};

// Removes the shapes and toolpaths of a project or sheet object (of a generic
// document) that do not read, in place. The images of the toolpaths it keeps
// stay taken from the ImageAllowance in place, if any; those of the toolpaths
// it drops are given back. A shape or toolpath holding a number that is not
// finite is dropped before it is read, with a sentence naming it and the key
// of that number.
RetainedItems retain_readable_sheet_items(core_types::json::Value& object);

struct LoadedProject {
  Project project;
  ProjectLoadReport report;
};

// What reading one project may decode from its compact stored forms. A 3D
// model whose data would exceed `model_bytes` is damaged ("size"), and so is
// a grey image beyond what the images read before it left of `image_bytes`.
struct DecodeLimits {
  std::uint64_t model_bytes = core::mesh::storage::kMaxDecodedBytes;
  std::uint64_t image_bytes = persisted_luma_codec::kMaxProjectDecodedBytes;
};

// Reads a project file's text: strictly, or else with the damaged parts left
// out. Models and images beyond `limits` count as damaged parts, and so do
// shapes and toolpaths holding NaN or an infinity (`NaN`, `Infinity` or a
// number too large for a double in the text). Then mends an empty layer list,
// shape indices past the drawing and polygons of more sides than
// kMaxPolygonSides (which keep that many).
core_types::Result<LoadedProject> deserialize_project_tolerant(std::string_view text,
                                                               const DecodeLimits& limits = {});

// Project files larger than this are refused unread.
inline constexpr std::uint64_t kMaxProjectFileBytes = std::uint64_t{2} << 30;

// Reads the file at `path` as text (a regular file of at most
// kMaxProjectFileBytes, in UTF-8) and runs `deserialize_project_tolerant`.
// Names holding bytes that are not UTF-8 are mended first
// (mend_names_not_utf8), a repair sentence for each leading the report;
// such bytes elsewhere fail with "Failed to read file: " and where they lie.
core_types::Result<LoadedProject> deserialize_from_path_with_report(const std::filesystem::path& path);

// Normalises a read project and makes it the open one, with `path` as its
// file.
void commit_loaded_project(ProjectStore& store, std::filesystem::path path, Project project);

// Opens the project file at `path` for a program of machine kind `expected`.
// On success the read project is the open one, with its report; on failure
// nothing in the store changes.
core_types::Status load_for_machine_type(ProjectStore& store, const std::filesystem::path& path,
                                         core_types::machine::MachineType expected);

}  // namespace core::project_store

template <>
struct core_types::json::Codec<core::project_store::Project> {
  static core::project_store::Project read(const Value& v, const ReadContext& cx);
  static Value write(const core::project_store::Project& project);
  // The file's text, laser image bodies left to the note that stands for
  // them.
  static void emit(const core::project_store::Project& project, TextWriter& w);
};

template <>
struct core_types::json::Record<core::project_store::StoredProject> {
  static constexpr std::string_view name = "Project";
  static auto fields() {
    using Project = core::project_store::StoredProject;
    return std::make_tuple(
        json::field("name", &Project::name), json::field("drawing", &Project::drawing),
        json::field("width", &Project::width), json::field("height", &Project::height),
        json::field("thickness", &Project::thickness), json::field("unit", &Project::unit),
        json::field("machine_type", &Project::machine_type)
            .or_default(),
        json::field("reference_point", &Project::reference_point),
        json::field("show_center_grid", &Project::show_center_grid),
        json::field("show_reference_point", &Project::show_reference_point),
        json::field("show_ruler", &Project::show_ruler),
        json::field("show_cursor_cross", &Project::show_cursor_cross).or_default(),
        json::field("show_grid", &Project::show_grid),
        json::field("snap_to_grid", &Project::snap_to_grid).or_default(),
        json::field("snap_to_points", &Project::snap_to_points).or_default(),
        json::field("show_toolpaths", &Project::show_toolpaths),
        json::field("show_toolpath_start_positions", &Project::show_toolpath_start_positions).or_default(),
        json::field("show_guidelines", &Project::show_guidelines).or_default(),
        json::field("guidelines", &Project::guidelines).or_default(),
        json::field("toolpath_visibility", &Project::toolpath_visibility).or_default(),
        json::field("toolpath_tool_is_imperial", &Project::toolpath_tool_is_imperial).or_default(),
        json::field("toolpaths", &Project::toolpaths),
        json::field("layers", &Project::layers).or_default(),
        json::field("layer_colors", &Project::layer_colors)
            .or_default(),
        json::field("layer_visibility", &Project::layer_visibility)
            .or_default(),
        json::field("layer_locked", &Project::layer_locked)
            .or_default(),
        json::field("layer_keep_out", &Project::layer_keep_out).or_default().skip_if_empty(),
        json::field("keep_out_enabled", &Project::keep_out_enabled).or_default().skip_if([](bool on) {
          return !on;
        }),
        json::field("keep_out_clearance", &Project::keep_out_clearance).skip_if_none(),
        json::field("current_layer", &Project::current_layer).or_default(),
        json::field("sheets", &Project::sheets).or_default().skip_if_empty(),
        json::field("active_sheet", &Project::active_sheet)
            .or_default()
            .skip_if([](std::uint64_t index) { return index == 0; }),
        json::field("show_all_sheets", &Project::show_all_sheets).or_default().skip_if([](bool all) {
          return all;
        }),
        json::field("laser_machine_id", &Project::laser_machine_id),
        // A file without the key predates versioned files: version 0.
        json::field("format_version", &Project::format_version).when_absent(std::uint32_t{0}),
        json::field("min_reader_major", &Project::min_reader_major).skip_if_none(),
        json::field("min_reader_level", &Project::min_reader_level).skip_if_none(),
        json::field("home_x", &Project::home_x), json::field("home_y", &Project::home_y),
        json::field("home_z", &Project::home_z), json::field("safe_z", &Project::safe_z),
        json::field("plunge_height", &Project::plunge_height).skip_if_none());
  }
};
