#pragma once
// The test state hook. When QUARN_TEST_STATE_FILE names a file, the program
// writes there, after each frame, what tests under a virtual display need to
// know without reading pixels: the frame's number, the current screen, the
// window title, the theme, the 2D canvas's view when the frame drew the
// canvas, and the rectangles of named controls (window coordinates, in
// pixels), as one JSON object:
//   {"frame": 12, "screen": "welcome", "title": "Quarn CNC", "theme": "dark",
//    "canvas": {"zoom": 1.1, "pan_x": -10, "pan_y": 0},
//    "controls": {"dialog_button_OK": {"x": 10, "y": 20, "width": 96, "height": 19,
//                                      "enabled": true}}}
// On the project screen it also holds
//    "project": {"central_tab": 0, "left_panel_open": true, "right_panel_open": true,
//                "right_column": "tabs"}
// and the sheets: "sheets": {"names": ["Sheet 1", "Lid"], "active": 0},
// the active sheet's shape names in drawing order and their number:
// "shapes": ["Circle 1"], "shape_count": 1 (the lists of shapes hold the
// first kListedShapes of them; "shape_count" counts them all),
// their kinds: "shape_kinds": ["Circle"],
// the content of each text, "" for the other kinds: "shape_texts": [""],
// and per shape its kind, name, number of stored points (polylines; 0 for
// the other kinds) and radius (circles, polygons and arcs; 0 otherwise):
//    "shape_details": [{"kind": "Arc", "name": "Arc 1", "points": 0, "radius": 20}],
// the number of its undo steps: "undo_steps": 3,
// the toolpath store in cut order with each toolpath's shapes:
//    "toolpaths": [{"name": "Profile 1", "shapes": [1, 4]}],
// and, while a shape is selected, its position in the drawing and its world
// box (project units, y up) as the canvas measures shapes:
//    "selection": {"shape": 0, "min_x": 110, "min_y": -125, "max_x": 190, "max_y": -75}
// and the same of the shape last picked on the canvas under "picked",
// and the simulator: its load generation, the number of loaded moves and
// whether a load runs:
//    "simulator": {"load_generation": 1, "segments": 240, "load_running": false,
//                  "playing": true, "playhead_index": 17, "removed_pieces": 1,
//                  "loose_piece": {"x": 410, "y": 300}}
// (the last two when the material-removal pane was drawn; "loose_piece" only
// while a piece can be lifted out)
// and the shapes selected on the canvas: "canvas_selected_indices": [0, 2]
// (the first kListedShapes of them, with "canvas_selected_count": 2 when
// more are selected)
// The file is replaced whole (written beside it, then renamed), so a reader
// never sees half a frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace app::test_state {

// The most shapes each list of the file names: the file is written every
// frame, and a drawing of a million imported lines must not cost the frame
// a million entries.
inline constexpr std::size_t kListedShapes = 1000;

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool enabled = true;  // false: drawn but it cannot be used
};

struct NamedRect {
  std::string name;
  Rect rect;
};

// A window position in pixels.
struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// The canvas's zoom and pan (pixels), and the world-to-window mapping of
// the frame: pixels per project unit and the window position of the
// world origin.
struct CanvasView {
  float zoom = 1.0f;
  float pan_x = 0.0f;
  float pan_y = 0.0f;
  float scale = 0.0f;
  float origin_x = 0.0f;
  float origin_y = 0.0f;
};

// The project screen's frame: the central tab (0 Draw, 1 Simulate),
// whether each side panel is open, and what the right column shows
// ("tabs", "edit", a full-column panel such as "trim"; empty: not told).
struct ProjectFacts {
  std::uint64_t central_tab = 0;
  bool left_panel_open = false;
  bool right_panel_open = false;
  std::string right_column{};
};

// The project's sheets in order and the active one's position.
struct SheetFacts {
  std::vector<std::string> names;
  std::uint64_t active = 0;
};
// The selected shape: its position in the drawing and its world box.
struct SelectionFacts {
  std::uint64_t shape = 0;
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};

// One shape of the active sheet as the state file lists it.
struct ShapeFacts {
  std::string kind;
  std::string name;
  std::uint64_t points = 0;
  float radius = 0.0f;
};

// One toolpath of the store: its name and the shapes it cuts.
struct ToolpathFacts {
  std::string name;
  std::vector<std::uint64_t> shapes;
};

// The simulator's loads as the frame left them.
struct SimulatorFacts {
  std::uint64_t load_generation = 0;
  std::uint64_t segments = 0;
  bool load_running = false;
  bool playing = false;
  std::uint64_t playhead_index = 0;
  // The material-removal pane, when it was drawn this frame: its removed
  // pieces and where one piece cut free lies.
  std::optional<std::uint64_t> removed_pieces{};
  std::optional<Point> loose_piece{};
};

struct Snapshot {
  std::uint64_t frame = 0;
  // Keys, buttons and typed characters the window delivered since start, and
  // those not yet handed to the interface; the program sets both in every file.
  std::optional<std::uint64_t> input_received;
  std::optional<std::uint64_t> input_waiting;
  std::string screen;  // "welcome", "new_project", "project"
  std::string title;
  std::string theme;  // "dark", "light"
  std::optional<CanvasView> canvas;  // none: no canvas this frame
  std::vector<NamedRect> controls;  // a name given twice keeps its last rectangle
  std::optional<ProjectFacts> project;  // only on the project screen
  // Toolpath generator runs since start; the program sets it in every file
  // it writes, other writers may leave it out.
  std::optional<std::uint64_t> generator_runs;
  // Whether a toolpath preview bake runs; the program sets it in every file.
  std::optional<bool> preview_bake_running;
  // The search trees over placed models' meshes: builds started since start
  // and builds running; the program sets both in every file.
  std::optional<std::uint64_t> model_tree_builds_started;
  std::optional<std::uint64_t> model_tree_builds_running;
  std::optional<SheetFacts> sheets;     // only on the project screen
  std::optional<SelectionFacts> selection;  // only on the project screen
  std::optional<SelectionFacts> picked;     // the shape last picked on the canvas, the same way
  std::optional<std::vector<std::string>> shapes;  // only on the project screen
  // All the shapes when `shapes` lists only the first of them; none: as
  // many as it lists.
  std::optional<std::uint64_t> shape_count;
  std::optional<std::vector<std::string>> shape_kinds;  // "Square", "Polyline", ...; with `shapes`
  std::optional<std::vector<std::string>> shape_texts;  // a text's content, else ""; with `shapes`
  std::optional<std::vector<ShapeFacts>> shape_details;  // only on the project screen
  // The active sheet's undo steps; only on the project screen.
  std::optional<std::uint64_t> undo_steps;
  std::optional<std::vector<ToolpathFacts>> toolpaths;  // only on the project screen
  std::optional<SimulatorFacts> simulator;          // only on the project screen
  // The canvas selection; only on the project screen. The count when the
  // list holds only the first of them.
  std::optional<std::vector<std::uint64_t>> canvas_selected_indices;
  std::optional<std::uint64_t> canvas_selected_count;
};

// Fills the lists of shapes (names, kinds, texts, details) with the first
// kListedShapes of `shapes`, and the count of all of them.
void list_shapes(Snapshot& snapshot, const std::vector<core::drawing::Shape>& shapes);

// Fills the canvas selection with the first kListedShapes of `selected`,
// and the count of all of them when there are more.
void list_canvas_selection(Snapshot& snapshot, const std::vector<std::size_t>& selected);

// The geometry kind's name: "Square", "Circle", "Ellipse", "Polygon",
// "Polyline", "Arc", "JoinedPath", "Text", "RasterImage", "Model3d", "Region".
std::string shape_kind_name(const core::drawing::Shape& shape);

// A text shape's content; "" for the other kinds.
std::string shape_text(const core::drawing::Shape& shape);

// The shape's kind, name, point count and radius.
ShapeFacts shape_facts(const core::drawing::Shape& shape);

// The store's toolpaths in cut order.
std::vector<ToolpathFacts> toolpath_facts(const toolpath_model::ToolpathMap& toolpaths);

// The selected shape's facts; none without a selection or when the index
// is past the last shape.
std::optional<SelectionFacts> selection_facts(const std::vector<core::drawing::Shape>& shapes,
                                              std::optional<std::size_t> selected);

// The file named by QUARN_TEST_STATE_FILE; none when unset or empty.
std::optional<std::filesystem::path> state_file_from_environment();

std::string to_json(const Snapshot& snapshot);

// Replaces the file by the snapshot.
core_types::Status write_snapshot(const std::filesystem::path& file, const Snapshot& snapshot);

// The named controls of the frame being drawn (interface thread only):
// widgets note their rectangle, the frame loop takes the list when the
// frame is done. Only gathered while the hook is on.
void set_recording(bool on);
bool recording();
void note_control(std::string name, Rect rect);
std::vector<NamedRect> take_controls();
// The material-removal pane's pieces of the frame being drawn, taken the
// same way.
struct MaterialRemovalFacts {
  std::uint64_t removed_pieces = 0;
  std::optional<Point> loose_piece;
};
void note_material_removal(MaterialRemovalFacts facts);
std::optional<MaterialRemovalFacts> take_material_removal();
// The canvas's view of the frame being drawn, taken the same way.
void note_canvas(CanvasView view);
std::optional<CanvasView> take_canvas();

}  // namespace app::test_state
