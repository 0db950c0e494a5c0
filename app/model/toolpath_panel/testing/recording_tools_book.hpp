#pragma once
// A recent tools book for tests: the tools live in memory and each save is
// counted instead of written to the settings file.

#include <span>

#include "app/model/toolpath_panel/tool_choice.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::toolpath_panel::testing {

class RecordingToolsBook final : public RecentToolsBook {
 public:
  core::settings::AppSettings settings;
  int saves = 0;
  std::span<const core::settings::RecentTool> tools() const override { return settings.recent_tools; }
  bool record(const core::settings::RecentTool& tool) override { return settings.record_recent_tool(tool); }
  void save() override { ++saves; }
};

}  // namespace app::toolpath_panel::testing
