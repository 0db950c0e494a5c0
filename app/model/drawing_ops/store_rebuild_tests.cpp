// Operations that rebuild the interface's toolpaths from the project after
// changing the drawing: a toolpath made or edited in the interface and not
// yet written into the project must come through the rebuild.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/drawing_ops/boolean_panel.hpp"
#include "app/model/drawing_ops/join_open_ends.hpp"
#include "app/model/drawing_ops/nest_apply.hpp"
#include "app/model/drawing_ops/nest_panel.hpp"
#include "app/model/drawing_ops/outline_lines.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::drawing_ops {
namespace store_rebuild_tests {

using IndexList = std::vector<std::size_t>;

// 0 and 1 are open lines meeting at (10, 0); 2 and 3 are overlapping squares
// far from them.
struct Sheet {
  // The project store and the interface's toolpath store stay separate members, because the
  // operations are handed both and the checks compare them afterwards.
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;

  Sheet() {
    testing::put_shapes(store, {testing::polyline("a", {{0, 0}, {10, 0}}), testing::polyline("b", {{10, 0}, {20, 0}}),
                                testing::named_square("c", 100, 10), testing::named_square("d", 105, 10)});
    auto drawn = toolpath_model::Toolpath::new_for_unit("Drawn here", core_types::units::Unit::Millimeter);
    // Shape 1 is the line "b". The toolpath goes into the interface's store alone, so a rebuild
    // that read only the project would lose it.
    drawn.shape_indices = {1};
    toolpaths.toolpaths.edit()["Drawn here"] = drawn;
  }
};

struct Operation {
  const char* name;
  std::function<bool(Sheet&)> run;
  std::vector<std::uint64_t> indices;  // of the interface's toolpath afterwards
};

TEST(StoreRebuild, AToolpathOnlyTheInterfaceHoldsOutlivesTheOperation) {
  const std::vector<Operation> operations = {
      {"boolean",
       [](Sheet& s) {
         // boolean_apply receives the project store but not the toolpath store, so the deleter
         // brings the latter along and the toolpaths follow each removed shape.
         const ShapeDeleter deleter = [&](std::size_t i) { delete_shape_keeping_toolpaths(s.store, s.toolpaths, i); };
         // The squares reach from 95 to 105 and from 100 to 110 in x, so they overlap by 5. Both
         // stand behind shape 1, whose index therefore stays 1.
         const IndexList listed = {2, 3};
         return boolean_apply(s.store, listed, 0, 0, deleter).ok();
       },
       {1}},
      {"join",
       [](Sheet& s) {
         const IndexList picked = {0, 1};
         // The two lines share the point (10, 0), so the gap to close is 0 and well within 0.01.
         return merge_selection_into_joined_path(s.store, s.toolpaths, picked, 0.01f).has_value();
       },
       {2}},
      {"outline",
       [](Sheet& s) {
         const IndexList picked = {0, 1};
         return outline_and_select(s.memory, s.store, s.toolpaths, picked, 2.0).has_value();
       },
       {0}},
      {"nest",
       [](Sheet& s) {
         auto plan = std::make_shared<NestPlan>();
         plan->parts = {{2}};
         core::nesting::Placement moved;
         // The only part is shape 2, so moving it by 50 leaves the index of shape 1 alone.
         moved.dy = 50.0;
         plan->placements = {moved};
         NestFrame frame;
         frame.plan = plan;
         frame.nest_enabled = true;
         const CentreShapeTurner turner;
         return nest_now(s.memory, s.store, s.toolpaths, frame, turner);
       },
       {1}},
  };
  for (const Operation& operation : operations) {
    // Each operation changes the drawing, so it gets a sheet of its own.
    Sheet s;
    ASSERT_TRUE(operation.run(s)) << operation.name;
    // This has to stop the test on failure, since the next line reads the entry with at().
    ASSERT_TRUE(s.toolpaths.toolpaths.contains("Drawn here")) << operation.name;
    EXPECT_EQ(s.toolpaths.toolpaths.at("Drawn here").shape_indices, operation.indices) << operation.name;
    EXPECT_TRUE(s.store.project.toolpaths().contains("Drawn here")) << operation.name;
    // Being in both stores is not enough: the two must also agree, with nothing left to write into
    // the project.
    EXPECT_FALSE(toolpath_sync::has_unsaved_toolpaths(s.store, s.toolpaths)) << operation.name;
  }
}

}  // namespace store_rebuild_tests
}  // namespace app::drawing_ops
