#pragma once
// The new CNC project form: stock width, height and thickness as typed, the
// unit and the reference point (X0 Y0), what the form says about them, and
// the project "Create project" makes. The values live in interface memory
// for the rest of the run, so the form shows them again when it is reopened.

#include <cstdint>
#include <optional>
#include <string>

#include "app/model/base/ui_memory.hpp"

namespace app::state {
class StateManager;
}

namespace app::new_project_screen {

inline constexpr const char* kReferenceNames[5] = {"Top left", "Top right", "Center", "Bottom left", "Bottom right"};

struct FormValues {
  std::string width = "100";
  std::string height = "100";
  std::string thickness = "10";
  int unit = 0;       // 0 millimetres, 1 inches
  int reference = 2;  // top left, top right, centre, bottom left, bottom right
};

// The five values below `screen` (the new_project_* slots), each with its
// default when absent. Reading stores nothing.
FormValues read_form(const ui_memory::UiMemory& memory, ui_memory::Id screen);

const char* unit_suffix(int unit);  // "mm", "in"
// The largest width and height: 5080 mm or 200 in.
float size_limit(int unit);
const char* reference_name(int reference);

// Switches the form to `unit`. When all three texts read as numbers they
// are converted (times 25.4 to millimetres, times 0.03937008 to inches, in
// 32-bit floats) and rewritten as their shortest text; otherwise they stay
// as typed. True when the texts were converted.
bool switch_unit(FormValues& form, int unit);

// What the form says about its values this frame.
struct FormCheck {
  // Width or height reads and is above the limit.
  bool over_limit = false;
  // A size reads but is not a finite number above 0.
  bool not_positive = false;
  // Lines under the form, in the error colour (empty when none).
  std::string limit_warning;
  std::string size_warning;
  // The footer's summary.
  std::string summary;
  bool create_enabled = true;
};
FormCheck check_form(const FormValues& form);

// "Create project": a new CNC router project with the form's values (a size
// that does not read takes its default, 100 x 100 x 10 mm or 4 x 4 x 0.5 in),
// home Z and safe Z 10 mm (1 in), marked unsaved; the interface state, the
// toolpaths and the interface memory of the previous project are reset.
void create_project(const FormValues& form, state::StateManager& state, ui_memory::UiMemory& memory);

// --- layout -------------------------------------------------------------------

struct FormLayout {
  float card_width = 0.0f;  // the card's width limit: min(available, 800)
  bool narrow = false;      // the illustration stacks above the form
};
FormLayout form_layout(float available_width);

}  // namespace app::new_project_screen
