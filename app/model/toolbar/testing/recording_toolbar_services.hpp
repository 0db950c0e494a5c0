#pragma once
// Toolbar services for tests: they record each call and answer a quick join
// with what the test set up; the nest panel opens as it does in the program.

#include <string>
#include <vector>

#include "app/model/toolbar/left_toolbar_rules.hpp"

namespace app::toolbar::testing {

class RecordingToolbarServices final : public ToolbarServices {
 public:
  struct JoinCall {
    IndexList targets;
    JoinMode mode = JoinMode::line;
    float tolerance = 0.0f;
  };
  std::vector<std::string> calls;
  std::vector<JoinCall> joins;
  std::vector<IndexList> nests;
  QuickJoinOutcome join_answer;

  void open_nest_panel(FrameState& frame, const IndexList& shapes) override {
    calls.push_back("nest");
    nests.push_back(shapes);
    ToolbarServices::open_nest_panel(frame, shapes);
  }
  QuickJoinOutcome apply_quick_join(FrameState&, const IndexList& targets, JoinMode mode, float tolerance) override {
    calls.push_back("join");
    joins.push_back({targets, mode, tolerance});
    return join_answer;
  }
  void run_artwork_import_file_dialog(FrameState&, bool raster_allowed) override {
    calls.push_back(raster_allowed ? "import vector and raster" : "import vector");
  }
};

}  // namespace app::toolbar::testing
