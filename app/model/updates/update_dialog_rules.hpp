#pragma once
// What the update dialogs show and what their buttons do, apart from the
// drawing: the "Update available" window's texts and its Download rule, the
// title of the message dialog that answers a manual check, and how closing
// either window empties its slot of the service.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/updates/update_service.hpp"

namespace app::updates::dialogs {

// Hands an address to the system's web browser.
using OpenAddress = std::function<void(const std::string& address)>;

struct UpdateWindowText {
  // "Version {latest} is available. You have {current}." ("unknown" for
  // either when the reply left it out).
  std::string version_line;
  // The reply's message; empty: the line and the gap above it are left out.
  std::string message;
  // The reply's download address, when it may be opened (see
  // api::is_download_address); Download is disabled without one.
  std::optional<std::string> download_address;
};
UpdateWindowText update_window_text(const api::ReleaseCheckResponse& reply);

struct MessageDialogText {
  std::string title;
  std::string message;
};
// The message dialog a manual check's result asks for: none while there is
// no result and for an update (the update window answers then); "Up to
// date" for the up-to-date message, "Check for updates" otherwise.
std::optional<MessageDialogText> message_dialog_text(const std::optional<service::ManualCheckResult>& result);

// An automatic check's update moves into the update window (replacing what
// it showed): automatic and manual checks share one window.
void show_pending_update(service::UpdateService& service);

enum class UpdateWindowAction : std::uint8_t { None, Download, Close };

// Download opens the address (when the window offers one) and closes the
// window; Close (Cancel, Escape, the title bar's button) closes it.
void apply_update_window_action(service::UpdateService& service, UpdateWindowAction action,
                                const OpenAddress& open);

// The message dialog closes by emptying the manual result.
void close_message_dialog(service::UpdateService& service);

}  // namespace app::updates::dialogs
