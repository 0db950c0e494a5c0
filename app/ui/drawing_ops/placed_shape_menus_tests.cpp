/*
 * Runs the model, raster and region editors headlessly, frame by frame, and checks the painted
 * text, the resulting project and the number of undo steps. The fixture feeds pointer events to
 * the real editor code and finds controls by name among the rectangles recorded in the latest
 * frame. Test setups add a circle first, so the shape being edited sits at index 1, the index the
 * fixture hands to the editors. A baseline from steps() has to be taken after that setup, because
 * adding shapes goes through the same undo manager.
 */
#include "app/ui/drawing_ops/placed_shape_menus.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/model3d_editor.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/shape_panels_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace placed_shape_menus_tests {

namespace d = core::drawing;
namespace m = core::mesh::model;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;
using widgets::Vec2;

// Hosts one editor per instance: `region` takes precedence over `raster`, and with neither set the
// model editor is shown. The flags are read again in each frame, so a test can change them between
// frames.
struct Editor {
  HeadlessUi ui{false, {800.0f, 2000.0f}};
  project_screen::testing::Frame f;
  std::map<std::string, Rect> controls;
  bool raster = false;
  bool region = false;
  // Passed on to the region editor only; while it is true, each frame counts as a new selection.
  bool reload = false;

  // Recording is a switch outside the fixture, turned on here and off in the destructor. Two
  // fixtures alive together would share it, and the first one destroyed would stop the recording
  // for the other.
  Editor() { test_state::set_recording(true); }
  ~Editor() { test_state::set_recording(false); }

  void body(Region& r) {
    // Narrow enough that long sentences wrap, which is why some checks need painted_wrapped
    // instead of painted.
    r.set_max_width(300.0f);
    project_screen::FrameState state = f.state();
    if (region) {
      show_edit_region(r, state, 1, reload);
    } else if (raster) {
      show_edit_raster(r, state, 1);
    } else {
      show_edit_model(r, state, 1);
    }
  }
  // Empties the old controls and painted texts before drawing, so both describe this frame alone
  // and a control that is no longer shown is missing from the map.
  void frame() {
    controls.clear();
    ui.painter().clear();
    ui.frame([&](Region& r) { body(r); });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // Hover, press, release and leave each get a frame of their own, since the widgets see pointer
  // changes from one frame to the next. The last frame also lets the controls and texts reflect
  // what the click changed.
  void click_at(Vec2 at) {
    ui.pointer_at(at);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
    frame();
  }
  void click(const std::string& control) {
    // Draws first so that the rectangle looked up below matches the current layout. A failed
    // assertion leaves only this helper; the calling test goes on.
    frame();
    ASSERT_TRUE(controls.contains(control)) << control;
    click_at(controls[control].center());
  }
  // Opens the sizing list and clicks its row `row`.
  void pick_sizing(int row) {
    click("model_sizing");
    const Rect combo = controls["model_sizing"];
    // Draws through `ui` directly, giving the opened list one more frame without refilling
    // `controls`.
    ui.frame([&](Region& r) { body(r); });
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // The list's rows are not looked up by name, so their position is computed: the popup starts
    // at the combo's lower edge, then comes the window padding, then rows one text line high.
    // Adding 0.5 aims at the middle of a row, so row 2 is clicked 2.5 lines below `top`.
    const float top = combo.max.y + ImGui::GetStyle().WindowPadding.y;
    click_at({combo.min.x + 20.0f, top + line * (static_cast<float>(row) + 0.5f)});
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Whether `text` was painted, also when wrapping split it over lines.
  bool painted_wrapped(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    // Tries each painted text as a start and appends the following ones, joined by single spaces,
    // until the result is at least as long as `text`. "Model from Z" followed by "-18.0 to Z 0.0
    // mm" thus matches the whole sentence, while a longer or different join does not.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string joined = texts[i];
      for (std::size_t j = i + 1; j < texts.size() && joined.size() < text.size(); ++j) joined += " " + texts[j];
      if (joined == text) return true;
    }
    return false;
  }
  std::size_t steps() const {
    // Counts by undoing everything on a copy, so the project's own history stays as it was.
    core::undo_manager::UndoManager copy = f.store.project.undo_manager();
    std::size_t n = 0;
    while (copy.undo_last_action()) ++n;
    return n;
  }
  core::project_store::Project& project() { return f.project(); }
  const d::Shape& shape() { return project().drawing().shapes()[1]; }
};

// Adds a model 40 by 30 to stock 18 thick, so `depth` decides whether it is too deep. The circle
// takes index 0.
void add_model(Editor& e, float depth, m::ModelZero zero, float base) {
  m::Model3d model;
  model.size = {40.0f, 30.0f, depth};
  model.zero = zero;
  model.base_height = base;
  e.project().thickness() = 18.0f;
  e.project().drawing().add_shape(d::Shape("Circle", 0, d::Circle{0, 0, 5}), e.project().undo_manager());
  e.project().drawing().add_shape(d::Shape("Part", 0, d::Model3d{model}), e.project().undo_manager());
}

TEST(EditModel, DepthWarningAndHeightLines) {
  // A depth of 20 in stock of 18 must warn whichever face the height is measured from.
  for (const m::ModelZero zero : {m::ModelZero::StockTop, m::ModelZero::StockBottom}) {
    Editor e;
    add_model(e, 20.0f, zero, 0.0f);
    e.frame();
    EXPECT_TRUE(e.painted_wrapped(kModelTooDeep)) << static_cast<int>(zero);
    EXPECT_TRUE(e.painted("Size") && e.painted("Side facing up") && e.painted("Position") &&
                e.painted("Height in the material"));
  }
  Editor same;
  // Depth equal to the thickness is the limit that must not warn. With base 0 on the stock's
  // bottom, the model starts at Z -18 and ends at -18 + 18 = 0.
  add_model(same, 18.0f, m::ModelZero::StockBottom, 0.0f);
  same.frame();
  EXPECT_FALSE(same.painted_wrapped(kModelTooDeep));
  EXPECT_TRUE(same.painted_wrapped("Model from Z -18.0 to Z 0.0 mm")) << "one decimal in millimetres";
  EXPECT_TRUE(same.painted("3D model \u00b7 0 triangles"));
  EXPECT_TRUE(same.painted_wrapped("Changes apply straight away; Undo takes them back."));
  EXPECT_TRUE(same.painted_wrapped("It is as deep as the material, so both options are the same."));
}

TEST(EditModel, ZeroModeAndMirrorAreOneStepEachAndTheCurrentChoiceNone) {
  Editor e;
  add_model(e, 10.0f, m::ModelZero::StockTop, 0.0f);
  const std::size_t before = e.steps();
  // Choosing what is already set must add no step; row 0 is the sizing a new model starts with.
  e.click("model_zero_top");
  e.pick_sizing(0);
  EXPECT_EQ(e.steps(), before) << "the choices the model already has";
  e.pick_sizing(1);
  EXPECT_EQ(e.steps(), before + 1);
  EXPECT_EQ(std::get<d::Model3d>(e.shape().geometry).model->sizing, m::ModelSizing::Free);
  e.click("model_zero_bottom");
  EXPECT_EQ(e.steps(), before + 2);
  EXPECT_EQ(std::get<d::Model3d>(e.shape().geometry).model->zero, m::ModelZero::StockBottom);
  e.frame();
  EXPECT_TRUE(e.controls.contains("model_base_height")) << "the new mode's rows from the next frame";
  EXPECT_EQ(e.f.memory.get<bool>(slots::toolpaths_updated), true);
}

TEST(EditModel, FitToSheetAndCentreOnSheetApplyAtOnce) {
  Editor e;
  add_model(e, 10.0f, m::ModelZero::StockTop, 0.0f);
  e.project().width() = 600.0f;
  e.project().height() = 400.0f;
  e.project().reference_point = core_types::units::ReferencePoint::BottomLeft;
  const std::size_t before = e.steps();
  e.pick_sizing(2);
  const m::Model3d fitted = std::get<d::Model3d>(e.shape().geometry).model;
  EXPECT_EQ(fitted.sizing, m::ModelSizing::FitToSheet);
  // The smaller scale wins: 600 / 40 = 15 and 400 / 30 = 13.333, so the width becomes 40 x 13.333
  // = 533.333 and the length fills the 400.
  EXPECT_NEAR(fitted.size[0], 533.333f, 0.001f) << "40 x 30 fitted to 600 x 400";
  EXPECT_EQ(fitted.size[1], 400.0f);
  EXPECT_EQ(e.steps(), before + 1);
  e.pick_sizing(2);
  EXPECT_EQ(e.steps(), before + 1) << "the sizing it has";
  e.click("model_centre_on_sheet");
  // Half of 600 by 400, with the origin at the bottom left corner.
  EXPECT_EQ(std::get<d::Model3d>(e.shape().geometry).model->center, (std::array<float, 2>{300.0f, 200.0f}));
  EXPECT_EQ(e.steps(), before + 2);
}

TEST(EditModel, DeleteRemovesTheModelThroughTheServices) {
  Editor e;
  add_model(e, 10.0f, m::ModelZero::StockTop, 0.0f);
  // Selected beforehand so the test can see that deleting also clears the selection.
  e.f.ui.selected_shape = 1;
  e.click("placed_shape_delete");
  EXPECT_EQ(e.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(e.f.services.calls, std::vector<std::string>{"delete 1"});
  EXPECT_FALSE(e.f.ui.selected_shape);
}

void add_image(Editor& e, float opacity) {
  e.raster = true;
  d::RasterImage image;
  image.width = 20;
  image.height = 10;
  image.opacity = opacity;
  e.project().drawing().add_shape(d::Shape("Circle", 0, d::Circle{0, 0, 5}), e.project().undo_manager());
  // As built: an opacity above 1 read from a file is kept as it is.
  e.project().drawing().add_shape_as_built(d::Shape("Photo", 0, image), e.project().undo_manager());
}

float opacity_of(Editor& e) { return std::get<d::RasterImage>(e.shape().geometry).opacity; }

TEST(EditRaster, OpacityIsWrittenOnlyWhenTheSliderMoves) {
  Editor e;
  add_image(e, 1.5f);
  const std::size_t before = e.steps();
  // 1.5 lies outside the slider's range; drawing without touching the slider must not write a
  // clamped value back.
  for (int i = 0; i < 3; ++i) e.frame();
  EXPECT_TRUE(e.painted("Photo") && e.painted("Placement") && e.painted("Opacity"));
  EXPECT_EQ(opacity_of(e), 1.5f);
  EXPECT_EQ(e.steps(), before);
}

// A drag over 30 frames changes the opacity in most of them but leaves one
// undo step, and the steps before it stay.
TEST(EditRaster, ASliderDragIsOneUndoStep) {
  Editor e;
  add_image(e, 1.0f);
  const std::size_t before = e.steps();
  e.frame();
  ASSERT_TRUE(e.controls.contains("raster_opacity"));
  const Rect slider = e.controls["raster_opacity"];
  e.ui.pointer_at({slider.max.x - 2.0f, slider.center().y});
  e.frame();
  e.ui.pointer_down();
  e.frame();
  for (int i = 1; i <= 30; ++i) {
    // Each frame moves 3 % of the width to the left, so 30 frames cover 90 % and the opacity ends
    // near 0.1, below the 0.2 checked later.
    e.ui.pointer_at({slider.max.x - 2.0f - slider.width() * 0.03f * static_cast<float>(i), slider.center().y});
    e.frame();
  }
  e.ui.pointer_up();
  e.frame();
  EXPECT_LT(opacity_of(e), 0.2f);
  EXPECT_EQ(e.steps(), before + 1);
  core::undo_manager::UndoManager& undo = e.project().undo_manager();
  // The undone step must hold the opacity from before the drag, 1.0, and not one of the values
  // passed on the way.
  const auto step = undo.undo_last_action();
  ASSERT_TRUE(step && step->is<core::undo_manager::ShapeModified>());
  EXPECT_EQ(std::get<d::RasterImage>(step->as<core::undo_manager::ShapeModified>().before.geometry).opacity, 1.0f);
}

TEST(EditRaster, DeleteTakesTheLaserToolpath) {
  Editor e;
  add_image(e, 1.0f);
  toolpath_model::Toolpath laser = toolpath_model::Toolpath::new_laser("Photo", "Image");
  // The toolpath uses only the image, so nothing is left for it to work on once shape 1 is
  // deleted.
  laser.shape_indices = {1};
  e.f.toolpaths.toolpaths.edit().insert({laser.name, laser});
  toolpath_sync::save_toolpaths_to_project(e.f.store, e.f.toolpaths);
  e.click("placed_shape_delete");
  EXPECT_EQ(e.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(e.f.toolpaths.toolpaths.count("Photo"), 0u);
  EXPECT_EQ(e.f.memory.get<bool>(slots::toolpaths_updated), true);
}

TEST(EditRegion, TypedNameUntilReloadAndUpdateOnlyWhenItDiffers) {
  Editor e;
  e.region = true;
  d::Region merged;
  d::RegionComponent part;
  part.exterior = {{0, 0}, {10, 0}, {10, 10}};
  merged.components.push_back(part);
  e.project().drawing().add_shape(d::Shape("Circle", 0, d::Circle{0, 0, 5}), e.project().undo_manager());
  e.project().drawing().add_shape(d::Shape("Merged 1", 0, merged), e.project().undo_manager());
  e.frame();
  EXPECT_TRUE(e.painted("Edit merged vectors"));
  EXPECT_TRUE(e.painted("Move and resize with the transform tool."));
  EXPECT_FALSE(e.controls.contains("region_update_name")) << "hidden while unchanged";

  // Stands in for typing: the name field's text lives in this slot, keyed by the shape's index.
  e.f.memory.set(slots::region_name.at(1), "Lid");
  e.reload = true;
  e.frame();
  EXPECT_FALSE(e.controls.contains("region_update_name")) << "a new selection shows the shape's name";
  // Must be off before the next name is set, because click() draws several frames and each would
  // put the shape's own name back.
  e.reload = false;

  e.f.memory.set(slots::region_name.at(1), "Lid");
  const std::size_t before = e.steps();
  e.click("region_update_name");
  EXPECT_EQ(e.shape().name, "Lid");
  EXPECT_EQ(e.steps(), before + 1);
}

}  // namespace placed_shape_menus_tests
}  // namespace app::drawing_ops
