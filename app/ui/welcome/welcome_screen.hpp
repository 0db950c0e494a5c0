#pragma once
// The welcome screen: the gantry animation behind the main area, the
// sidebar (open a project, the recent projects, the appearance, the version
// with the update check, the links) and the main area with the logo, the
// title and the card that starts a new CNC project.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/model/base/made_on_first_use.hpp"
#include "app/model/shell/my_app.hpp"

namespace app::system_opener {
class SystemOpener;
}
namespace app::welcome_screen::hero_shader {
class WelcomeHeroGpu;
}

namespace app::welcome_screen {

class WelcomeScreenPanel final : public WelcomeScreen {
 public:
  // `hero`: the animation's GPU resources, made when the screen is first
  // painted; without them (null, or not made) the grid background is painted
  // instead. `opener`: where links and file locations go.
  WelcomeScreenPanel(MadeOnFirstUse<hero_shader::WelcomeHeroGpu>* hero, system_opener::SystemOpener& opener);
  ~WelcomeScreenPanel() override;

  std::uint8_t run_blocking_actions(MyApp& app) override;
  std::uint8_t show_welcome_screen(MyApp& app) override;

 private:
  // What a frame asked for that waits in a dialog; done before the next.
  struct Pending {
    enum class Kind { choose_file, open_path, clear_recent } kind;
    std::filesystem::path path;
  };

  void paint_hero(MyApp& app, float x0, float y0, float x1, float y1);
  std::uint8_t show_sidebar(MyApp& app, float height);
  std::uint8_t show_splash(MyApp& app);
  void draw_logo(MyApp& app, float x, float y, float size);
  void show_version_and_updates(MyApp& app, float width);
  void show_social_links(float width);

  MadeOnFirstUse<hero_shader::WelcomeHeroGpu>* hero_;
  system_opener::SystemOpener& opener_;
  bool logo_failed_ = false;
  std::optional<Pending> pending_;
};

}  // namespace app::welcome_screen
