/*
 * Turns the project's positions and the settings' speed limits into editable texts, and on Save
 * reads the texts back, checks them and writes them. `apply_home_position` works on local copies
 * until the last check has passed, so a failed Save leaves the project and the limits as they
 * were. `save_home_position` runs it on the open project and then acts on its outcome, writing the
 * settings file and raising the simulator's reload flag.
 */
#include "app/model/menus/home_position_popup.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/base/number_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/settings/state_manager.hpp"

namespace app::home_position_popup {

using core::project_store::Project;
using core_types::machine::MachineType;
using core_types::units::Unit;

namespace {

// Both constants are the same height: 2 / 25.4 = 0.0787402.
constexpr float kDefaultPlungeMm = 2.0f;
constexpr float kDefaultPlungeIn = 0.07874016f;

float default_plunge(Unit unit) { return unit == Unit::Inch ? kDefaultPlungeIn : kDefaultPlungeMm; }

// The finite test matters to the range checks that follow. NaN compares false with everything, so
// a check like `*value <= 0.0f` would let it through.
std::optional<float> finite(std::string_view text) {
  const std::optional<float> value = number_text::read_trimmed_number(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

// The local static is created once, at the first call, and every caller gets a reference to that
// one flag. Being atomic, it can be set on one thread and read and cleared on another.
std::atomic<bool>& simulator_reload_requested() {
  static std::atomic<bool> flag{false};
  return flag;
}

EditHomePositionPopup make_home_position_popup(const Project& project, const core::settings::AppSettings& settings) {
  using number_text::shortest_text;
  EditHomePositionPopup popup;
  popup.home_x = shortest_text(project.home_x);
  popup.home_y = shortest_text(project.home_y);
  popup.home_z = shortest_text(project.home_z);
  popup.safe_z = shortest_text(project.safe_z);
  // The default is only shown here and not written to the project. `apply_home_position` compares
  // the text with the same default to keep it unstored.
  popup.plunge_height = shortest_text(project.plunge_height.value_or(default_plunge(project.unit)));
  popup.max_speed_xy = shortest_text(settings.cnc_motion.max_rate_xy_mm_min);
  popup.max_speed_z = shortest_text(settings.cnc_motion.max_rate_z_mm_min);
  popup.accel_xy = shortest_text(settings.cnc_motion.accel_xy_mm_s2);
  popup.accel_z = shortest_text(settings.cnc_motion.accel_z_mm_s2);
  // Save goes by this copy of the machine type to decide which texts it reads.
  popup.laser = project.machine_type == MachineType::LaserCutter;
  return popup;
}

HomeLayout home_layout(bool laser) {
  // The row labels are views of string literals, which live as long as the program, so the
  // returned views stay valid.
  if (laser) return {320.0f, {"Home X / Y"}, false};
  return {380.0f, {"Home X / Y", "Home Z", "Safe Z", "Plunge height"}, true};
}

HomeSaveOutcome apply_home_position(EditHomePositionPopup& popup, core::project_store::Project& project,
                                    ui_memory::UiMemory& memory, core::settings::CncMotionSettings& motion) {
  // The returned outcome has all flags false, so the caller neither writes settings nor asks for a
  // reload.
  const auto fail = [&](std::string text) {
    popup.message = std::move(text);
    return HomeSaveOutcome{};
  };

  // 1. Speed limits (router only), held back until the positions pass.
  std::optional<std::string> held;
  // A copy, because the `out` references below point into its fields. `motion` itself is assigned
  // only at the very end.
  core::settings::CncMotionSettings entered = motion;
  if (!popup.laser) {
    const struct {
      const std::string& text;
      const char* label;
      float& out;
    } limits[] = {{popup.max_speed_xy, "Max speed X / Y", entered.max_rate_xy_mm_min},
                  {popup.max_speed_z, "Max speed Z", entered.max_rate_z_mm_min},
                  {popup.accel_xy, "Acceleration X / Y", entered.accel_xy_mm_s2},
                  {popup.accel_z, "Acceleration Z", entered.accel_z_mm_s2}};
    // The order of the array decides which label is reported, as only the first failure is kept. A
    // failing limit leaves its field in `entered` at the old value, which does no harm because
    // `held` stops the Save later.
    for (const auto& limit : limits) {
      const std::optional<float> value = finite(limit.text);
      if (!value || *value <= 0.0f) {
        if (!held) held = std::string(limit.label) + " must be a number above 0.";
        continue;
      }
      limit.out = *value;
    }
  }

  // 2. Positions. A laser project's hidden Z fields hold the project's
  // values and are not read: the user cannot see or mend them.
  const std::optional<float> home_x = finite(popup.home_x);
  if (!home_x) return fail("Home X must be a number.");
  const std::optional<float> home_y = finite(popup.home_y);
  if (!home_y) return fail("Home Y must be a number.");
  // These start as the project's own values, so a laser project gets the same Z values and plunge
  // height written back and no plunge change is seen.
  float home_z = project.home_z;
  float safe_z = project.safe_z;
  std::optional<float> plunge = project.plunge_height;
  if (!popup.laser) {
    const std::optional<float> z = finite(popup.home_z);
    if (!z) return fail("Home Z must be a number.");
    const std::optional<float> s = finite(popup.safe_z);
    if (!s) return fail("Safe Z must be a number.");
    home_z = *z;
    safe_z = *s;
    // 3.
    if (home_z < safe_z) return fail("Home Z must be at or above Safe Z.");
    // Every rapid across runs at Safe Z: at or below the material's top it
    // would drive the cutter sideways through the stock.
    if (safe_z <= 0.0f) return fail("Safe Z must be above the material (more than 0).");
    // 4.
    const std::optional<float> p = finite(popup.plunge_height);
    if (!p) return fail("Plunge height must be a number.");
    if (*p <= 0.0f) return fail("Plunge height must be above the material (more than 0).");
    // 6. The default entered into a project without its own stays absent.
    const float fallback = default_plunge(project.unit);
    // The tolerance is 0.000001 for heights up to 1 and grows with the height above that. In
    // millimetres 2 allows about 0.000002, so 2.5 is a height of its own; in inches the default
    // allows 0.000001.
    const bool is_default = std::fabs(*p - fallback) <= 0.000001f * std::max(*p, 1.0f);
    plunge = !project.plunge_height && is_default ? std::nullopt : std::optional<float>(*p);
  }
  // 5.
  if (held) return fail(*held);

  // 7.
  const bool plunge_changed = plunge != project.plunge_height;
  // Nothing below returns a failure, so writing can begin. `plunge_changed` had to be worked out
  // first, since the assignment to `plunge_height` makes both sides equal.
  project.home_x = *home_x;
  project.home_y = *home_y;
  project.home_z = home_z;
  project.safe_z = safe_z;
  project.plunge_height = plunge;
  project_screen::finish_edit(project, memory, project_screen::Changed::project);
  popup.message.reset();

  // 8.
  HomeSaveOutcome outcome;
  outcome.saved = true;
  // Numbers are compared, not texts, so typing 1200.0 over 1200 counts as no change.
  outcome.motion_changed = !popup.laser && entered != motion;
  if (outcome.motion_changed) motion = entered;
  // New home or safe positions alone do not ask for a reload.
  outcome.reload_simulator = outcome.motion_changed || plunge_changed;
  return outcome;
}

HomeSaveOutcome save_home_position(EditHomePositionPopup& popup, state::StateManager& state,
                                   ui_memory::UiMemory& memory) {
  // The project and the limits are passed by reference, so `state.settings` already holds the new
  // limits when `save_settings` runs.
  const HomeSaveOutcome outcome = apply_home_position(popup, state.store.project, memory, state.settings.cnc_motion);
  if (outcome.motion_changed) state.save_settings();
  // The flag is only raised here. A Save that needs no reload leaves an earlier request standing.
  if (outcome.reload_simulator) simulator_reload_requested().store(true);
  return outcome;
}

}  // namespace app::home_position_popup
