/*
 * Runs update checks on a worker thread and hands their outcomes back through a one-place channel.
 * Starting a check records its time, starts the thread and sets `checking`; the owner then calls
 * `poll` until the outcome arrives. Only `poll` turns an outcome into the public slots, so the
 * worker itself never writes them. An automatic update goes to `pending_update`, a manual one
 * straight to `update_dialog`.
 */
#include "app/model/updates/update_service.hpp"

#include <mutex>
#include <system_error>
#include <utility>

#include "app/model/settings/state_manager.hpp"
#include "app/model/updates/rfc3339.hpp"

namespace app::updates::service {

// Shared by the service and the worker, so either may let go of it first. The mutex is needed
// because one sends while the other polls.
struct UpdateService::Channel {
  std::mutex mutex;
  std::optional<std::pair<CheckKind, api::CheckOutcome>> outcome;

  void send(CheckKind kind, api::CheckOutcome value) {
    std::lock_guard lock(mutex);
    outcome.emplace(kind, std::move(value));
  }
  std::optional<std::pair<CheckKind, api::CheckOutcome>> try_receive() {
    std::lock_guard lock(mutex);
    // Takes the outcome and empties the place under one lock, so an outcome is delivered once.
    return std::exchange(outcome, std::nullopt);
  }
};

bool check_due(const std::optional<std::string>& last_check, std::chrono::system_clock::time_point now) {
  if (!last_check) return true;
  const std::optional<rfc3339::Instant> last = rfc3339::parse(*last_check);
  // A time that cannot be read counts as no check at all, so a damaged setting leads to a check
  // instead of blocking them.
  if (!last) return true;
  return now - *last > kCheckInterval;
}

UpdateService::UpdateService(ServiceConfig config) : config_(std::move(config)) {
  if (!config_.start_thread) {
    config_.start_thread = [](std::function<void()> body) { return std::thread(std::move(body)); };
  }
}

UpdateService::~UpdateService() {
  // Cancel before joining; otherwise the join would wait for the request to end by itself.
  if (cancellation_) cancellation_->cancel();
  join_worker();
}

void UpdateService::join_worker() {
  if (worker_.joinable()) worker_.join();
}

void UpdateService::maybe_check_if_needed(state::StateManager& state) {
  if (checking || receiver_) return;
  if (!check_due(state.settings.last_update_check_at, config_.now())) return;
  spawn_check(CheckKind::Automatic, state);
}

void UpdateService::request_manual_check(state::StateManager& state) {
  if (checking || receiver_) return;
  // Clears the old answer only once a new check is certain; a request made during a running check
  // changes nothing.
  manual_result.reset();
  spawn_check(CheckKind::Manual, state);
}

void UpdateService::spawn_check(CheckKind kind, state::StateManager& state) {
  // Stored before the outcome is known, so a failed check also counts and the next automatic one
  // waits for the interval.
  state.settings.last_update_check_at =
      rfc3339::format(std::chrono::time_point_cast<std::chrono::nanoseconds>(config_.now()));
  state.save_settings();

  // The previous check has normally handed its outcome over and its thread
  // is ending; one still running is cut off rather than waited for.
  if (receiver_ && cancellation_) cancellation_->cancel();
  // Assigning to a `std::thread` that is still joinable ends the program, so the old one must be
  // joined first.
  join_worker();

  auto channel = std::make_shared<Channel>();
  auto cancellation = std::make_shared<release_transport::Cancellation>();
  // The body works on copies and does not capture `this`.
  auto body = [channel, cancellation, kind, transport = config_.transport, service = config_.release_service,
               version = config_.version_text, notify = config_.on_outcome] {
    api::CheckOutcome outcome =
        transport ? api::check_for_update(version, service, *transport, *cancellation)
                  : api::CheckOutcome(api::UpdateError{api::UpdateError::Kind::Network, "No transport.", 0});
    // Sent before notifying, so that a poll prompted by the notice finds the outcome.
    channel->send(kind, std::move(outcome));
    if (notify) notify();
  };
  try {
    worker_ = config_.start_thread(std::move(body));
  } catch (const std::system_error& error) {
    // The thread could not be started, so the failure is put in the channel here and reaches the
    // user through the next `poll` like any other.
    channel->send(kind, api::UpdateError{api::UpdateError::Kind::Network, error.what(), 0});
  }
  receiver_ = std::move(channel);
  cancellation_ = std::move(cancellation);
  checking = true;
}

void UpdateService::set_manual_result(ManualCheckResult::Kind kind, std::string text) {
  ManualCheckResult& result = manual_result.emplace();
  result.kind = kind;
  result.text = std::move(text);
}

void UpdateService::poll() {
  if (!receiver_) return;
  std::optional<std::pair<CheckKind, api::CheckOutcome>> received = receiver_->try_receive();
  if (!received) return;
  receiver_.reset();
  checking = false;
  auto& [kind, outcome] = *received;

  if (const auto* error = std::get_if<api::UpdateError>(&outcome)) {
    // A failed automatic check is dropped silently; only a manual one has a user waiting for an
    // answer.
    if (kind == CheckKind::Manual) set_manual_result(ManualCheckResult::Kind::Failed, error->user_message());
    return;
  }
  auto& reply = std::get<api::ReleaseCheckResponse>(outcome);
  if (kind == CheckKind::Automatic) {
    if (reply.update_available) pending_update = std::move(reply);
    return;
  }
  // Tested before the message, so an update wins whatever the text says. The empty UpdateAvailable
  // result below brings up no message dialog of its own.
  if (reply.update_available) {
    update_dialog = std::move(reply);
    set_manual_result(ManualCheckResult::Kind::UpdateAvailable, "");
  } else if (reply.message == api::kUpToDateMessage) {
    set_manual_result(ManualCheckResult::Kind::UpToDate, std::move(reply.message));
  } else {
    set_manual_result(ManualCheckResult::Kind::Message, std::move(reply.message));
  }
}

}  // namespace app::updates::service
