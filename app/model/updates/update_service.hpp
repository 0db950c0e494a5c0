#pragma once
// The update check: started by itself when the last one is more than 30
// days old, or by the user; run on a thread of its own; its outcome taken
// by the frame loop without waiting and turned into what the update
// dialogs show.
//
// The service and the settings are touched only on the interface thread.
// The checker thread owns copies of what it needs and hands back one
// outcome; it is joined before the next check starts and when the service
// ends, which cuts off a request still running.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/model/base/screen_parts.hpp"
#include "app/model/updates/release_api.hpp"
#include "app/platform/release_transport.hpp"

namespace app::updates::service {

enum class CheckKind : std::uint8_t { Automatic, Manual };

// What a check the user asked for leaves for the dialogs.
struct ManualCheckResult {
  enum class Kind : std::uint8_t {
    UpdateAvailable,  // the update window shows the reply
    UpToDate,         // `text`: the reply's message, exactly kUpToDateMessage
    Message,          // `text`: any other message of a reply without update
    Failed,           // `text`: the failure's user message
  };
  Kind kind = Kind::UpdateAvailable;
  std::string text;
  bool operator==(const ManualCheckResult&) const = default;
};

// An automatic check is due this long after the last one (30 days).
inline constexpr std::chrono::seconds kCheckInterval{2'592'000};

// Whether an automatic check is due at `now` after the last check stamped
// `last_check`: when there is no stamp, when it does not read as a date and
// time, or when more than kCheckInterval has passed since it. A stamp in
// the future holds checks off until the interval after it.
bool check_due(const std::optional<std::string>& last_check, std::chrono::system_clock::time_point now);

struct ServiceConfig {
  std::shared_ptr<release_transport::ReleaseTransport> transport;
  api::ReleaseService release_service;
  std::string version_text;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  // Called on the checker thread right after it has handed its outcome over.
  std::function<void()> on_outcome;
  // Starts the checker thread; the default starts a std::thread. A failure
  // (std::system_error) ends the check as a network failure.
  std::function<std::thread(std::function<void()>)> start_thread;
};

class UpdateService : public app::UpdateService {
 public:
  explicit UpdateService(ServiceConfig config);
  // Cuts off a running request and joins the checker thread.
  ~UpdateService() override;
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // Starts an automatic check when none runs and one is due.
  void maybe_check_if_needed(state::StateManager& state) override;
  // Starts a manual check unless one runs (then the request is dropped);
  // empties `manual_result` first.
  void request_manual_check(state::StateManager& state) override;
  // Takes a finished check's outcome, if there is one, without waiting.
  void poll() override;
  bool is_checking() const override { return checking; }

  // Stamps `last_update_check_at` with the current time and saves the
  // settings, then starts one check on the checker thread.
  void spawn_check(CheckKind kind, state::StateManager& state);

  // A check's outcome is awaited (from its start until `poll` takes it).
  bool has_receiver() const { return receiver_ != nullptr; }

  std::optional<ManualCheckResult> manual_result;
  // An automatic check's reply that offers an update, until the dialogs
  // move it into `update_dialog`.
  std::optional<api::ReleaseCheckResponse> pending_update;
  // The reply the "Update available" window shows while it is open.
  std::optional<api::ReleaseCheckResponse> update_dialog;
  bool checking = false;

 private:
  struct Channel;
  void join_worker();
  void set_manual_result(ManualCheckResult::Kind kind, std::string text);

  ServiceConfig config_;
  std::shared_ptr<Channel> receiver_;
  std::shared_ptr<release_transport::Cancellation> cancellation_;
  std::thread worker_;
};

}  // namespace app::updates::service
