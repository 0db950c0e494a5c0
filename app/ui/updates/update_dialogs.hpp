#pragma once
// The windows that tell what an update check found: "Update available"
// with its Download button, and the message dialog that answers a manual
// check without an update. They keep no state: each exists exactly as long
// as its slot in the update service is filled.

#include <string_view>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/updates/update_dialog_rules.hpp"
#include "app/model/updates/update_service.hpp"

namespace app::updates::ui {

using dialogs::OpenAddress;

// Once per frame, after the service's poll: moves an automatic check's
// update into the update window, draws that window, then the message dialog
// of a manual check.
void show_update_dialogs(service::UpdateService& service, ui_memory::UiMemory& memory,
                         const input::InputSnapshot& input, const OpenAddress& open);

// One message window: the message, a gap and a Close footer. Close, Escape
// or the title bar's button empty the manual result.
void show_message_dialog(service::UpdateService& service, ui_memory::UiMemory& memory,
                         const input::InputSnapshot& input, std::string_view title, std::string_view message);

// The update service of the program's window: checks as the service does,
// and draws its dialogs.
class UpdateServiceWithDialogs final : public service::UpdateService {
 public:
  UpdateServiceWithDialogs(service::ServiceConfig config, OpenAddress open)
      : service::UpdateService(std::move(config)), open_(std::move(open)) {}
  void show_update_dialogs(MyApp& app, const input::InputSnapshot& input) override;

 private:
  OpenAddress open_;
};

}  // namespace app::updates::ui
