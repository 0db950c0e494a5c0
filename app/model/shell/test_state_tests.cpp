/*
 * Pins down the JSON text that to_json makes from a Snapshot, and the functions that fill one.
 * Most tests build a Snapshot by hand and compare the output, either whole, which fixes member
 * order too, or by a fragment where only one part matters. Others go through shape, selection and
 * toolpath helpers, or through the note and take pairs, which share a recording switch and pending
 * data outside the Snapshot. Those tests switch recording on before noting and off at the end, so
 * nothing leaks into a later test. One test writes real files to a temporary folder.
 */
#include "app/model/shell/test_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"

namespace app::test_state {
namespace test_state_tests {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, so the result can be compared byte for byte.
// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the whole text, so escaping of quotes, member order and the decimal on whole floats (96
// becomes 96.0) are all fixed here. The dash in the title passes through unescaped.
TEST(TestState, JsonNamesScreenTitleThemeAndControls) {
  Snapshot s;
  s.frame = 3;
  s.screen = "project";
  s.title = "Quarn CNC \u2014 \"Quoted\" Part";
  s.theme = "light";
  // The OK button is noted twice. JSON keys must not repeat, so the later entry wins but keeps the
  // first one's place: x is 12.0, not 10.0, and enabled is false. Entries without a fifth value
  // come out as enabled.
  s.controls = {{"dialog_button_OK", {10.0f, 20.5f, 96.0f, 19.0f}},
                {"dialog_button_Cancel", {110.0f, 20.5f, 96.0f, 19.0f}},
                {"dialog_button_OK", {12.0f, 20.5f, 96.0f, 19.0f, false}}};
  EXPECT_EQ(to_json(s),
            "{\"frame\":3,\"screen\":\"project\",\"title\":\"Quarn CNC \u2014 \\\"Quoted\\\" Part\","
            "\"theme\":\"light\",\"controls\":{"
            "\"dialog_button_OK\":{\"x\":12.0,\"y\":20.5,\"width\":96.0,\"height\":19.0,\"enabled\":false},"
            "\"dialog_button_Cancel\":{\"x\":110.0,\"y\":20.5,\"width\":96.0,\"height\":19.0,"
            "\"enabled\":true}}}");
}

TEST(TestState, TheCanvasViewIsWrittenOnlyForAFrameThatDrewTheCanvas) {
  Snapshot s;
  s.screen = "project";
  // In order: zoom, pan x and y, scale, origin x and y. The 1.1f must print as 1.1, not as the
  // longer decimal a float widened to double would show.
  s.canvas = CanvasView{1.1f, -10.0f, 2.5f, 4.75f, 960.5f, 540.0f};
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"project\",\"title\":\"\",\"theme\":\"\","
            "\"canvas\":{\"zoom\":1.1,\"pan_x\":-10.0,\"pan_y\":2.5,\"scale\":4.75,\"origin_x\":960.5,"
            "\"origin_y\":540.0},\"controls\":{}}");

  // Taking hands over the noted view and empties the slot, so a view from one frame cannot be
  // reported again for a frame that drew none.
  set_recording(true);
  note_canvas({2.0f, 0.0f, 0.0f});
  EXPECT_EQ(take_canvas()->zoom, 2.0f);
  EXPECT_FALSE(take_canvas());  // the next frame drew no canvas
  set_recording(false);
  // With recording off the note is dropped at once, not kept for a later take.
  note_canvas({2.0f, 0.0f, 0.0f});
  EXPECT_FALSE(take_canvas());
}

TEST(TestState, TheProjectScreenAddsItsTabAndPanels) {
  Snapshot s;
  s.screen = "project";
  s.project = ProjectFacts{1, false, true};
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"project\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"project\":{\"central_tab\":1,\"left_panel_open\":false,\"right_panel_open\":true}}");
  // Until this is set, right_column is missing from the project object altogether; it is not
  // written as null or as an empty string.
  s.project->right_column = "edit";
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"project\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"project\":{\"central_tab\":1,\"left_panel_open\":false,\"right_panel_open\":true,"
            "\"right_column\":\"edit\"}}");
}

TEST(TestState, GeneratorRunsAreWrittenWhenCounted) {
  Snapshot s;
  // Zero is a count and must be written; only an unset value leaves the member out.
  s.generator_runs = 0;
  EXPECT_EQ(to_json(s), "{\"frame\":0,\"screen\":\"\",\"title\":\"\",\"theme\":\"\",\"controls\":{},\"generator_runs\":0}");
  // Larger than 32 bits can hold (4294967295 at most), so a narrowing anywhere on the way to the
  // text would show. The closing brace in the search also requires this to be the last member.
  s.generator_runs = 12345678901ULL;
  EXPECT_NE(to_json(s).find("\"generator_runs\":12345678901}"), std::string::npos);
}

TEST(TestState, TheBakeFlagIsWrittenWhenGiven) {
  Snapshot s;
  EXPECT_EQ(to_json(s).find("preview_bake_running"), std::string::npos);
  // False has to be written as well: a reader can then tell a bake that is not running from a
  // snapshot that says nothing about it.
  for (const bool running : {true, false}) {
    s.preview_bake_running = running;
    EXPECT_NE(to_json(s).find(running ? "\"preview_bake_running\":true" : "\"preview_bake_running\":false"),
              std::string::npos);
  }
}

TEST(TestState, ModelTreeBuildsAreWrittenWhenCounted) {
  Snapshot s;
  EXPECT_EQ(to_json(s).find("model_tree_builds"), std::string::npos);
  s.model_tree_builds_started = 3;
  // A running count of zero still appears beside the started count, so finished builds can be told
  // from builds never counted.
  s.model_tree_builds_running = 0;
  EXPECT_NE(to_json(s).find("\"model_tree_builds_started\":3,\"model_tree_builds_running\":0"), std::string::npos);
}

TEST(TestState, InputCountsFollowTheFrameNumber) {
  Snapshot s;
  s.frame = 4;
  // Neither input count may appear while both are unset. Once set, the check below uses rfind from
  // position 0, which matches only at the very start of the text.
  EXPECT_EQ(to_json(s).find("input_"), std::string::npos);
  s.input_received = 9;
  s.input_waiting = 2;
  // Right after the frame number, where a test reading the file's head finds them.
  EXPECT_EQ(to_json(s).rfind("{\"frame\":4,\"input_received\":9,\"input_waiting\":2,", 0), 0u) << to_json(s);
}

TEST(TestState, TheProjectScreenAddsItsSheets) {
  Snapshot s;
  s.screen = "project";
  s.sheets = SheetFacts{{"Sheet 1", "Lid \"A\""}, 1};
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"project\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"sheets\":{\"names\":[\"Sheet 1\",\"Lid \\\"A\\\"\"],\"active\":1}}");
}

TEST(TestState, TheProjectScreenAddsTheSelectedShapesBox) {
  Snapshot s;
  s.screen = "project";
  // In order: shape index, min x, min y, max x, max y.
  s.selection = SelectionFacts{2, -190.0f, 75.0f, -110.5f, 125.0f};
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"project\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"selection\":{\"shape\":2,\"min_x\":-190.0,\"min_y\":75.0,\"max_x\":-110.5,\"max_y\":125.0}}");
}

TEST(TestState, TheShapePickedOnTheCanvasFollowsTheSelectedOne) {
  Snapshot s;
  s.screen = "project";
  s.selection = SelectionFacts{2, -190.0f, 75.0f, -110.5f, 125.0f};
  // Index 0 is a real shape, so it must be written and not mistaken for "nothing picked".
  s.picked = SelectionFacts{0, 1.0f, 2.0f, 3.0f, 4.5f};
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"project\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"selection\":{\"shape\":2,\"min_x\":-190.0,\"min_y\":75.0,\"max_x\":-110.5,\"max_y\":125.0},"
            "\"picked\":{\"shape\":0,\"min_x\":1.0,\"min_y\":2.0,\"max_x\":3.0,\"max_y\":4.5}}");
}

// The box is the one the canvas measures shapes by, a dog-bone's overcut
// included, not the shape's own outline box.
TEST(TestState, SelectionFactsMeasureTheSelectedShapeOrNothing) {
  // Centre and size give the expected box: 150 ± 40 is 110 to 190, and -100 ± 25 is -125 to -75.
  core::drawing::Square plate;
  plate.center_x = 150;
  plate.center_y = -100;
  plate.width = 80;
  plate.height = 50;
  // Centred on the origin, its outline runs from -5 to 5 and from -3 to 3. The radius 1 overcut
  // circle passes through the corner (5, 3) with its centre 1/√2 inward on each axis, so it
  // reaches 1 - 0.7071 = 0.2929 beyond both edges: 5.2929 and 3.2929.
  core::drawing::Square relieved;
  relieved.width = 10;
  relieved.height = 6;
  relieved.corner_radius[1] = 1;
  relieved.fillet_type[1] = core::drawing::FilletType::DogBone;
  const std::vector<core::drawing::Shape> shapes = {core::drawing::Shape("plate", 0, plate),
                                                    core::drawing::Shape("relieved", 0, relieved)};
  // An empty want means selection_facts must return nothing for that selection.
  struct Case {
    const char* name;
    std::optional<std::size_t> selected;
    std::optional<SelectionFacts> want;
  };
  const Case cases[] = {
      {"nothing selected", std::nullopt, std::nullopt},
      {"the first shape", 0, SelectionFacts{0, 110, -125, 190, -75}},
      {"the dog-bone's overcut counts", 1, SelectionFacts{1, -5, -3, 5.2928934f, 3.2928934f}},
      {"an index past the last shape", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<SelectionFacts> got = selection_facts(shapes, c.selected);
    // Must be an assertion that stops the test: the lines below read through both optionals, which
    // is only valid once they are known to agree and got holds a value.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->shape, c.want->shape) << c.name;
    EXPECT_NEAR(got->min_x, c.want->min_x, 1e-4f) << c.name;
    EXPECT_NEAR(got->min_y, c.want->min_y, 1e-4f) << c.name;
    EXPECT_NEAR(got->max_x, c.want->max_x, 1e-4f) << c.name;
    EXPECT_NEAR(got->max_y, c.want->max_y, 1e-4f) << c.name;
  }
  // With no shapes even index 0 is past the end.
  EXPECT_FALSE(selection_facts({}, 0));
}

TEST(TestState, TheCanvasSelectionIsWrittenWhenTold) {
  Snapshot s;
  EXPECT_EQ(to_json(s).find("canvas_selected_indices"), std::string::npos);
  // An empty list is written as [], which says that nothing is selected; an unset one leaves the
  // member out.
  s.canvas_selected_indices = std::vector<std::uint64_t>{};
  EXPECT_NE(to_json(s).find("\"canvas_selected_indices\":[]}"), std::string::npos);
  s.canvas_selected_indices = std::vector<std::uint64_t>{0, 2};
  EXPECT_NE(to_json(s).find("\"canvas_selected_indices\":[0,2]}"), std::string::npos);
}

TEST(TestState, TheProjectScreenAddsItsShapesEvenWhenThereAreNone) {
  Snapshot s;
  // Engages the optional with an empty list, which differs from leaving it unset: the list and a
  // count of 0 are both written.
  s.shapes.emplace();
  EXPECT_EQ(to_json(s), "{\"frame\":0,\"screen\":\"\",\"title\":\"\",\"theme\":\"\",\"controls\":{},\"shapes\":[],"
                        "\"shape_count\":0}");
  // No count is set by hand here, so shape_count comes out as the length of the list, 2.
  s.shapes = std::vector<std::string>{"Merged vectors 1", "Offset \"2\""};
  EXPECT_NE(to_json(s).find("\"shapes\":[\"Merged vectors 1\",\"Offset \\\"2\\\"\"],\"shape_count\":2}"),
            std::string::npos);
  s.undo_steps = 0;
  EXPECT_NE(to_json(s).find(",\"shape_count\":2,\"undo_steps\":0}"), std::string::npos);
  s.undo_steps = 7;
  EXPECT_NE(to_json(s).find(",\"shape_count\":2,\"undo_steps\":7}"), std::string::npos);
}

TEST(TestState, ShapeKindsFollowTheShapesByTheirGeometryNames) {
  Snapshot s;
  s.shapes = std::vector<std::string>{"Box", "Bent"};
  // Three kinds against two shape names: the kinds are written as given, without being matched to
  // the length of the shapes list.
  s.shape_kinds = std::vector<std::string>{shape_kind_name(core::drawing::Shape("Box", 0, core::drawing::Square{})),
                                           shape_kind_name(core::drawing::Shape("Bent", 0, core::drawing::Polyline{})),
                                           shape_kind_name(core::drawing::Shape("R", 0, core::drawing::Region{}))};
  EXPECT_NE(to_json(s).find("\"shape_count\":2,\"shape_kinds\":[\"Square\",\"Polyline\",\"Region\"]"),
            std::string::npos);
}

TEST(TestState, ShapeTextsCarryEachTextsContent) {
  Snapshot s;
  s.shapes = std::vector<std::string>{"Greeting", "Box"};
  core::drawing::Text hello;
  hello.text = "Hello \"you\"";
  // A shape that is not a text gives an empty string instead of being skipped, so entry i still
  // belongs to shape i.
  s.shape_texts = std::vector<std::string>{shape_text(core::drawing::Shape("Greeting", 0, hello)),
                                           shape_text(core::drawing::Shape("Box", 0, core::drawing::Square{}))};
  EXPECT_NE(to_json(s).find("\"shape_texts\":[\"Hello \\\"you\\\"\",\"\"]"), std::string::npos) << to_json(s);
}

TEST(TestState, ShapeDetailsGiveEachShapesPointCountOrRadius) {
  namespace d = core::drawing;
  d::Polyline path;
  path.points = {{0, 0}, {10, 0}, {10, 5}};
  d::Arc arc;
  arc.radius = 20;
  d::Circle circle;
  circle.radius = 2.5f;
  d::Polygon polygon;
  polygon.radius = 7;
  Snapshot s;
  // Points are counted only for the polyline and a radius is given only for the arc, circle and
  // polygon; whatever does not apply stays 0, so each entry has the same four members.
  s.shape_details = std::vector<ShapeFacts>{
      shape_facts(d::Shape("Polyline 1", 0, path)), shape_facts(d::Shape("Arc 1", 0, arc)),
      shape_facts(d::Shape("Ring", 0, circle)), shape_facts(d::Shape("Hex", 0, polygon)),
      shape_facts(d::Shape("Box", 0, d::Square{}))};
  EXPECT_NE(to_json(s).find("\"shape_details\":[{\"kind\":\"Polyline\",\"name\":\"Polyline 1\",\"points\":3,"
                            "\"radius\":0.0},{\"kind\":\"Arc\",\"name\":\"Arc 1\",\"points\":0,\"radius\":20.0},"
                            "{\"kind\":\"Circle\",\"name\":\"Ring\",\"points\":0,\"radius\":2.5},"
                            "{\"kind\":\"Polygon\",\"name\":\"Hex\",\"points\":0,\"radius\":7.0},"
                            "{\"kind\":\"Square\",\"name\":\"Box\",\"points\":0,\"radius\":0.0}]"),
            std::string::npos)
      << to_json(s);
}

TEST(TestState, TheToolpathsAreListedInCutOrderWithTheirShapes) {
  toolpath_model::ToolpathMap store;
  toolpath_model::Toolpath later;
  later.shape_indices = {1, 4};
  // Inserted before Alpha on purpose: the output must keep insertion order, which a store sorted
  // by name would turn around.
  store.insert({"Zeta \"1\"", later});
  store.insert({"Alpha", toolpath_model::Toolpath{}});
  Snapshot s;
  s.toolpaths = toolpath_facts(store);
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"toolpaths\":[{\"name\":\"Zeta \\\"1\\\"\",\"shapes\":[1,4]},{\"name\":\"Alpha\",\"shapes\":[]}]}");
  s.toolpaths.reset();
  EXPECT_EQ(to_json(s).find("toolpaths"), std::string::npos) << "left out off the project screen";
}

TEST(TestState, TheProjectScreenAddsItsSimulatorLoads) {
  Snapshot s;
  // In order: load generation, segments, load running, playing, playhead index. The removed pieces
  // and the loose piece are unset, so the first comparison also shows that they are left out.
  s.simulator = SimulatorFacts{3, 240, true, true, 17};
  EXPECT_EQ(to_json(s),
            "{\"frame\":0,\"screen\":\"\",\"title\":\"\",\"theme\":\"\",\"controls\":{},"
            "\"simulator\":{\"load_generation\":3,\"segments\":240,\"load_running\":true,"
            "\"playing\":true,\"playhead_index\":17}}");
  // With the material-removal pane drawn: its pieces, and one loose piece.
  s.simulator->removed_pieces = 2;
  s.simulator->loose_piece = Point{410.5f, 300.0f};
  EXPECT_NE(to_json(s).find("\"playhead_index\":17,\"removed_pieces\":2,\"loose_piece\":{\"x\":410.5,\"y\":300.0}}"),
            std::string::npos)
      << to_json(s);
}

TEST(TestState, TheMaterialPaneNotesItsPiecesOnlyWhileRecording) {
  set_recording(false);
  note_material_removal({1, Point{5.0f, 6.0f}});
  EXPECT_FALSE(take_material_removal());
  set_recording(true);
  note_material_removal({1, Point{5.0f, 6.0f}});
  // Kept in a local because the take empties the slot; a second call, as below, returns nothing.
  const std::optional<MaterialRemovalFacts> taken = take_material_removal();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->removed_pieces, 1u);
  ASSERT_TRUE(taken->loose_piece);
  EXPECT_EQ(taken->loose_piece->x, 5.0f);
  EXPECT_FALSE(take_material_removal());
  set_recording(false);
}

TEST(TestState, SnapshotReplacesTheFileWholeOrFails) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("quarn-test-state-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, since the file count below
  // needs an empty folder to start from.
  fs::remove_all(dir);
  fs::create_directories(dir);
  Snapshot s;
  s.screen = "welcome";
  ASSERT_TRUE(write_snapshot(dir / "state.json", s).ok());
  // Changes the content so that the second write has to replace an existing file, and the read
  // below can tell the new text from the old.
  s.frame = 1;
  ASSERT_TRUE(write_snapshot(dir / "state.json", s).ok());
  // The file holds the JSON plus one line break, which to_json itself does not add.
  EXPECT_EQ(read_file(dir / "state.json"), to_json(s) + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left

  // A missing parent folder is reported through the status; the writer neither creates it nor
  // throws.
  const core_types::Status missing = write_snapshot(dir / "no such folder" / "state.json", s);
  EXPECT_FALSE(missing.ok());
  fs::remove_all(dir);
}

TEST(TestState, ControlsAreGatheredOnlyWhileRecording) {
  set_recording(false);
  // Noted while recording is off, so it must not turn up in the take below, which expects exactly
  // one control.
  note_control("ignored", {});
  set_recording(true);
  note_control("dialog_button_OK", {1.0f, 2.0f, 3.0f, 4.0f});
  const std::vector<NamedRect> taken = take_controls();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].name, "dialog_button_OK");
  EXPECT_TRUE(take_controls().empty());
  set_recording(false);
}

// The file is written every frame: a drawing of many shapes lists the
// first of them and counts them all; the selection likewise.
TEST(TestState, ListsOfShapesAreBoundedAndCountThemAll) {
  namespace d = core::drawing;
  // Covers an empty drawing, a short list, the limit itself and just past it, where the lists are
  // cut but the count is not.
  for (const std::size_t count : {std::size_t{0}, std::size_t{2}, kListedShapes, kListedShapes + 3}) {
    std::vector<d::Shape> shapes;
    for (std::size_t i = 0; i < count; ++i) shapes.emplace_back("Line " + std::to_string(i), 0, d::Polyline{});
    std::vector<std::size_t> selected(count);
    // Indices run downwards, for example {1, 0} for two shapes, so that a list that was sorted or
    // cut at the wrong end would be noticed.
    for (std::size_t i = 0; i < count; ++i) selected[i] = count - 1 - i;
    Snapshot s;
    list_shapes(s, shapes);
    list_canvas_selection(s, selected);
    const std::size_t listed = std::min(count, kListedShapes);
    ASSERT_EQ(s.shapes->size(), listed) << count;
    EXPECT_EQ(s.shape_kinds->size(), listed) << count;
    EXPECT_EQ(s.shape_texts->size(), listed) << count;
    EXPECT_EQ(s.shape_details->size(), listed) << count;
    ASSERT_EQ(s.canvas_selected_indices->size(), listed) << count;
    // Calling back or front on an empty vector is undefined, so the count of 0 skips these checks.
    if (listed > 0) {
      EXPECT_EQ(s.shapes->back(), "Line " + std::to_string(listed - 1));
      EXPECT_EQ(s.shape_details->back().name, s.shapes->back());
      // The first index given is the highest, so finding it at the front shows that the selection
      // keeps its order and loses entries from the end.
      EXPECT_EQ(s.canvas_selected_indices->front(), count - 1);
    }
    const std::string json = to_json(s);
    // The comma after the number stops a count of 2 from matching a longer number such as 25.
    EXPECT_NE(json.find("\"shape_count\":" + std::to_string(count) + ","), std::string::npos) << count;
    // The total selected count is written only when the list was cut; at exactly the limit the
    // list is complete and the member is absent.
    EXPECT_EQ(json.find("\"canvas_selected_count\":" + std::to_string(count)) != std::string::npos,
              count > kListedShapes)
        << count;
  }
}

}  // namespace test_state_tests
}  // namespace app::test_state
