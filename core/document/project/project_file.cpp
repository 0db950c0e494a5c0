#include "core/document/project/project_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/shapes/shape_record.hpp"
#include "core/document/project/file_platform.hpp"
#include "core/document/project/name_encoding.hpp"
#include "core_types/json/record.hpp"
#include "core_types/outside_file.hpp"
#include "core_types/project_file.hpp"
#include "core_types/utf8.hpp"
#include "core_types/work_limits.hpp"

namespace core::project_store {

namespace json = core_types::json;
using core_types::Result;
using core_types::Status;
using core_types::machine::MachineType;

// Converts between a project and the form its file has.
struct ProjectFileForm {
  // The read file as a project; see StoredProject for what is put right.
  static Project from_file(StoredProject stored);
  // The project with every field but the sheets' content, which `SavedForm`
  // writes from the project itself: the active sheet's at the top level, the
  // others in the list.
  static StoredProject shell(const Project& project);
  // The project as its file holds it, content copied.
  static StoredProject to_file(const Project& project);
  static const Sheet& active_entry(const Project& project) { return project.active_entry(); }
};

namespace {

// --- reader requirement --------------------------------------------------------

bool has_model(const core::drawing::Drawing& drawing) {
  return std::any_of(drawing.shapes().begin(), drawing.shapes().end(), [](const core::drawing::Shape& shape) {
    return std::holds_alternative<core::drawing::Model3d>(shape.geometry);
  });
}

bool is_tapered_ball_nose(const ToolInfo& tool) {
  return tool.ball_nose && tool.included_angle_deg > 0.001f && !ToolInfo::name_looks_like_end_mill(tool.name);
}

bool has_tapered_ball_nose(const Toolpath& toolpath) {
  const auto& params = static_cast<const ToolpathParams::variant&>(toolpath.params);
  return std::visit(
      [](const auto& p) -> bool {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, LaserParams>) {
          return false;
        } else if constexpr (std::is_same_v<P, VCarveParams>) {
          // The tools of earlier clearance passes are not cut by this
          // toolpath, so they do not count.
          return is_tapered_ball_nose(p.tool) || (p.clearance_tool && is_tapered_ball_nose(*p.clearance_tool));
        } else {
          return is_tapered_ball_nose(p.tool);
        }
      },
      params);
}

bool has_tapered_ball_nose(const ToolpathMap& toolpaths) {
  return std::any_of(toolpaths.begin(), toolpaths.end(),
                     [](const auto& entry) { return has_tapered_ball_nose(entry.second); });
}

// --- laser image bodies ---------------------------------------------------------

bool body_left_out_of_file(const Toolpath& toolpath) {
  const auto& params = static_cast<const ToolpathParams::variant&>(toolpath.params);
  if (!std::holds_alternative<LaserParams>(params)) return false;
  if (!toolpath.laser_raster_image || !toolpath.laser_raster_world_bounds) return false;
  if (toolpath.laser_ui_operation &&
      (*toolpath.laser_ui_operation == "Raster Engrave" || *toolpath.laser_ui_operation == "Fill")) {
    return false;
  }
  return toolpath.gcode.size() > kImageEngraveNote.size();
}

// Writes the toolpath's `gcode` as the note and leaves every other field to
// its codec.
struct BodyAsNote {
  template <class F, class M>
  bool operator()(const F& field, const M&, json::TextWriter& w) const {
    if (field.key != "gcode") return false;
    w.string(kImageEngraveNote);
    return true;
  }
};

// A toolpath map as its codec writes it, but with the note for the bodies
// that the file does not carry.
void emit_toolpaths(const ToolpathMap& toolpaths, json::TextWriter& w) {
  w.begin_object();
  for (const auto& [name, toolpath] : toolpaths) {
    w.key(name);
    try {
      if (body_left_out_of_file(toolpath)) json::emit_struct(toolpath, w, BodyAsNote{});
      else json::emit(toolpath, w);
    } catch (json::EncodeError& e) {
      json::prefix_path(e, name);
      throw;
    }
  }
  w.end_object();
}

// The active entry of a stored sheet list as the file has it: name and
// layout position, a size of 0 and no content.
Sheet entry_without_content(const Sheet& sheet) {
  Sheet entry = Sheet::named(sheet.name);
  entry.layout_position = sheet.layout_position;
  return entry;
}

// The shell of a project (ProjectFileForm::shell) as its codec writes it,
// except that the sheets' content comes from `project`, and the toolpaths of
// every sheet go through emit_toolpaths.
struct SavedForm {
  const Project* project = nullptr;

  template <class F, class M>
  bool operator()(const F& field, const M& value, json::TextWriter& w) const {
    using Codec = typename F::codec;
    if constexpr (std::is_same_v<typename F::owner_type, StoredProject>) {
      const Sheet& active = ProjectFileForm::active_entry(*project);
      if (field.key == "drawing") {
        json::emit(active.drawing, w);
      } else if (field.key == "width") {
        json::emit(active.width, w);
      } else if (field.key == "height") {
        json::emit(active.height, w);
      } else if (field.key == "thickness") {
        json::emit(active.thickness, w);
      } else if (field.key == "guidelines") {
        json::emit(active.guidelines, w);
      } else if (field.key == "toolpath_visibility") {
        json::emit(active.toolpath_visibility, w);
      } else if (field.key == "toolpath_tool_is_imperial") {
        json::emit(active.toolpath_tool_is_imperial, w);
      } else if (field.key == "toolpaths") {
        emit_toolpaths(active.toolpaths, w);
      } else if (field.key == "sheets") {
        emit_sheets(w);
      } else {
        return false;
      }
      return true;
    } else if constexpr (std::is_same_v<M, ToolpathMap> && std::is_same_v<Codec, json::Codec<ToolpathMap>>) {
      emit_toolpaths(value, w);
      return true;
    } else {
      return false;
    }
  }

  void emit_sheets(json::TextWriter& w) const {
    const std::vector<Sheet>& sheets = project->sheets();
    w.begin_array();
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      try {
        if (k == project->active_index()) json::emit_struct(entry_without_content(sheets[k]), w, *this);
        else json::emit_struct(sheets[k], w, *this);
      } catch (json::EncodeError& e) {
        json::prefix_index(e, k);
        throw;
      }
    }
    w.end_array();
  }
};

// A little more than the size of the file, so that the text is never moved
// while it grows: the G-code bodies, the stored mesh texts, a few hundred
// bytes a shape and about a hundred a point, which the pretty form writes on
// lines of their own. Room reserved and not written costs nothing.
std::size_t expected_file_size(const Project& project) {
  using namespace core::drawing;
  std::size_t bytes = 64 * 1024;
  auto add_toolpaths = [&](const ToolpathMap& toolpaths) {
    for (const auto& entry : toolpaths) bytes += entry.second.gcode.size() + 8192;
  };
  auto rings = [](const Ring& ring) { return ring.size() * 112; };
  auto add_drawing = [&](const Drawing& drawing) {
    for (const Shape& shape : drawing.shapes()) {
      bytes += 1024 + std::visit(
                          [&](const auto& kind) -> std::size_t {
                            using K = std::decay_t<decltype(kind)>;
                            if constexpr (std::is_same_v<K, Polyline>) {
                              return rings(kind.points);
                            } else if constexpr (std::is_same_v<K, Text>) {
                              return kind.curve_path ? rings(kind.curve_path->points) : 0;
                            } else if constexpr (std::is_same_v<K, JoinedPath>) {
                              return kind.segments.size() * 320;
                            } else if constexpr (std::is_same_v<K, Region>) {
                              std::size_t n = 0;
                              for (const auto& part : kind.components) {
                                n += rings(part.exterior);
                                for (const auto& hole : part.holes) n += rings(hole);
                              }
                              return n;
                            } else if constexpr (std::is_same_v<K, Model3d>) {
                              return kind.model->mesh.stored_text().size();
                            } else {
                              return 0;
                            }
                          },
                          shape.geometry);
    }
  };
  for (const Sheet& sheet : project.sheets()) {
    add_toolpaths(sheet.toolpaths);
    add_drawing(sheet.drawing);
  }
  return bytes;
}

// --- writing a file ------------------------------------------------------------

std::string system_message(int error) { return std::generic_category().message(error); }

// Writes every byte or fails with errno set.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A name in the target's folder that no file has yet, opened for writing.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& temporary, int& error) {
  static std::atomic<std::uint64_t> counter{0};
  const auto folder = target.parent_path();
  const std::string target_name = target.filename().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto stamp = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The name carries this process's id, so that a later save can tell an
    // abandoned temporary from one still being written.
    const std::string name =
        core::project_file::platform::temporary_name(target_name, ::getpid(), stamp, counter.fetch_add(1));
    temporary = folder.empty() ? std::filesystem::path(name) : folder / name;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

// --- reading -------------------------------------------------------------------

bool needs_newer_reader(std::optional<std::uint32_t> major, std::optional<std::uint32_t> level) {
  return major.has_value() && !(level.has_value() && *level <= kReaderLevel);
}

// A non-negative integer that fits 32 bits.
std::optional<std::uint32_t> u32_member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const json::Value* v = object.find(key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const json::Number& n = v->as_number();
  if (n.kind != json::NumberKind::Unsigned || n.u > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(n.u);
}

// Positions of "toolpaths" in the array forms of the project and the sheet.
constexpr std::size_t kProjectToolpathsPosition = 21;
constexpr std::size_t kProjectSheetsPosition = 30;
constexpr std::size_t kSheetToolpathsPosition = 6;

// A member of a record given in either form.
const json::Value* record_member(const json::Value& record, std::string_view key, std::size_t position) {
  if (record.is_object()) return record.find(key);
  if (record.is_array() && position < record.as_array().size()) return &record.as_array()[position];
  return nullptr;
}

// The names of a toolpaths object in the order the text gives them, a name
// given twice at its first place.
std::vector<std::string> toolpath_names_in_file_order(const json::Value* toolpaths) {
  std::vector<std::string> names;
  if (toolpaths == nullptr || !toolpaths->is_object()) return names;
  std::unordered_set<std::string> seen;
  for (const auto& member : toolpaths->as_object()) {
    if (seen.insert(member.key).second) names.push_back(member.key);
  }
  return names;
}

void put_in_order(ToolpathMap& toolpaths, const std::vector<std::string>& names) {
  if (names.empty()) return;
  ToolpathMap ordered;
  ordered.reserve(toolpaths.size());
  for (const auto& name : names) {
    auto it = toolpaths.find(name);
    if (it != toolpaths.end()) ordered.insert({it->first, std::move(it.value())});
  }
  for (auto& [name, toolpath] : toolpaths) {
    if (!ordered.contains(name)) ordered.insert({name, std::move(toolpath)});
  }
  toolpaths = std::move(ordered);
}

// Gives the toolpaths of the project and of every stored sheet the order of
// the file text (the generic document sorts them by name).
void keep_file_order(StoredProject& project, const json::Value& text_order) {
  put_in_order(project.toolpaths,
               toolpath_names_in_file_order(record_member(text_order, "toolpaths", kProjectToolpathsPosition)));
  const json::Value* sheets = record_member(text_order, "sheets", kProjectSheetsPosition);
  if (sheets == nullptr || !sheets->is_array()) return;
  const auto& entries = sheets->as_array();
  std::vector<Sheet>& stored = project.sheets;
  for (std::size_t k = 0; k < stored.size() && k < entries.size(); ++k) {
    put_in_order(stored[k].toolpaths,
                 toolpath_names_in_file_order(record_member(entries[k], "toolpaths", kSheetToolpathsPosition)));
  }
}

// After the shapes at `dropped` (ascending positions of the list as it was)
// were left out, the toolpaths follow the shapes that remain.
void carry_dropped_shapes(ToolpathMap& toolpaths, const std::vector<std::size_t>& dropped) {
  for (auto p = dropped.rbegin(); p != dropped.rend(); ++p) {
    const std::uint64_t gone = *p;
    for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
      Toolpath& toolpath = it.value();
      std::vector<std::uint64_t> kept;
      kept.reserve(toolpath.shape_indices.size());
      for (std::uint64_t index : toolpath.shape_indices) {
        if (index == gone) continue;
        kept.push_back(index > gone ? index - 1 : index);
      }
      toolpath.shape_indices = std::move(kept);
      if (toolpath.shape_indices.empty()) toolpath.gcode.clear();
    }
  }
}

// Takes out of every toolpath the shape indices that name no shape of its
// sheet's drawing of `shape_count` shapes, keeping the order of the rest;
// returns how many went. A toolpath left without shapes by this loses its
// body, as after deleting its last shape.
std::uint64_t drop_indices_past_drawing(ToolpathMap& toolpaths, std::size_t shape_count) {
  std::uint64_t dropped = 0;
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
    Toolpath& toolpath = it.value();
    const std::size_t dropped_here =
        std::erase_if(toolpath.shape_indices, [&](std::uint64_t index) { return index >= shape_count; });
    if (dropped_here == 0) continue;
    dropped += dropped_here;
    if (toolpath.shape_indices.empty()) toolpath.gcode.clear();
  }
  return dropped;
}

// A polygon of more sides than any job needs keeps the most it may have, so
// that nothing that draws or cuts it makes a point for each of its sides.
void cap_polygon_sides(core::drawing::Drawing& drawing, ProjectLoadReport& report) {
  using core_types::work_limits::kMaxPolygonSides;
  UndoManager unrecorded;  // a read project starts without history
  for (std::size_t k = 0; k < drawing.shapes().size(); ++k) {
    const auto* polygon = std::get_if<core::drawing::Polygon>(&drawing.shapes()[k].geometry);
    if (polygon == nullptr || polygon->sides <= kMaxPolygonSides) continue;
    core::drawing::Shape capped = drawing.shapes()[k];
    report.repairs.push_back(fmt::format("The polygon \"{}\" had {} sides, more than the {} a polygon may have; it "
                                         "now has {}.",
                                         capped.name, polygon->sides, kMaxPolygonSides, kMaxPolygonSides));
    std::get<core::drawing::Polygon>(capped.geometry).sides = kMaxPolygonSides;
    drawing.modify_shape(k, std::move(capped), unrecorded);
  }
}

// A text of more characters than any job holds keeps its first ones, so
// that the canvas and the cuts lay out and stroke only that many outlines.
void cap_text_characters(core::drawing::Drawing& drawing, ProjectLoadReport& report) {
  using core_types::work_limits::kMaxTextCharacters;
  UndoManager unrecorded;  // a read project starts without history
  for (std::size_t k = 0; k < drawing.shapes().size(); ++k) {
    const auto* text = std::get_if<core::drawing::Text>(&drawing.shapes()[k].geometry);
    if (text == nullptr) continue;
    const std::size_t count = core_types::utf8_character_count(text->text);
    if (count <= kMaxTextCharacters) continue;
    core::drawing::Shape capped = drawing.shapes()[k];
    report.repairs.push_back(fmt::format("The text \"{}\" had {} characters, more than the {} a text may hold; it "
                                         "keeps its first {}.",
                                         capped.name, count, kMaxTextCharacters, kMaxTextCharacters));
    auto& kept = std::get<core::drawing::Text>(capped.geometry).text;
    kept = std::string(core_types::first_utf8_characters(kept, kMaxTextCharacters));
    drawing.modify_shape(k, std::move(capped), unrecorded);
  }
}

// Mends what reads well but cannot be worked with: a project without any
// layer gets the one layer a new project has, a current layer that names no
// layer becomes the first, toolpaths let go of shapes their sheet does not
// have, polygons keep at most kMaxPolygonSides sides and texts at most
// kMaxTextCharacters characters.
void repair_read_project(StoredProject& project, ProjectLoadReport& report) {
  if (project.layers.empty()) {
    const ProjectSettings fresh;
    project.layers = fresh.layers;
    project.layer_colors = fresh.layer_colors;
    project.layer_visibility = fresh.layer_visibility;
    project.layer_locked = fresh.layer_locked;
    project.layer_keep_out = fresh.layer_keep_out;
    report.added_default_layers = project.layers.size();
  }
  if (project.current_layer >= project.layers.size()) project.current_layer = 0;

  report.skipped_shape_indices += drop_indices_past_drawing(project.toolpaths, project.drawing.shapes().size());
  for (Sheet& sheet : project.sheets) {
    report.skipped_shape_indices += drop_indices_past_drawing(sheet.toolpaths, sheet.drawing.shapes().size());
  }

  cap_polygon_sides(project.drawing, report);
  for (Sheet& sheet : project.sheets) cap_polygon_sides(sheet.drawing, report);
  cap_text_characters(project.drawing, report);
  for (Sheet& sheet : project.sheets) cap_text_characters(sheet.drawing, report);
}

// The key path ("params.tool.feed_rate", "points[3]") of the first number in
// `value` that is not finite, and that number; none when every one is.
struct NonFinite {
  std::string path;
  double number = 0.0;
};

std::optional<NonFinite> first_non_finite(const json::Value& value) {
  if (value.is_number()) {
    const json::Number& n = value.as_number();
    if (n.is_integer() || std::isfinite(n.f)) return std::nullopt;
    return NonFinite{"", n.f};
  }
  auto inside = [](std::optional<NonFinite> found, std::string step) -> std::optional<NonFinite> {
    if (!found) return found;
    if (!found->path.empty() && found->path.front() != '[') step += '.';
    found->path.insert(0, step);
    return found;
  };
  if (value.is_array()) {
    const auto& items = value.as_array();
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (auto found = first_non_finite(items[k])) return inside(found, "[" + std::to_string(k) + "]");
    }
  } else if (value.is_object()) {
    for (const auto& member : value.as_object()) {
      if (auto found = first_non_finite(member.value)) return inside(found, member.key);
    }
  }
  return std::nullopt;
}

// "The toolpath "Pocket 1" was left out: its `params.finish_depth` is not a
// number."
std::string left_out_for(std::string_view what, std::string_view name, const NonFinite& found) {
  const char* problem = std::isnan(found.number) ? "is not a number" : "is too large to be read";
  if (found.path.empty()) return fmt::format("The {} \"{}\" was left out: it {}.", what, name, problem);
  return fmt::format("The {} \"{}\" was left out: its `{}` {}.", what, name, found.path, problem);
}

std::string shape_name(const json::Value& shape, std::size_t position) {
  if (shape.is_object()) {
    if (const json::Value* name = shape.find("name"); name != nullptr && name->is_string()) return name->as_string();
  }
  return "at position " + std::to_string(position + 1);
}

// --- committing ------------------------------------------------------------------

constexpr unsigned kRevisionSpaceShift = 40;
constexpr std::uint64_t kLastRevisionSpace = (std::uint64_t{1} << 24) - 1;

std::uint64_t space_of(std::uint64_t revision) { return revision >> kRevisionSpaceShift; }

std::uint64_t highest_space(const core::drawing::Drawing& drawing) {
  std::uint64_t highest = space_of(drawing.next_shape_geometry_revision());
  for (const auto& shape : drawing.shapes()) highest = std::max(highest, space_of(shape.geometry_revision));
  return highest;
}

// Whether the active entry of a read sheet list holds no content, as the
// file writes it.
bool holds_no_content(const Sheet& entry) {
  return !sheets::drawing_has_content(entry.drawing) && entry.toolpaths.empty() && entry.guidelines.empty();
}

// Gives every sheet whose shapes stray from its drawing's revision space, or
// whose space an earlier sheet already has, a space of its own.
void separate_revision_spaces(Project& project) {
  std::uint64_t fresh = 0;
  for (const Sheet& sheet : project.sheets()) fresh = std::max(fresh, highest_space(sheet.drawing));
  fresh = std::min(fresh + 1, kLastRevisionSpace);

  std::set<std::uint64_t> taken;
  (void)project.for_each_sheet([&](std::size_t) {
    core::drawing::Drawing& drawing = project.drawing();
    const std::uint64_t space = space_of(drawing.next_shape_geometry_revision());
    const bool strays = std::any_of(drawing.shapes().begin(), drawing.shapes().end(), [&](const auto& shape) {
      return space_of(shape.geometry_revision) != space;
    });
    if (strays || taken.contains(space)) {
      drawing.give_revisions_from((fresh << kRevisionSpaceShift) + 1);
      taken.insert(fresh);
      fresh = std::min(fresh + 1, kLastRevisionSpace);
    } else {
      taken.insert(space);
    }
  });
}

}  // namespace

// --- reader requirement ------------------------------------------------------------

void update_reader_requirement(Project& project) {
  if ((project.min_reader_major && *project.min_reader_major > 2) ||
      (project.min_reader_level && *project.min_reader_level > kReaderLevel)) {
    return;
  }
  bool model = false;
  bool ball_nose = false;
  for (const Sheet& sheet : project.sheets()) {
    model = model || has_model(sheet.drawing);
    ball_nose = ball_nose || has_tapered_ball_nose(sheet.toolpaths);
  }
  std::optional<std::uint32_t> level;
  if (model || ball_nose) level = 2;
  else if (project.sheets().size() >= 2) level = 1;
  if (level) {
    project.min_reader_major = 2;
    project.min_reader_level = level;
  } else {
    project.min_reader_major.reset();
    project.min_reader_level.reset();
  }
}

// --- saving ------------------------------------------------------------------------

Result<std::string> project_file_text(const Project& project) {
  return json::write_text([&](json::TextWriter& w) { json::Codec<Project>::emit(project, w); },
                          expected_file_size(project));
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, const FileSteps& steps) {
  auto failure = [](const std::string& why) { return Status::fail(fmt::format("Failed to write file: {}", why)); };

  // A link is followed, so that the file it names is replaced and the link
  // stays.
  std::filesystem::path target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }

  // Saves that were killed left their temporaries behind.
  (void)core::project_file::platform::remove_abandoned_temporaries(target);

  std::filesystem::path temporary;
  int error = 0;
  const int fd = create_temporary(target, temporary, error);
  if (fd < 0) return failure(system_message(error));
  auto discard = [&](int why) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return failure(system_message(why));
  };

  if (!write_all(fd, bytes)) return discard(errno);
  // A file that is replaced keeps its permissions.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    (void)::fchmod(fd, existing.st_mode & 07777);
  }
  const auto flush = [&](int file) { return steps.flush ? steps.flush(file) : ::fsync(file); };
  if (flush(fd) != 0) return discard(errno);
  if (::close(fd) != 0) {
    const int why = errno;
    ::unlink(temporary.c_str());
    return failure(system_message(why));
  }

  if (steps.rename) {
    steps.rename(temporary, target, ec);
  } else {
    std::filesystem::rename(temporary, target, ec);
  }
  if (ec) {
    ::unlink(temporary.c_str());
    return failure(ec.message());
  }

  // The rename itself reaches the disk with the folder.
  const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)flush(dir);
    ::close(dir);
  }
  return Status::success();
}

Status save(ProjectStore& store, std::optional<std::filesystem::path> path, const FileSteps& steps) {
  if (!path) path = store.path;
  if (!path || path->empty()) return Status::fail("No save path specified");
  Project& project = store.project;
  const std::filesystem::path written_path = core_types::project_file::ensure_extension(*path, project.machine_type);

  project.format_version = 1;
  update_reader_requirement(project);

  auto text = project_file_text(project);
  if (!text) return Status::fail(fmt::format("Failed to serialize project: {}", text.message()));

  if (auto written = write_file_atomically(written_path, text.value(), steps); !written) return written;

  const std::string_view content_type = project.machine_type == MachineType::LaserCutter
                                            ? core::project_file::platform::kLaserContentType
                                            : core::project_file::platform::kCncContentType;
  if (auto tagged = core::project_file::platform::tag(written_path, content_type); !tagged) {
    std::cerr << fmt::format("Warning: failed to tag project content type: {}\n", tagged.message());
  }

  store.path = written_path;
  project.has_unsaved_changes = false;
  return Status::success();
}

// --- reading -------------------------------------------------------------------------

RetainedItems retain_readable_sheet_items(json::Value& object) {
  RetainedItems out;
  if (!object.is_object()) return out;

  if (json::Value* drawing = object.find("drawing"); drawing != nullptr && drawing->is_object()) {
    if (json::Value* shapes = drawing->find("shapes"); shapes != nullptr && shapes->is_array()) {
      auto& items = shapes->as_array();
      json::Value::Array kept;
      kept.reserve(items.size());
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (const std::optional<NonFinite> found = first_non_finite(items[k])) {
          out.dropped_shapes.push_back(k);
          ++out.damaged_shapes;
          out.damage.push_back(left_out_for("shape", shape_name(items[k], k), *found));
          continue;
        }
        if (json::from_value<core::drawing::Shape>(items[k])) {
          kept.push_back(std::move(items[k]));
          continue;
        }
        out.dropped_shapes.push_back(k);
        if (items[k].is_object()) {
          const json::Value* geometry = items[k].find("geometry");
          if (geometry != nullptr && geometry->is_object() && geometry->find("Model3d") != nullptr) {
            ++out.dropped_models;
          }
        }
      }
      items = std::move(kept);
    }
  }

  if (json::Value* toolpaths = object.find("toolpaths"); toolpaths != nullptr && toolpaths->is_object()) {
    auto& members = toolpaths->as_object();
    const std::size_t before = members.size();
    auto* images = persisted_luma_codec::ImageAllowance::current();
    std::erase_if(members, [&](const json::Member& m) {
      if (const std::optional<NonFinite> found = first_non_finite(m.value)) {
        ++out.damaged_toolpaths;
        out.damage.push_back(left_out_for("toolpath", m.key, *found));
        return true;
      }
      const std::uint64_t left = images ? images->left() : 0;
      if (json::from_value<Toolpath>(m.value)) return false;
      if (images) images->restore(left);
      return true;
    });
    out.dropped_toolpaths = before - members.size() - out.damaged_toolpaths;
  }
  return out;
}

Result<LoadedProject> deserialize_project_tolerant(std::string_view text, const DecodeLimits& limits) {
  const core::mesh::storage::DecodedSizeLimit model_limit(limits.model_bytes);

  // Strict read: the file as it stands.
  auto strict = [&] {
    const persisted_luma_codec::ImageAllowance images(limits.image_bytes);
    return json::from_text<StoredProject>(text);
  }();
  if (strict) {
    StoredProject& p = strict.value();
    ProjectLoadReport report;
    report.needs_newer_reader = needs_newer_reader(p.min_reader_major, p.min_reader_level);
    report.required_major = p.min_reader_major.value_or(0);
    repair_read_project(p, report);
    return LoadedProject{ProjectFileForm::from_file(std::move(p)), report};
  }

  // Tolerant read over the generic document.
  // NaN and infinities are read, so that only what holds them is left out.
  auto parsed = json::parse(text, {.non_finite_numbers = true});
  if (!parsed) return core_types::Error(fmt::format("This file is not a Quarn project: {}", parsed.message()));
  const json::Value& text_order = parsed.value();
  json::Value doc = json::canonical(text_order);

  ProjectLoadReport report;
  const auto major = u32_member(doc, "min_reader_major");
  report.needs_newer_reader = needs_newer_reader(major, u32_member(doc, "min_reader_level"));
  report.required_major = major.value_or(0);

  // The images of the kept toolpaths of all sheets share one allowance, so
  // that those kept fit it together when the repaired document is read.
  std::vector<RetainedItems> results;
  {
    persisted_luma_codec::ImageAllowance images(limits.image_bytes);
    results.push_back(retain_readable_sheet_items(doc));
    if (doc.is_object()) {
      if (json::Value* sheets = doc.find("sheets"); sheets != nullptr && sheets->is_array()) {
        for (auto& entry : sheets->as_array()) results.push_back(retain_readable_sheet_items(entry));
      }
    }
  }

  auto read = [&] {
    const persisted_luma_codec::ImageAllowance images(limits.image_bytes);
    return json::from_value<StoredProject>(doc);
  }();
  if (!read) {
    if (report.needs_newer_reader) {
      return core_types::Error(fmt::format("This project was saved by Quarn {} and needs version {} or later to open. ({})",
                                           report.required_major, report.required_major, read.message()));
    }
    return core_types::Error(fmt::format("Failed to deserialize project: {}", read.message()));
  }
  StoredProject project = std::move(read.value());
  keep_file_order(project, text_order);

  std::uint64_t dropped_positions = 0;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const RetainedItems& r = results[k];
    dropped_positions += r.dropped_shapes.size() - r.damaged_shapes;
    report.skipped_models += r.dropped_models;
    report.skipped_toolpaths += r.dropped_toolpaths;
    report.repairs.insert(report.repairs.end(), r.damage.begin(), r.damage.end());
    if (r.dropped_shapes.empty()) continue;
    if (k == 0) carry_dropped_shapes(project.toolpaths, r.dropped_shapes);
    else if (k - 1 < project.sheets.size()) {
      carry_dropped_shapes(project.sheets[k - 1].toolpaths, r.dropped_shapes);
    }
  }
  report.skipped_shapes = dropped_positions - report.skipped_models;
  repair_read_project(project, report);
  return LoadedProject{ProjectFileForm::from_file(std::move(project)), report};
}

Result<LoadedProject> deserialize_from_path_with_report(const std::filesystem::path& path) {
  auto text = core_types::outside_file::read(path, {.max_bytes = kMaxProjectFileBytes, .kind = "a project",
                                                    .utf8 = false});
  if (!text) return text.error();
  if (core_types::is_valid_utf8(text.value())) return deserialize_project_tolerant(text.value());
  // Names written in another encoding are mended and the open tells which;
  // such bytes anywhere else refuse the file.
  auto mended = mend_names_not_utf8(text.value());
  if (!mended) return core_types::Error("Failed to read file: " + mended.message());
  text.value().clear();
  text.value().shrink_to_fit();
  auto loaded = deserialize_project_tolerant(mended.value().text);
  if (!loaded) return loaded;
  std::vector<std::string>& repairs = loaded.value().report.repairs;
  repairs.insert(repairs.begin(), mended.value().repairs.begin(), mended.value().repairs.end());
  return loaded;
}

void commit_loaded_project(ProjectStore& store, std::filesystem::path path, Project project) {
  // Every layer gets an entry in each list.
  const std::size_t layer_count = project.layers.size();
  if (project.layer_colors.size() < layer_count) make_parallel(project.layer_colors, layer_count, kDefaultLayerColor);
  if (project.layer_visibility.size() < layer_count) {
    make_parallel(project.layer_visibility, layer_count, kPaddedLayerVisible);
  }
  if (project.layer_locked.size() < layer_count) make_parallel(project.layer_locked, layer_count, kPaddedLayerLocked);
  if (project.layer_keep_out.size() > layer_count) project.layer_keep_out.resize(layer_count);

  if (project.sheets_stored()) separate_revision_spaces(project);

  project.strip_keep_out_from_toolpaths();

  store.project = std::move(project);
  store.path = std::move(path);
  ++store.change_count;
}

// --- the file's form ------------------------------------------------------------------

Project ProjectFileForm::from_file(StoredProject stored) {
  Project project;
  static_cast<ProjectSettings&>(project) = std::move(static_cast<ProjectSettings&>(stored));
  Sheet top = Sheet::named("Sheet 1");
  top.drawing = std::move(stored.drawing);
  top.width = stored.width;
  top.height = stored.height;
  top.thickness = stored.thickness;
  top.guidelines = std::move(stored.guidelines);
  top.toolpaths = std::move(stored.toolpaths);
  top.toolpath_visibility = std::move(stored.toolpath_visibility);
  top.toolpath_tool_is_imperial = std::move(stored.toolpath_tool_is_imperial);
  if (stored.sheets.empty()) {
    project.sheets_.front() = std::move(top);
    return project;
  }

  project.sheets_ = std::move(stored.sheets);
  project.sheets_stored_ = true;
  // The top-level content needs an entry to belong to; until then the
  // active index stays on the first entry, and only names are read.
  const std::size_t count = project.sheets_.size();
  std::size_t active = static_cast<std::size_t>(stored.active_sheet);
  if (active >= count) {
    project.sheets_.push_back(Sheet::named(project.unique_sheet_name(fmt::format("Sheet {}", count + 1))));
    active = count;
  }

  // The active entry should hold no content; what it holds is kept as a
  // sheet of its own.
  Sheet& entry = project.sheets_[active];
  if (!holds_no_content(entry)) {
    Sheet recovered = Sheet::named(project.unique_sheet_name(entry.name + " (recovered)"));
    recovered.drawing = std::move(entry.drawing);
    recovered.width = entry.width;
    recovered.height = entry.height;
    recovered.thickness = entry.thickness;
    recovered.guidelines = std::move(entry.guidelines);
    recovered.toolpaths = std::move(entry.toolpaths);
    recovered.toolpath_visibility = std::move(entry.toolpath_visibility);
    recovered.toolpath_tool_is_imperial = std::move(entry.toolpath_tool_is_imperial);
    project.sheets_.push_back(std::move(recovered));
  }
  Sheet& active_entry = project.sheets_[active];
  top.name = std::move(active_entry.name);
  top.layout_position = active_entry.layout_position;
  active_entry = std::move(top);
  project.active_sheet_ = active;
  return project;
}

StoredProject ProjectFileForm::shell(const Project& project) {
  StoredProject shell;
  static_cast<ProjectSettings&>(shell) = project;
  if (project.sheets_stored_) {
    shell.sheets.resize(project.sheets_.size());
    shell.active_sheet = project.active_sheet_;
  }
  return shell;
}

StoredProject ProjectFileForm::to_file(const Project& project) {
  StoredProject stored;
  static_cast<ProjectSettings&>(stored) = project;
  const Sheet& active = project.active_entry();
  stored.drawing = active.drawing;
  stored.width = active.width;
  stored.height = active.height;
  stored.thickness = active.thickness;
  stored.guidelines = active.guidelines;
  stored.toolpaths = active.toolpaths;
  stored.toolpath_visibility = active.toolpath_visibility;
  stored.toolpath_tool_is_imperial = active.toolpath_tool_is_imperial;
  if (project.sheets_stored_) {
    stored.sheets = project.sheets_;
    stored.sheets[project.active_index()] = entry_without_content(active);
    stored.active_sheet = project.active_sheet_;
  }
  return stored;
}

Status load_for_machine_type(ProjectStore& store, const std::filesystem::path& path, MachineType expected) {
  if (auto valid = core_types::project_file::validate_extension(path, expected); !valid) return valid;
  auto loaded = deserialize_from_path_with_report(path);
  if (!loaded) return Status::fail(loaded.message());
  if (loaded->project.machine_type != expected) {
    if (loaded->project.machine_type == MachineType::LaserCutter) {
      return Status::fail("This is a Laser project (.quarn-laser). Open it with Quarn Laser.");
    }
    return Status::fail("This is a CNC project (.quarn-cnc). Open it with Quarn CNC.");
  }
  ProjectLoadReport report = loaded->report;
  commit_loaded_project(store, path, std::move(loaded->project));
  store.load_report = report;
  return Status::success();
}

core_types::Status ProjectStore::save(std::optional<std::filesystem::path> to) {
  return project_store::save(*this, std::move(to));
}

core_types::Status ProjectStore::load_for_machine_type(const std::filesystem::path& from,
                                                       core_types::machine::MachineType expected) {
  return project_store::load_for_machine_type(*this, from, expected);
}

}  // namespace core::project_store

namespace core_types::json {

core::project_store::Project Codec<core::project_store::Project>::read(const Value& v, const ReadContext& cx) {
  return core::project_store::ProjectFileForm::from_file(Codec<core::project_store::StoredProject>::read(v, cx));
}

Value Codec<core::project_store::Project>::write(const core::project_store::Project& project) {
  return Codec<core::project_store::StoredProject>::write(core::project_store::ProjectFileForm::to_file(project));
}

void Codec<core::project_store::Project>::emit(const core::project_store::Project& project, TextWriter& w) {
  const core::project_store::StoredProject shell = core::project_store::ProjectFileForm::shell(project);
  emit_struct(shell, w, core::project_store::SavedForm{&project});
}

}  // namespace core_types::json
