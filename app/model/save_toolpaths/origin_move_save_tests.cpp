// Moving the origin to another reference point must move every program
// saved afterwards by exactly the origin's move: what a toolpath keeps in
// world coordinates (bodies, image bounds, tab points) may not stay behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/model/drawing_ops/reference_point_change.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/save_toolpaths/export_actions.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::save_toolpaths {
namespace origin_move_save_tests {

namespace fs = std::filesystem;
namespace ps = core::project_store;
namespace reader = core::gcode::program_reader;
using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::rectangle;
using core_types::units::ReferencePoint;
using core_types::units::Unit;
using native_dialogs::ScriptedDialogs;
using toolpath_model::Toolpath;

Toolpath with_tool(Toolpath t, std::vector<std::uint64_t> shapes, float diameter) {
  t.tool.name = "Cutter " + t.name;
  t.tool.diameter = diameter;
  t.tool.feed_rate = 1000.0f;
  t.tool.plunge_rate = 300.0f;
  t.tool.step_down = 2.0f;
  t.tool.step_over = diameter * 0.4f;
  t.shape_indices = std::move(shapes);
  return t;
}

Toolpath laser(std::string name, std::string label, std::vector<std::uint64_t> shapes, std::string body) {
  Toolpath t = Toolpath::new_laser(std::move(name), std::move(label));
  t.power = 60.0f;
  t.cut_speed = 1200.0f;
  t.shape_indices = std::move(shapes);
  t.gcode = core_types::SharedText(std::move(body));
  return t;
}

// A 300 x 200 router job zeroed at the top left corner, with one toolpath
// of every kind; the laser ones carry bodies as a project file holds them.
struct Job {
  ps::ProjectStore project;
  toolpath_sync::ToolpathStore store;
};

Job every_kind() {
  Job job;
  ps::Project& p = job.project.project;
  p.unit = Unit::Millimeter;
  p.reference_point = ReferencePoint::TopLeft;
  p.set_size_for_all_sheets(300, 200, 12);
  core::drawing::Polyline flute;
  flute.points = {{100, -120}, {160, -120}};
  core::drawing::Text letter;
  letter.text = "L";
  letter.font_size = 30.0f;
  letter.center_x = 220.0f;
  letter.center_y = -60.0f;
  const Shape shapes[] = {
      rectangle(60, -50, 40, 30),                            // 0 profile
      circle(150, -50, 15),                                  // 1 pocket
      circle(40, -120, 2),                                   // 2 drill
      circle(70, -120, 2),                                   // 3 drill
      Shape("flute", 0, flute),                              // 4 fluting
      Shape("letter", 0, letter),                            // 5 V-carve
      circle(200, -150, 10),                                 // 6 inlay pocket
      circle(250, -150, 10),                                 // 7 inlay plug
      circle(40, -170, 10),                                  // 8 laser line
      rectangle(100, -170, 20, 10),                          // 9 laser fill
      Shape("photo", 0, core::drawing::RasterImage{140, -180, 4, 3}),  // 10 laser image
  };
  for (const Shape& shape : shapes) p.drawing().add_shape(shape, p.undo_manager());

  toolpath_model::ToolpathMap& store = job.store.toolpaths.edit();
  Toolpath profile = with_tool(Toolpath::new_for_unit("Profile", Unit::Millimeter), {0}, 6.0f);
  profile.finish_depth = 4.0f;
  profile.cnc_tabs_enabled = true;
  profile.cnc_tab_auto = false;
  profile.cnc_tabs_manual = {{60.0f, -35.0f}, {60.0f, -65.0f}};
  // Saved from the panel with a lead-in, so it keeps its body.
  profile.lead_in_enabled = true;
  profile.lead_length = 3.0f;
  profile.gcode = core_types::SharedText(*generation_service::generate_toolpath_raw_cached(profile, p));
  store.insert({profile.name, profile});

  Toolpath pocket = with_tool(Toolpath::new_for_unit("Pocket", Unit::Millimeter), {1}, 6.0f);
  pocket.profile_type = toolpath_model::ProfileType::Pocket;
  pocket.finish_depth = 3.0f;
  store.insert({pocket.name, pocket});

  Toolpath drill = with_tool(Toolpath::new_drill_for_unit("Drill", Unit::Millimeter), {2, 3}, 3.0f);
  store.insert({drill.name, drill});

  Toolpath fluting = with_tool(Toolpath::new_fluting_for_unit("Fluting", Unit::Millimeter), {4}, 4.0f);
  store.insert({fluting.name, fluting});

  Toolpath carve = with_tool(Toolpath::new_vcarve_for_unit("Carve", Unit::Millimeter), {5}, 12.0f);
  carve.tool.tool_type = toolpath_model::ToolType::v_bit;
  carve.finish_depth = 1.0f;
  carve.restrict_depth_enabled = true;
  store.insert({carve.name, carve});

  const ps::InlayToolpath inlay{ps::InlayRole::Pocket, {3.0f, 0.1f, 0.5f, 2.0f, 0.05f}};
  Toolpath inlay_pocket = with_tool(Toolpath::new_vcarve_for_unit("Inlay pocket", Unit::Millimeter), {6}, 12.0f);
  inlay_pocket.tool.tool_type = toolpath_model::ToolType::v_bit;
  inlay_pocket.inlay = inlay;
  store.insert({inlay_pocket.name, inlay_pocket});
  Toolpath inlay_plug = inlay_pocket;
  inlay_plug.name = "Inlay plug";
  inlay_plug.shape_indices = {7};
  inlay_plug.inlay->role = ps::InlayRole::Plug;
  store.insert({inlay_plug.name, inlay_plug});

  store.insert({"Line", laser("Line", "Line", {8},
                              "G0 X30.000 Y-170.000\nM4 S600\nG1 X50.000 Y-170.000 F1200\n"
                              "G2 X30.000 Y-170.000 I-10.000 J0.000\nM5\n")});
  store.insert({"Fill", laser("Fill", "Fill", {9},
                              "G0 X90.000 Y-174.000\nM4 S600\nG1 X110.000 Y-174.000 F1200\n"
                              "G0 X110.000 Y-166.000\nG1 X90.000 Y-166.000\nM5\n")});
  Toolpath photo = laser("Photo", "Image", {10},
                         "G0 X140.000 Y-180.000\nM4 S0\nG1 X144.000 Y-180.000 S500 F1200\nM5\n");
  photo.laser_raster_world_bounds = std::array{140.0f, -180.0f, 144.0f, -177.0f};
  photo.laser_raster_image = ps::PersistedLaserLuma(4, 3, {0, 255, 0, 128, 255, 0, 64, 255, 0, 255, 0, 32});
  photo.laser_raster_preview = photo.laser_raster_image;
  photo.laser_image_white_threshold = 0.0f;
  store.insert({photo.name, photo});

  toolpath_sync::save_toolpaths_to_project(job.project, job.store);
  return job;
}

class OriginMove : public ::testing::Test {
 protected:
  void SetUp() override {
    generation_service::clear_caches();
    std::string pattern = (fs::temp_directory_path() / "quarn-origin-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    generation_service::clear_caches();
  }

  // Every toolpath of the store saved as a program of its own, by name.
  std::vector<std::pair<std::string, std::string>> save_each(Job& job, const std::string& folder) {
    fs::create_directories(root_ / folder);
    ScriptedDialogs dialogs;
    SaveRequest request;
    request.store = &job.store.toolpaths.map();
    request.project = &job.project.project;
    request.program_name = "Job";
    request.combine = false;
    std::vector<std::string> names;
    for (const auto& [name, toolpath] : job.store.toolpaths) {
      request.selected.insert(name);
      names.push_back(name);
      dialogs.save_answers.push_back(root_ / folder / (name + ".nc"));
    }
    EXPECT_TRUE(run_save_action(dialogs, registry_, request));
    for (const auto& asked : dialogs.asked) {
      if (asked.kind == "message" && asked.title != "Success") ADD_FAILURE() << asked.title << ": " << asked.text;
    }
    std::vector<std::pair<std::string, std::string>> programs;
    for (const std::string& name : names) {
      std::ifstream in(root_ / folder / (name + ".nc"), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      programs.emplace_back(name, text.str());
    }
    return programs;
  }

  fs::path root_;
  PostProcessorManager registry_;
};

// Whether the block goes to the machine's home position (0, 0), which is
// the machine's and stays where it is.
bool homing(const reader::Block& block) {
  const reader::Word* x = block.find('X');
  const reader::Word* y = block.find('Y');
  return x != nullptr && y != nullptr && x->value == 0.0 && y->value == 0.0;
}

struct Extent {
  double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
};

Extent cut_extent(const std::string& program) {
  Extent e;
  for (const reader::Block& block : reader::read_program(program)) {
    const reader::Word* x = block.find('X');
    const reader::Word* y = block.find('Y');
    if (x == nullptr || y == nullptr || homing(block)) continue;
    e.min_x = std::min(e.min_x, x->value);
    e.max_x = std::max(e.max_x, x->value);
    e.min_y = std::min(e.min_y, y->value);
    e.max_y = std::max(e.max_y, y->value);
  }
  return e;
}

// A V-carving's points lie on a grid of hundredths placed in world
// coordinates, so a moved carving may differ by a point here and there:
// its extent must have moved by (dx, dy) to within a few hundredths.
void expect_extent_moved(const std::string& name, const std::string& before, const std::string& after, double dx,
                         double dy) {
  const Extent a = cut_extent(before);
  const Extent b = cut_extent(after);
  ASSERT_LT(a.min_x, a.max_x) << name;
  EXPECT_NEAR(b.min_x, a.min_x + dx, 0.05) << name;
  EXPECT_NEAR(b.max_x, a.max_x + dx, 0.05) << name;
  EXPECT_NEAR(b.min_y, a.min_y + dy, 0.05) << name;
  EXPECT_NEAR(b.max_y, a.max_y + dy, 0.05) << name;
}

// Compares the programs block by block: every word equal but X and Y,
// which must have moved by (dx, dy), within the rounding of the written
// numbers and of the clipping grid.
void expect_moved(const std::string& name, const std::string& before, const std::string& after, double dx,
                  double dy) {
  const std::vector<reader::Block> a = reader::read_program(before);
  const std::vector<reader::Block> b = reader::read_program(after);
  ASSERT_FALSE(a.empty()) << name;
  ASSERT_EQ(a.size(), b.size()) << name;
  std::size_t moved_words = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].words.size(), b[i].words.size()) << name << " line " << a[i].line;
    const bool home = homing(a[i]) && homing(b[i]);
    for (std::size_t k = 0; k < a[i].words.size(); ++k) {
      const reader::Word& w = a[i].words[k];
      const reader::Word& v = b[i].words[k];
      ASSERT_EQ(w.letter, v.letter) << name << " line " << a[i].line;
      const double shift = home ? 0.0 : w.letter == 'X' ? dx : w.letter == 'Y' ? dy : 0.0;
      if (shift != 0.0) ++moved_words;
      EXPECT_NEAR(v.value, w.value + shift, 0.005)
          << name << " line " << a[i].line << " word " << w.letter << ": " << w.value << " -> " << v.value;
    }
  }
  EXPECT_GT(moved_words, 0u) << name;
}

TEST_F(OriginMove, EveryKindOfProgramMovesWithTheOrigin) {
  Job job = every_kind();
  const auto before = save_each(job, "before");
  ASSERT_EQ(before.size(), 10u);

  // From the top left corner to the centre: every point moves by
  // (-150, +100) in the new coordinates.
  drawing_ops::change_reference_point(job.project, job.store, ReferencePoint::Center);
  const auto after = save_each(job, "after");
  ASSERT_EQ(after.size(), before.size());
  const std::set<std::string> carvings = {"Carve", "Inlay pocket", "Inlay plug"};
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string& name = before[i].first;
    if (carvings.contains(name)) {
      expect_extent_moved(name, before[i].second, after[i].second, -150.0, 100.0);
    } else {
      expect_moved(name, before[i].second, after[i].second, -150.0, 100.0);
    }
  }
  // What the simulator and the canvas place the image by moves along.
  EXPECT_EQ(job.store.toolpaths.find("Photo")->second.laser_raster_world_bounds,
            (std::array{-10.0f, -80.0f, -6.0f, -77.0f}));
}

}  // namespace origin_move_save_tests
}  // namespace app::save_toolpaths
