/*
 * Turns a release reply and a manual result into dialog texts, and applies the dialogs' buttons to
 * the service. Both windows are driven by optional slots of the service: a filled slot means there
 * is something to show, and closing a window empties its slot.
 */
#include "app/model/updates/update_dialog_rules.hpp"

namespace app::updates::dialogs {

UpdateWindowText update_window_text(const api::ReleaseCheckResponse& reply) {
  UpdateWindowText text;
  text.version_line = "Version " + reply.latest_version.value_or("unknown") + " is available. You have " +
                      reply.current_version.value_or("unknown") + ".";
  text.message = reply.message;
  // An address that fails the check is dropped, so the window still appears but has nothing to
  // download.
  if (reply.download_url && api::is_download_address(*reply.download_url)) {
    text.download_address = *reply.download_url;
  }
  return text;
}

std::optional<MessageDialogText> message_dialog_text(const std::optional<service::ManualCheckResult>& result) {
  using Kind = service::ManualCheckResult::Kind;
  if (!result || result->kind == Kind::UpdateAvailable) return std::nullopt;
  const char* title = result->kind == Kind::UpToDate ? "Up to date" : "Check for updates";
  return MessageDialogText{title, result->text};
}

void show_pending_update(service::UpdateService& service) {
  if (!service.pending_update) return;
  service.update_dialog = std::move(service.pending_update);
  // Moving from an optional leaves it engaged with a moved-from reply. Without the reset, the next
  // call would overwrite the window with that husk.
  service.pending_update.reset();
}

void apply_update_window_action(service::UpdateService& service, UpdateWindowAction action,
                                const OpenAddress& open) {
  if (action == UpdateWindowAction::None || !service.update_dialog) return;
  if (action == UpdateWindowAction::Download) {
    // Goes through the same text the window shows, so the button cannot open an address the window
    // did not offer. Without one, Download does nothing and the window stays open.
    const UpdateWindowText text = update_window_text(*service.update_dialog);
    if (!text.download_address) return;
    // Calling an empty `std::function` throws, hence the test; the window closes either way.
    if (open) open(*text.download_address);
  }
  service.update_dialog.reset();
}

void close_message_dialog(service::UpdateService& service) { service.manual_result.reset(); }

}  // namespace app::updates::dialogs
