#pragma once
// The arc tool's "New Arc" panel and the arc editor, as plain rules: which
// step the panel shows, the buttons that set the draft's points from the
// typed coordinates, the one-shot request that finishes the arc, and the
// arc editor's texts kept per arc in the interface memory. The show_
// functions draw and call these.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"

namespace core::drawing {
struct Arc;
struct Shape;
}  // namespace core::drawing
namespace core::project_store {
class Project;
}

namespace app::drawing_ops {

// ---- New Arc panel -------------------------------------------------------------

// What the steps group shows.
enum class ArcStep {
  none,          // no draft, or a draft of the other mode
  center_point,  // centre mode: "Step 1: Center Point"
  center_start,  // centre set: "Step 2: Start Point"
  center_end,    // centre and start set: "Step 3: End Point"
  start_point,   // "Step 1: Start Point"
  end_point,     // start set: "Step 2: End Point"
  bulge_point,   // start and end set: "Step 3: Bulge Point"
};
ArcStep arc_step(bool center_mode, const std::optional<state::ArcDraftState>& draft);

// The two coordinate texts, created as "0.00" when absent.
struct ArcInputTexts {
  std::string x;
  std::string y;
};
ArcInputTexts arc_input_texts(const ui_memory::UiMemory& memory);
void store_arc_input_texts(ui_memory::UiMemory& memory, const ArcInputTexts& texts);
void reset_arc_input_texts(ui_memory::UiMemory& memory);
void remove_arc_input_texts(ui_memory::UiMemory& memory);

// A radio button of the mode group clicked: switching restarts the draft
// empty in the new mode and removes both texts; the current mode keeps
// everything.
void choose_arc_mode(ui_memory::UiMemory& memory, state::ArcDraftState::Mode& shown_mode,
                     std::optional<state::ArcDraftState>& draft, state::ArcDraftState::Mode chosen);

// "Set Center Point", "Set Start Point" and "Set End Point": when both
// texts read as numbers (as typed, no blanks allowed), the point is set on
// the draft and both texts become "0.00". Returns whether a point was set.
enum class ArcPointButton { center, start, end };
bool set_arc_point(ui_memory::UiMemory& memory, std::optional<state::ArcDraftState>& draft, ArcPointButton button);

// "Create Arc": when both texts read, the typed point is stored as the
// request that finishes the arc; the texts stay. Returns whether stored.
bool request_arc_creation(ui_memory::UiMemory& memory);

// A point already set, as the panel shows it after its tick line:
// "  (10.000, 5.000)" with `decimals` decimals.
std::string arc_point_text(state::PointF32 point, int decimals);

// Takes the finish request (it is removed in any case) and, when the draft
// has its first two points (and, starting from the ends, awaits the bulge),
// adds the arc named "Arc {n}" (n the shape count plus one) with one undo
// step, marks the project changed, ends the draft and removes both texts.
// A bulge too close to the chord adds nothing and the draft stays. Returns
// whether an arc was added.
bool complete_arc_from_sidebar(ui_memory::UiMemory& memory, std::optional<state::ArcDraftState>& draft,
                               core::project_store::Project& project);

// ---- Arc editor ----------------------------------------------------------------

// The arc's start and end points (centre + radius at the stored angles).
state::PointF32 arc_start_point(const core::drawing::Arc& arc);
state::PointF32 arc_end_point(const core::drawing::Arc& arc);

// The texts of the editor for one arc; an absent text is made from the arc.
struct ArcEditorTexts {
  std::string start_x;
  std::string start_y;
  std::string end_x;
  std::string end_y;
  std::string radius;
  std::string rotation;
  std::string name;
  bool clockwise = false;
};
ArcEditorTexts arc_editor_texts(const ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                                int decimals);

// Every text, the name, the clockwise flag and the centre stored for the
// arc shape at `index`.
void store_all_arc_texts(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                         int decimals);
// The four point texts and the centre stored anew.
void refresh_arc_points(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Arc& arc, int decimals);
// All nine entries of the arc removed.
void forget_arc_texts(ui_memory::UiMemory& memory, std::size_t index);

// What the editor stores this frame: everything when `reload`; else the
// points when the centre moved more than 0.001 in X or Y since the texts
// were stored; else nothing. Returns whether anything was stored.
bool keep_arc_texts_current(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                            int decimals, bool reload);

// Half the distance between the typed start and end; a text that does not
// read takes the arc's own coordinate.
float arc_minimum_radius(const ArcEditorTexts& texts, const core::drawing::Arc& arc);
// The typed rotation in degrees: the remainder of a division by 360 with
// its sign kept; 0 when not finite, below 0.0001 or at least 359.9999.
float normalised_arc_rotation(float degrees);

// "Update". A text that does not read takes the arc's own value. Ends left
// where they were (each coordinate within 0.001): the same centre and
// angles with the typed radius. Ends moved: the arc through both with the
// typed radius (raised to half the chord when smaller), its centre on the
// side of the chord where the arc's centre was. Either way the typed
// rotation, name and clockwise flag. None (the arc stays as it is) when the
// radius is 0.01 or less, or moved ends lie within 0.01 of each other.
std::optional<core::drawing::Shape> arc_from_editor_texts(const ArcEditorTexts& texts,
                                                          const core::drawing::Shape& edited);

// "Minimum: 5.000 (based on endpoint distance)".
std::string arc_minimum_radius_text(float minimum, int decimals);

}  // namespace app::drawing_ops
