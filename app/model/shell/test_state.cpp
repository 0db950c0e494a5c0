/*
 * Turns the facts of one frame into a JSON object and replaces a file with it, and gathers the
 * facts that are reported while the frame is being drawn. The note functions store into file-level
 * variables only while recording is on; the matching take functions hand the stored value over and
 * leave the variable empty, so each frame starts afresh once they have been called. The list and
 * facts functions copy from shapes and toolpaths into the plain snapshot types, which to_json then
 * writes member by member, leaving out optional ones that are not set. The shared variables have
 * no lock, so noting and taking must stay on one thread.
 */
#include "app/model/shell/test_state.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
#include <utility>
#include <variant>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core_types/json/value.hpp"

namespace app::test_state {
namespace {

namespace json = core_types::json;

bool g_recording = false;
// Kept in the order noted, with repeated names still in it; to_json merges those.
std::vector<NamedRect> g_controls;
std::optional<CanvasView> g_canvas;
std::optional<MaterialRemovalFacts> g_material_removal;

// Whole pixels where the value is whole, else the shortest exact text.
json::Value number(float value) { return json::Value::float32(value); }

}  // namespace

std::optional<std::filesystem::path> state_file_from_environment() {
  const char* text = std::getenv("QUARN_TEST_STATE_FILE");
  // The null test has to come first: getenv returns null for an unset variable, and *text would
  // then read through it.
  if (!text || !*text) return std::nullopt;
  return std::filesystem::path(text);
}

std::string to_json(const Snapshot& snapshot) {
  // A name given twice keeps its last rectangle, at its first place.
  std::vector<NamedRect> controls;
  // Maps a name to its index in controls. An index stays valid when push_back moves the vector's
  // elements, which a pointer or reference would not. For OK, Cancel, OK the result is OK with the
  // third rectangle, then Cancel.
  std::map<std::string, std::size_t> seen;
  for (const NamedRect& control : snapshot.controls) {
    if (auto it = seen.find(control.name); it != seen.end()) {
      controls[it->second].rect = control.rect;
    } else {
      // The size before the push is the index the new entry is about to get, so this line must
      // stay above the push_back.
      seen.emplace(control.name, controls.size());
      controls.push_back(control);
    }
  }
  json::Value rects = json::Value::object();
  for (const NamedRect& control : controls) {
    json::Value rect = json::Value::object();
    rect.push_member("x", number(control.rect.x));
    rect.push_member("y", number(control.rect.y));
    rect.push_member("width", number(control.rect.width));
    rect.push_member("height", number(control.rect.height));
    rect.push_member("enabled", json::Value::boolean(control.rect.enabled));
    rects.push_member(control.name, std::move(rect));
  }
  json::Value root = json::Value::object();
  root.push_member("frame", json::Value::unsigned_int(snapshot.frame));
  // The two input counters are written as a pair; if only one is set, neither appears.
  if (snapshot.input_received && snapshot.input_waiting) {
    root.push_member("input_received", json::Value::unsigned_int(*snapshot.input_received));
    root.push_member("input_waiting", json::Value::unsigned_int(*snapshot.input_waiting));
  }
  root.push_member("screen", json::Value::string(snapshot.screen));
  root.push_member("title", json::Value::string(snapshot.title));
  root.push_member("theme", json::Value::string(snapshot.theme));
  if (snapshot.canvas) {
    json::Value canvas = json::Value::object();
    canvas.push_member("zoom", number(snapshot.canvas->zoom));
    canvas.push_member("pan_x", number(snapshot.canvas->pan_x));
    canvas.push_member("pan_y", number(snapshot.canvas->pan_y));
    canvas.push_member("scale", number(snapshot.canvas->scale));
    canvas.push_member("origin_x", number(snapshot.canvas->origin_x));
    canvas.push_member("origin_y", number(snapshot.canvas->origin_y));
    root.push_member("canvas", std::move(canvas));
  }
  root.push_member("controls", std::move(rects));
  if (snapshot.project) {
    json::Value project = json::Value::object();
    project.push_member("central_tab", json::Value::unsigned_int(snapshot.project->central_tab));
    project.push_member("left_panel_open", json::Value::boolean(snapshot.project->left_panel_open));
    project.push_member("right_panel_open", json::Value::boolean(snapshot.project->right_panel_open));
    // An empty text means the column was not told, and the member is left out so a reader does not
    // take it for a real value.
    if (!snapshot.project->right_column.empty()) {
      project.push_member("right_column", json::Value::string(snapshot.project->right_column));
    }
    root.push_member("project", std::move(project));
  }
  if (snapshot.generator_runs) root.push_member("generator_runs", json::Value::unsigned_int(*snapshot.generator_runs));
  // This tests whether a value is present, not what it is: a stored false is written as false, and
  // only an unset one is left out. The optional counters work the same way, so 0 is written too.
  if (snapshot.preview_bake_running) {
    root.push_member("preview_bake_running", json::Value::boolean(*snapshot.preview_bake_running));
  }
  if (snapshot.model_tree_builds_started) {
    root.push_member("model_tree_builds_started", json::Value::unsigned_int(*snapshot.model_tree_builds_started));
  }
  if (snapshot.model_tree_builds_running) {
    root.push_member("model_tree_builds_running", json::Value::unsigned_int(*snapshot.model_tree_builds_running));
  }
  if (snapshot.sheets) {
    json::Value names = json::Value::array();
    for (const std::string& name : snapshot.sheets->names) names.push(json::Value::string(name));
    json::Value sheets = json::Value::object();
    sheets.push_member("names", std::move(names));
    sheets.push_member("active", json::Value::unsigned_int(snapshot.sheets->active));
    root.push_member("sheets", std::move(sheets));
  }
  // Shared by selection and picked, so both objects have the same members and a reader can treat
  // them alike.
  const auto facts_of = [&](const SelectionFacts& facts) {
    json::Value selection = json::Value::object();
    selection.push_member("shape", json::Value::unsigned_int(facts.shape));
    selection.push_member("min_x", number(facts.min_x));
    selection.push_member("min_y", number(facts.min_y));
    selection.push_member("max_x", number(facts.max_x));
    selection.push_member("max_y", number(facts.max_y));
    return selection;
  };
  if (snapshot.selection) root.push_member("selection", facts_of(*snapshot.selection));
  if (snapshot.picked) root.push_member("picked", facts_of(*snapshot.picked));
  if (snapshot.shapes) {
    json::Value shapes = json::Value::array();
    for (const std::string& name : *snapshot.shapes) shapes.push(json::Value::string(name));
    root.push_member("shapes", std::move(shapes));
    // Without a separate count the list is taken to be complete, so three names give 3. With 2500
    // shapes list_shapes stores 1000 names and the count 2500. A count without a list of shapes is
    // not written.
    root.push_member("shape_count", json::Value::unsigned_int(snapshot.shape_count.value_or(snapshot.shapes->size())));
  }
  // The kinds, texts and details are separate arrays beside the names. When list_shapes filled
  // them, the same index in each belongs to the same shape.
  if (snapshot.shape_kinds) {
    json::Value kinds = json::Value::array();
    for (const std::string& kind : *snapshot.shape_kinds) kinds.push(json::Value::string(kind));
    root.push_member("shape_kinds", std::move(kinds));
  }
  if (snapshot.shape_texts) {
    json::Value texts = json::Value::array();
    for (const std::string& text : *snapshot.shape_texts) texts.push(json::Value::string(text));
    root.push_member("shape_texts", std::move(texts));
  }
  if (snapshot.shape_details) {
    json::Value details = json::Value::array();
    for (const ShapeFacts& facts : *snapshot.shape_details) {
      json::Value shape = json::Value::object();
      shape.push_member("kind", json::Value::string(facts.kind));
      shape.push_member("name", json::Value::string(facts.name));
      shape.push_member("points", json::Value::unsigned_int(facts.points));
      shape.push_member("radius", number(facts.radius));
      details.push(std::move(shape));
    }
    root.push_member("shape_details", std::move(details));
  }
  if (snapshot.undo_steps) root.push_member("undo_steps", json::Value::unsigned_int(*snapshot.undo_steps));
  if (snapshot.toolpaths) {
    json::Value toolpaths = json::Value::array();
    for (const ToolpathFacts& facts : *snapshot.toolpaths) {
      json::Value shapes = json::Value::array();
      for (const std::uint64_t index : facts.shapes) shapes.push(json::Value::unsigned_int(index));
      json::Value toolpath = json::Value::object();
      toolpath.push_member("name", json::Value::string(facts.name));
      toolpath.push_member("shapes", std::move(shapes));
      toolpaths.push(std::move(toolpath));
    }
    root.push_member("toolpaths", std::move(toolpaths));
  }
  if (snapshot.simulator) {
    json::Value simulator = json::Value::object();
    simulator.push_member("load_generation", json::Value::unsigned_int(snapshot.simulator->load_generation));
    simulator.push_member("segments", json::Value::unsigned_int(snapshot.simulator->segments));
    simulator.push_member("load_running", json::Value::boolean(snapshot.simulator->load_running));
    simulator.push_member("playing", json::Value::boolean(snapshot.simulator->playing));
    simulator.push_member("playhead_index", json::Value::unsigned_int(snapshot.simulator->playhead_index));
    // The last two simulator members are tested one by one, so a count of removed pieces can
    // appear without a loose piece.
    if (const std::optional<std::uint64_t>& removed = snapshot.simulator->removed_pieces) {
      simulator.push_member("removed_pieces", json::Value::unsigned_int(*removed));
    }
    if (const std::optional<Point>& at = snapshot.simulator->loose_piece) {
      json::Value point = json::Value::object();
      point.push_member("x", number(at->x));
      point.push_member("y", number(at->y));
      simulator.push_member("loose_piece", std::move(point));
    }
    root.push_member("simulator", std::move(simulator));
  }
  if (snapshot.canvas_selected_indices) {
    json::Value indices = json::Value::array();
    for (const std::uint64_t index : *snapshot.canvas_selected_indices) indices.push(json::Value::unsigned_int(index));
    root.push_member("canvas_selected_indices", std::move(indices));
    // Written only along with the indices; its absence tells the reader that the list is complete.
    if (snapshot.canvas_selected_count) {
      root.push_member("canvas_selected_count", json::Value::unsigned_int(*snapshot.canvas_selected_count));
    }
  }
  return json::to_compact_string(root);
}

// All four lists are built in one pass over the same indices, so they have equal length and line
// up. An empty drawing gives empty lists and a count of 0, not missing members, and the values of
// a reused snapshot are overwritten.
void list_shapes(Snapshot& snapshot, const std::vector<core::drawing::Shape>& shapes) {
  const std::size_t listed = std::min(shapes.size(), kListedShapes);
  std::vector<std::string> names, kinds, texts;
  std::vector<ShapeFacts> details;
  names.reserve(listed);
  kinds.reserve(listed);
  texts.reserve(listed);
  details.reserve(listed);
  for (std::size_t i = 0; i < listed; ++i) {
    names.push_back(shapes[i].name);
    kinds.push_back(shape_kind_name(shapes[i]));
    texts.push_back(shape_text(shapes[i]));
    details.push_back(shape_facts(shapes[i]));
  }
  snapshot.shapes = std::move(names);
  snapshot.shape_kinds = std::move(kinds);
  snapshot.shape_texts = std::move(texts);
  snapshot.shape_details = std::move(details);
  snapshot.shape_count = shapes.size();
}

void list_canvas_selection(Snapshot& snapshot, const std::vector<std::size_t>& selected) {
  const std::size_t listed = std::min(selected.size(), kListedShapes);
  // listed is never above the size, so the end iterator stays in range. Building from iterators
  // also converts each index to the 64-bit type of the snapshot.
  snapshot.canvas_selected_indices = std::vector<std::uint64_t>(selected.begin(), selected.begin() + listed);
  // Clears a count left from earlier use of the snapshot. A selection of exactly 1000 then has no
  // count, while 1001 gives 1000 indices and the count 1001.
  snapshot.canvas_selected_count.reset();
  if (listed < selected.size()) snapshot.canvas_selected_count = selected.size();
}

std::vector<ToolpathFacts> toolpath_facts(const toolpath_model::ToolpathMap& toolpaths) {
  std::vector<ToolpathFacts> out;
  out.reserve(toolpaths.size());
  // The result follows the iteration order of the map and holds copies, so it stays valid when the
  // store changes later.
  for (const auto& [name, toolpath] : toolpaths) out.push_back(ToolpathFacts{name, toolpath.shape_indices});
  return out;
}

ShapeFacts shape_facts(const core::drawing::Shape& shape) {
  // Starts with 0 points and radius 0, which remain for kinds that have neither. A variant holds
  // one alternative at a time, so at most one of the tests below matches: a circle of radius 20
  // gives 0 points and radius 20.
  ShapeFacts facts{shape_kind_name(shape), shape.name, 0, 0.0f};
  if (const auto* line = std::get_if<core::drawing::Polyline>(&shape.geometry)) facts.points = line->points.size();
  if (const auto* circle = std::get_if<core::drawing::Circle>(&shape.geometry)) facts.radius = circle->radius;
  if (const auto* polygon = std::get_if<core::drawing::Polygon>(&shape.geometry)) facts.radius = polygon->radius;
  if (const auto* arc = std::get_if<core::drawing::Arc>(&shape.geometry)) facts.radius = arc->radius;
  return facts;
}

std::string shape_kind_name(const core::drawing::Shape& shape) {
  // The names are looked up by the variant's index, so they must stand in the same order as the
  // alternatives of ShapeGeometry.
  static constexpr const char* kNames[] = {"Square",   "Circle", "Ellipse",     "Polygon", "Polyline", "Arc",
                                           "JoinedPath", "Text", "RasterImage", "Model3d", "Region"};
  // Stops the build when an alternative is added or removed without touching the names. It
  // compares counts only, so two swapped alternatives would go unnoticed.
  static_assert(std::size(kNames) == std::variant_size_v<core::drawing::ShapeGeometry>);
  return kNames[shape.geometry.index()];
}

std::string shape_text(const core::drawing::Shape& shape) {
  const auto* text = std::get_if<core::drawing::Text>(&shape.geometry);
  return text ? text->text : std::string();
}

std::optional<SelectionFacts> selection_facts(const std::vector<core::drawing::Shape>& shapes,
                                              std::optional<std::size_t> selected) {
  // The presence test must come before the value is read. An index equal to the size is already
  // past the end: with four shapes, 3 is the last one that gives facts.
  if (!selected || *selected >= shapes.size()) return std::nullopt;
  const drawing_ops::ShapeBounds box = drawing_ops::get_shape_bounds(shapes[*selected]);
  return SelectionFacts{*selected, box.min_x, box.min_y, box.max_x, box.max_y};
}

core_types::Status write_snapshot(const std::filesystem::path& file, const Snapshot& snapshot) {
  const std::string text = to_json(snapshot) + "\n";
  std::filesystem::path temporary = file;
  // The suffix is appended to the file name itself, so state.json becomes state.json.tmp- and the
  // process number. The temporary file thus lies in the same folder, which lets the rename replace
  // the target, and two processes do not write to the same one.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    // The inner block closes the stream before the rename below, so the file is complete when it
    // takes its final name.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes the buffered text out now, so that a write error shows in the stream's state. Left to
    // the destructor, such an error would pass unnoticed. The test that follows also catches a
    // file that could not be opened.
    out.flush();
    if (!out) {
      std::error_code ignored;
      // The error_code form does not throw, and its result is dropped because the failed write is
      // what the caller needs to hear about.
      std::filesystem::remove(temporary, ignored);
      return core_types::Status::fail("Could not write the test state file " + temporary.string() + ".");
    }
  }
  std::error_code error;
  // On failure the old target is left in place and the temporary file is removed, so a failed call
  // leaves the previous snapshot readable.
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return core_types::Status::fail("Could not replace the test state file " + file.string() + ".");
  }
  return core_types::Status::success();
}

// Switching off also discards what was gathered, so facts of an unfinished frame cannot turn up
// after recording is switched on again. Switching on when it is already on keeps them.
void set_recording(bool on) {
  g_recording = on;
  if (!on) {
    g_controls.clear();
    g_canvas.reset();
    g_material_removal.reset();
  }
}

bool recording() { return g_recording; }

void note_control(std::string name, Rect rect) {
  // Each call adds an entry, even for a name already noted in this frame. While recording is off
  // the call has no effect, so callers need not check first.
  if (g_recording) g_controls.push_back({std::move(name), rect});
}

// Moves the list out and leaves an empty one behind. A second call in the same frame therefore
// returns nothing, as does a call while recording is off.
std::vector<NamedRect> take_controls() { return std::exchange(g_controls, {}); }

void note_canvas(CanvasView view) {
  // Holds a single view: if it is noted twice before being taken, the later one wins.
  if (g_recording) g_canvas = view;
}

// An empty result means no view was noted since the last take. Resetting it here keeps an old view
// from being reported for a frame that drew no canvas.
std::optional<CanvasView> take_canvas() { return std::exchange(g_canvas, std::nullopt); }

void note_material_removal(MaterialRemovalFacts facts) {
  if (g_recording) g_material_removal = std::move(facts);
}

std::optional<MaterialRemovalFacts> take_material_removal() {
  // Emptied for the same reason as the canvas view: a frame that does not draw the pane must not
  // repeat the pieces of an earlier one.
  return std::exchange(g_material_removal, std::nullopt);
}

}  // namespace app::test_state
