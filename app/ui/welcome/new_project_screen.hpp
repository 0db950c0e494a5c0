#pragma once
// The new CNC project screen: one card on the grid background with the
// form (stock size, unit, X0 Y0) and the CNC drawing; "Create project"
// makes the project and leads to the project screen, "Cancel" or Escape
// back to the welcome screen.

#include "app/model/shell/my_app.hpp"

namespace app::new_project_screen {

class NewProjectScreenPanel final : public NewProjectScreen {
 public:
  std::uint8_t show_create_new_project(MyApp& app) override;
};

}  // namespace app::new_project_screen
