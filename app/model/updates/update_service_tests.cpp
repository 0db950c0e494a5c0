/*
 * Drives the update check through a fake transport, a clock the tests set by hand and a settings
 * directory on disk. A check runs on a real checker thread unless the test replaces
 * `start_thread`, so a test starts it, waits for the signal sent after the outcome is handed over,
 * and only then polls and looks at the results. The transport records what it was asked and can
 * hold a request open, which lets a test look at the service while a check is still running.
 * Clock, transport and settings state belong to the fixture and outlast each service built on
 * them.
 */
#include "app/model/updates/update_service.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/model/settings/state_manager.hpp"
#include "app/model/updates/rfc3339.hpp"
#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::updates::service {
namespace update_service_tests {

using namespace std::chrono;
using core::settings::testing::ConfigDir;
using release_transport::Cancellation;
using release_transport::Reply;
using release_transport::Request;
using Kind = ManualCheckResult::Kind;

// A day plus hours gives a time point in whole hours, and adding 250ms or 1s to it refines the
// unit without rounding.
constexpr auto kNoon = sys_days{2026y / December / 14} + 12h;
// The exact text the service writes for kNoon: the offset spelled as +00:00, and no fraction when
// the clock has none.
constexpr const char* kNoonStamp = "2026-12-14T12:00:00+00:00";
// Expected whenever no reply came back: an unreachable server, a thread that could not start, or a
// release service without an address.
const std::string kNetworkText = "Unable to check for updates. Check your internet connection and try again.";

// Answers every request the same way; with `hold`, keeps each request
// waiting until released or cancelled. Notes the settings file's stamp at
// the moment each request arrives.
class FakeTransport final : public release_transport::ReleaseTransport {
 public:
  // Pairs a request with the stamp found on disk at that moment, which shows whether saving came
  // before sending.
  struct Seen {
    Request request;
    std::optional<std::string> saved_stamp;
  };

  // Read on the checker thread without the mutex, so it must be set before the first check starts.
  std::filesystem::path settings_dir;
  // `hold` and `answer` are set by the tests without the mutex, so they are changed only while no
  // request is in flight.
  bool hold = false;
  core_types::Result<Reply> answer = Reply{200, "{}"};

  core_types::Result<Reply> post(const Request& request, Cancellation& cancellation) override {
    // The file is read before the mutex is taken, so the test thread is not kept waiting behind
    // disk access.
    std::optional<std::string> stamp = core::settings::load_settings(settings_dir).last_update_check_at;
    std::unique_lock lock(mutex_);
    seen_.push_back({request, std::move(stamp)});
    // Wakes `wait_for_requests`, which sleeps on the same condition variable as a held request;
    // each waiter tests its own condition again.
    changed_.notify_all();
    if (!hold) return answer;
    // The waker locks `mutex_` itself. Were it called from inside `set_waker` while this thread
    // still held the mutex, the thread would block on itself.
    lock.unlock();
    cancellation.set_waker([this] {
      // Holding the mutex keeps the notification from falling between the waiting thread's test of
      // its condition and its going to sleep, where it would be lost.
      std::lock_guard wake(mutex_);
      changed_.notify_all();
    });
    lock.lock();
    // Bounded only so that a fault fails the test instead of hanging it.
    if (!changed_.wait_for(lock, seconds(20), [&] { return released_ || cancellation.cancelled(); })) {
      // Noted apart from the cancellation, so `cut_off` can tell a request that was ended from one
      // that merely ran out of time.
      timed_out_ = true;
    }
    // Read once under the mutex, so the flag and the value returned below agree.
    const bool cancelled = cancellation.cancelled();
    if (cancelled) cut_off_ = true;
    // Given up before the waker is withdrawn, since a waker running on another thread may be
    // waiting for this mutex. Clearing it matters because it captures `this`.
    lock.unlock();
    cancellation.clear_waker();
    if (cancelled) return core_types::Error("cancelled");
    return answer;
  }

  // Returns a copy, so a test can go through it without the mutex while the checker thread may
  // still add to it.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // True as soon as `count` requests have arrived in total, false after 20 seconds.
  bool wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(20), [&] { return seen_.size() >= count; });
  }
  // Nothing sets `released_` back, so after one release later requests pass straight through even
  // with `hold` on.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // True only if a request saw its cancellation and none ran into the time limit.
  bool cut_off() {
    std::lock_guard lock(mutex_);
    return cut_off_ && !timed_out_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  bool released_ = false;
  bool cut_off_ = false;
  bool timed_out_ = false;
};

// Counts the outcomes handed over by checker threads.
class OutcomeSignal {
 public:
  void notify() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // The count only grows, so an outcome that arrived before this call is not missed: the wait then
  // ends at once.
  bool wait_for(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(20), [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// Members are destroyed in reverse order, so `service` goes, and joins its thread, before the
// signal, transport and settings directory that thread uses. Keep it declared after them; its
// initialiser also reads `transport`.
class UpdateServiceTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, the service included, but before a test body can
  // start a check.
  UpdateServiceTest() { transport->settings_dir = config.path(); }

  ServiceConfig service_config() {
    ServiceConfig made;
    made.transport = transport;
    made.release_service = {"https://releases.example", "linux-x86_64"};
    made.version_text = "1.8.2";
    // Reads the fixture's member at each call, so a test moves the clock by assigning `now`, even
    // after the service is built.
    made.now = [this] { return now; };
    made.on_outcome = [this] { outcomes.notify(); };
    return made;
  }

  // Waits for the running check's outcome and takes it.
  void finish_check() {
    // The expected total rises by one per check and carries on when a test replaces the service,
    // as the signal's count does. Polling before this wait could find nothing. A failed assertion
    // here leaves only this helper, not the test that called it.
    ASSERT_TRUE(outcomes.wait_for(++expected_outcomes_));
    service->poll();
    EXPECT_FALSE(service->checking);
    EXPECT_FALSE(service->has_receiver());
  }

  ConfigDir config;
  state::StateManager state{config.path()};
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  OutcomeSignal outcomes;
  system_clock::time_point now = kNoon;
  std::unique_ptr<UpdateService> service = std::make_unique<UpdateService>(service_config());

 private:
  int expected_outcomes_ = 0;
};

// --- schedule --------------------------------------------------------------------

TEST(CheckSchedule, AutomaticCheckIsDueAfterThirtyDays) {
  const auto stamp = sys_days{2026y / November / 14} + 12h;  // 30 days before kNoon
  struct Case {
    const char* name;
    std::optional<std::string> last;
    system_clock::time_point now;
    bool due;
  };
  // The limit itself is not yet due: 2592000 s gives false, a quarter of a second more gives true.
  // 14:00 at +02:00 is 12:00 UTC, so that row is again exactly 30 days. For the stamp of 15
  // December the interval ends on 14 January at noon, which is kNoon plus 31 days.
  const Case cases[] = {
      {"no stamp", std::nullopt, kNoon, true},
      {"not a date", "not a date", kNoon, true},
      {"date without time", "2026-12-14", kNoon, true},
      {"a minute ago", "2026-12-14T11:59:00Z", kNoon, false},
      {"exactly 2592000 s ago", "2026-11-14T12:00:00+00:00", kNoon, false},
      {"2592001 s ago", "2026-11-14T12:00:00+00:00", kNoon + 1s, true},
      {"2592000.25 s ago", "2026-11-14T12:00:00Z", stamp + kCheckInterval + 250ms, true},
      {"exactly 30 days ago in another offset", "2026-11-14T14:00:00+02:00", kNoon, false},
      {"in the future", "2027-06-01T00:00:00Z", kNoon, false},
      {"in the future, 30 days after it", "2026-12-15T12:00:00Z", kNoon + days(31), false},
      {"in the future, 30 days and a second after it", "2026-12-15T12:00:00Z", kNoon + days(31) + 1s, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_due(c.last, c.now), c.due) << c.name;
  }
}

TEST_F(UpdateServiceTest, TheFirstFrameWithoutAStampStartsACheckThatStampsAndSavesFirst) {
  // The error makes this a failed check as well: the stamp is written at the start, so a failure
  // counts as the last check too.
  transport->answer = core_types::Error("Could not resolve host");
  service->maybe_check_if_needed(state);
  EXPECT_TRUE(service->checking);
  EXPECT_TRUE(service->has_receiver());
  // Compared before any wait, since the stamp is set on the calling thread before the call
  // returns.
  EXPECT_EQ(state.settings.last_update_check_at, kNoonStamp);

  finish_check();
  const std::vector<FakeTransport::Seen> seen = transport->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].saved_stamp, kNoonStamp);  // on disk before the request went out
  EXPECT_EQ(core::settings::load_settings(config.path()).last_update_check_at, kNoonStamp);

  // The failed automatic check is not repeated for 30 days.
  now = kNoon + days(29);
  service->maybe_check_if_needed(state);
  EXPECT_FALSE(service->checking);
  EXPECT_EQ(transport->seen().size(), 1u);
  EXPECT_FALSE(service->manual_result.has_value());
}

TEST_F(UpdateServiceTest, ARecentStampStartsNothing) {
  state.settings.last_update_check_at = "2026-12-01T00:00:00Z";
  service->maybe_check_if_needed(state);
  EXPECT_FALSE(service->checking);
  EXPECT_FALSE(service->has_receiver());
  EXPECT_EQ(state.settings.last_update_check_at, "2026-12-01T00:00:00Z");
  // The stamp above was set in memory only, so a settings file here would mean that the service
  // had saved without starting a check.
  EXPECT_FALSE(std::filesystem::exists(config.path() / "settings.json"));
}

TEST_F(UpdateServiceTest, TheStampKeepsTheFractionOfTheClock) {
  now = kNoon + 250ms;
  service->request_manual_check(state);
  // 250 ms is written as .25, without the trailing zero.
  EXPECT_EQ(state.settings.last_update_check_at, "2026-12-14T12:00:00.25+00:00");
  finish_check();
}

// --- routing ------------------------------------------------------------------------

TEST_F(UpdateServiceTest, OutcomesAreRoutedByTheKindOfCheck) {
  const char* const update = R"({"update_available":true,"latest_version":"2.0.0","current_version":"1.8.2"})";
  const std::string html = "<html><body>Internal Server Error</body></html>";
  struct Case {
    const char* name;
    CheckKind kind;
    core_types::Result<Reply> reply;
    std::optional<ManualCheckResult> manual;
    bool text_is_prefix;  // `manual`'s text is only the beginning of the text
    bool dialog;
    bool pending;
  };
  // Up to date needs the message letter for letter; another case or a trailing blank makes it a
  // plain message. An error status shows the reply's message, or the whole body when that is HTML.
  // Automatic checks never fill `manual_result`: an update goes to `pending_update`, and
  // everything else leaves no trace.
  const Case cases[] = {
      {"manual, update", CheckKind::Manual, Reply{200, update}, ManualCheckResult{Kind::UpdateAvailable, ""}, false,
       true, false},
      {"automatic, update", CheckKind::Automatic, Reply{200, update}, std::nullopt, false, false, true},
      {"manual, empty object", CheckKind::Manual, Reply{200, "{}"}, ManualCheckResult{Kind::Message, ""}, false,
       false, false},
      {"manual, up to date", CheckKind::Manual, Reply{200, R"({"message":"You are on the latest version."})"},
       ManualCheckResult{Kind::UpToDate, "You are on the latest version."}, false, false, false},
      {"manual, up to date in other case", CheckKind::Manual,
       Reply{200, R"({"message":"You are on the Latest version."})"},
       ManualCheckResult{Kind::Message, "You are on the Latest version."}, false, false, false},
      {"manual, up to date with a trailing blank", CheckKind::Manual,
       Reply{200, R"({"message":"You are on the latest version. "})"},
       ManualCheckResult{Kind::Message, "You are on the latest version. "}, false, false, false},
      {"manual, 404 with a message", CheckKind::Manual, Reply{404, R"({"message":"Gone"})"},
       ManualCheckResult{Kind::Failed, "Gone"}, false, false, false},
      {"manual, 500 with HTML", CheckKind::Manual, Reply{500, html}, ManualCheckResult{Kind::Failed, html}, false,
       false, false},
      {"manual, not JSON", CheckKind::Manual, Reply{200, "not json"},
       ManualCheckResult{Kind::Failed, "Unexpected response from update server: "}, true, false, false},
      {"manual, unreachable", CheckKind::Manual, core_types::Error("Couldn't connect to server"),
       ManualCheckResult{Kind::Failed, kNetworkText}, false, false, false},
      {"automatic, no update", CheckKind::Automatic, Reply{200, R"({"message":"Hi"})"}, std::nullopt, false, false,
       false},
      {"automatic, failure", CheckKind::Automatic, Reply{500, html}, std::nullopt, false, false, false},
      {"automatic, unreachable", CheckKind::Automatic, core_types::Error("Couldn't connect to server"),
       std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the previous service, and with it its thread, before the transport's answer is replaced
    // below.
    service.reset();
    // The clock does not move between cases, so the stamp left by the previous case would keep the
    // next automatic check from being due.
    state.settings.last_update_check_at.reset();
    transport->answer = c.reply;
    service = std::make_unique<UpdateService>(service_config());
    if (c.kind == CheckKind::Manual) {
      service->request_manual_check(state);
    } else {
      service->maybe_check_if_needed(state);
    }
    // Without a running check, `finish_check` would sit out its 20 seconds before failing.
    ASSERT_TRUE(service->checking);
    finish_check();
    if (c.text_is_prefix) {
      ASSERT_TRUE(service->manual_result.has_value());
      EXPECT_EQ(service->manual_result->kind, c.manual->kind);
      // Searching backwards from position 0 can match only there, which makes this a test for the
      // beginning of the text.
      EXPECT_EQ(service->manual_result->text.rfind(c.manual->text, 0), 0u) << service->manual_result->text;
    } else {
      // Compares the optionals whole, so the automatic cases also require that there is no result
      // at all.
      EXPECT_EQ(service->manual_result, c.manual);
    }
    EXPECT_EQ(service->update_dialog.has_value(), c.dialog);
    EXPECT_EQ(service->pending_update.has_value(), c.pending);
    if (c.dialog) {
      EXPECT_EQ(service->update_dialog->latest_version, "2.0.0");
    }
    if (c.pending) {
      EXPECT_EQ(service->pending_update->latest_version, "2.0.0");
    }
  }
}

// --- one check at a time -----------------------------------------------------------

TEST_F(UpdateServiceTest, AManualRequestWhileACheckRunsIsIgnored) {
  transport->hold = true;
  service->manual_result = ManualCheckResult{Kind::Message, "from before"};
  service->maybe_check_if_needed(state);
  // Makes sure the automatic check is really under way before the manual request comes.
  ASSERT_TRUE(transport->wait_for_requests(1));

  // Moving the clock makes an accepted request visible: it would have stamped 13:00 in place of
  // 12:00.
  now = kNoon + 1h;
  service->request_manual_check(state);
  service->poll();  // nothing has arrived: nothing changes, nothing waits
  EXPECT_TRUE(service->checking);
  EXPECT_EQ(service->manual_result, (ManualCheckResult{Kind::Message, "from before"}));
  EXPECT_EQ(state.settings.last_update_check_at, kNoonStamp);

  transport->release();
  finish_check();
  EXPECT_EQ(transport->seen().size(), 1u);
  // The automatic check found no update: it stays silent.
  EXPECT_EQ(service->manual_result, (ManualCheckResult{Kind::Message, "from before"}));
  EXPECT_FALSE(service->update_dialog.has_value());
  EXPECT_FALSE(service->pending_update.has_value());
}

TEST_F(UpdateServiceTest, ANewManualRequestEmptiesTheLastResult) {
  transport->answer = Reply{200, R"({"message":"Hi"})"};
  service->request_manual_check(state);
  finish_check();
  ASSERT_EQ(service->manual_result, (ManualCheckResult{Kind::Message, "Hi"}));

  transport->hold = true;
  // Starts although the clock has not moved since the last check: the 30 days hold back automatic
  // checks only.
  service->request_manual_check(state);
  EXPECT_FALSE(service->manual_result.has_value());  // the message dialog goes away
  EXPECT_TRUE(service->checking);
  transport->release();
  finish_check();
  EXPECT_EQ(service->manual_result, (ManualCheckResult{Kind::Message, "Hi"}));
  EXPECT_EQ(transport->seen().size(), 2u);
}

// --- the checker thread ---------------------------------------------------------------

TEST_F(UpdateServiceTest, EndingTheServiceCutsOffARequestThatNeverEnds) {
  transport->hold = true;
  service->request_manual_check(state);
  // The request must be waiting inside the transport first, otherwise there might be nothing to
  // cut off.
  ASSERT_TRUE(transport->wait_for_requests(1));
  service.reset();  // returns once the thread is joined
  EXPECT_TRUE(transport->cut_off());
}

TEST_F(UpdateServiceTest, AThreadThatCannotStartEndsTheCheckAsANetworkFailure) {
  ServiceConfig failing = service_config();
  failing.start_thread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  service = std::make_unique<UpdateService>(failing);
  service->request_manual_check(state);
  // The failure is handed over like any other outcome, so the check counts as running until `poll`
  // takes it.
  EXPECT_TRUE(service->checking);
  // Polled directly, without `finish_check`: the outcome signal comes from the checker thread, and
  // there is none here.
  service->poll();
  EXPECT_FALSE(service->checking);
  EXPECT_EQ(service->manual_result, (ManualCheckResult{Kind::Failed, kNetworkText}));
  EXPECT_TRUE(transport->seen().empty());
  // The stamp is saved before the thread is started, so even a check that never ran counts as the
  // last one.
  EXPECT_EQ(core::settings::load_settings(config.path()).last_update_check_at, kNoonStamp);
}

TEST_F(UpdateServiceTest, WithoutAReleaseServiceEveryCheckFailsUnsent) {
  ServiceConfig unconfigured = service_config();
  // Without an address the check still runs and hands over an outcome, which is why `finish_check`
  // works here, but nothing reaches the transport.
  unconfigured.release_service.base_address.clear();
  service = std::make_unique<UpdateService>(unconfigured);
  service->request_manual_check(state);
  finish_check();
  EXPECT_EQ(service->manual_result, (ManualCheckResult{Kind::Failed, kNetworkText}));
  EXPECT_TRUE(transport->seen().empty());
}

}  // namespace update_service_tests
}  // namespace app::updates::service
