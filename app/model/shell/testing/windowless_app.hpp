#pragma once
// For tests: the application object without a window. Its style and font
// services do nothing, its dialogs are scripted, and its state has no
// settings file.

#include <optional>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::model_testing {

class NoStyle final : public StyleTarget {
 public:
  void apply_theme(core::settings::Theme) override {}
  void refresh_accent_visuals() override {}
};

class NoFonts final : public FontDiscovery {
 public:
  void start() override {}
  bool in_progress() const override { return false; }
};

struct WindowlessApp {
  ui_memory::UiMemory memory;
  native_dialogs::ScriptedDialogs dialogs;
  NoStyle style;
  NoFonts fonts;
  MyApp app{state::StateManager(std::nullopt), AppServices{memory, dialogs, style, fonts}};
};

}  // namespace app::model_testing
