#pragma once
// Save and Delete of the toolpath settings panel. Save copies the frame's
// values into the working toolpath by kind, names it, splits it into a pair
// where its settings ask for one (a roughing pass before a pocket's
// finishing pass, clearance passes before a V-carve, an inlay's pocket
// before its plug), fills or clears the bodies, updates the store in cut
// order and hands back the undo commit. What must happen outside the panel
// afterwards is returned: the toolpaths whose bodies a background job
// should prepare, and the lead notes to show.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"

namespace app::ui_memory {
class UiMemory;
}
namespace app::native_dialogs {
class NativeDialogs;
}

namespace app::toolpath_panel {

struct PanelFrameState;
struct FooterModel;
class JobRegistry;

// The generation Save waits for, behind a seam so that tests can count and
// answer the calls; the defaults call the generation service. Either may
// throw; Save guards both.
class SaveGeneration {
 public:
  struct LeadBody {
    std::string body;
    std::vector<std::string> notes;
  };
  virtual ~SaveGeneration() = default;
  // The laser body the panel keeps up to date while it is open.
  virtual std::string laser_body(const toolpath_model::Toolpath& toolpath,
                                 const core::project_store::Project& project);
  // A body with lead-in or lead-out, and what became of the leads.
  virtual LeadBody lead_body(const toolpath_model::Toolpath& toolpath, const core::project_store::Project& project);
};

struct SaveEffects {
  // Saved toolpaths whose bodies are left to a background job.
  std::vector<toolpath_model::Toolpath> warmups;
  // The text of the "Lead adjustment" note, lines joined by line feeds.
  std::optional<std::string> lead_notes;
};

inline constexpr std::string_view kLeadAdjustmentTitle = "Lead adjustment";

// `base` when neither name of its pair is taken, else "base (n)" for the
// smallest n from 1 whose pair names are both free. Names in `ignored` do
// not count as taken.
std::string unique_pair_base(const toolpath_model::ToolpathMap& store, std::string_view base,
                             const std::vector<std::string>& ignored,
                             const std::function<toolpath_model::NamePair(std::string_view)>& pair_names);

// Save of the footer's button: the store is updated, the frame state gets
// its undo commit and close requests, the save's marks are removed from
// `memory`.
SaveEffects save_toolpath(PanelFrameState& state, ui_memory::UiMemory& memory, toolpath_model::ToolpathMap& store,
                          const FooterModel& footer, SaveGeneration& generation);

// The frame's request to leave (Escape, or another tool chosen). Without
// unsaved changes the panel closes. With them the user is asked first,
// titled "Unsaved changes", by the frame's blocking step; the panel stays
// until the answer comes in a later frame: Yes saves and closes, No closes
// without saving, Cancel keeps the panel open. A Yes that Save cannot take
// keeps the panel open and says why. Whenever the panel stays, the tool
// waiting for the answer is dropped. Records the footer's unsaved-changes
// finding for the toolbar in every frame; the effects of a save, when one
// ran.
std::optional<SaveEffects> settle_leave_request(PanelFrameState& state, ui_memory::UiMemory& memory,
                                                toolpath_model::ToolpathMap& store, const FooterModel& footer,
                                                SaveGeneration& generation);

// Delete of an edited toolpath: no question is asked. Nothing for a new one.
void delete_toolpath(PanelFrameState& state, ui_memory::UiMemory& memory, toolpath_model::ToolpathMap& store);

// Starts one job per toolpath with shapes that fills the generation cache
// with its body and asks for a repaint when done.
void start_warmups(const std::vector<toolpath_model::Toolpath>& toolpaths, const core::project_store::Project& project,
                   JobRegistry& jobs);

// The lead notes wait until the frame is drawn; then the note is shown
// with the title "Lead adjustment" and removed.
void request_lead_notes(ui_memory::UiMemory& memory, std::string text);
void show_pending_lead_notes(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs);

}  // namespace app::toolpath_panel
