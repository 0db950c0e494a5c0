/*
 * Exercises the font list against small sets of installed fonts: how family names are found or
 * derived, and how the background listing behaves beside other threads and at process exit. The
 * threading tests install a hook that parks the listing thread before it lists anything, which
 * makes the in-between states observable without relying on timing. They then check the flags,
 * release the thread and wait for it to end. That last wait matters because the hook refers to
 * objects on the test's own stack.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace core::fonts {
namespace font_discovery_tests {

using test::dejavu;

// Generous bound for waiting on the discovery thread; passing tests never
// come near it.
constexpr double wait_seconds = 60;

// Holds the discovery thread before it lists fonts until released.
class Gate {
 public:
  // Runs on the listing thread: reports its arrival, then sleeps until open() is called or the
  // bound expires. Waiting releases the mutex, which lets the test thread call the other methods.
  void wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::duration<double>(wait_seconds), [&] { return open_; });
  }
  // Returns true at once if the thread arrived earlier, because entered_ stays set; false means it
  // did not arrive in time.
  bool wait_entered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(wait_seconds), [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    // One condition variable serves both directions, so all waiters are woken and each tests its
    // own flag.
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

class FontDiscoveryTest : public test::FontFixture {};

TEST(DerivedFamilyName, FirstWordOrFirstTwo) {
  struct Case {
    const char* full_name;
    std::optional<std::string> family;
  };
  const Case cases[] = {
      {"Bravo Round Pro Bold", "Bravo Round"},
      {"Aria Sans Pro", "Aria Sans"},
      {"Lindenhof Neue Light", "Lindenhof"},
      {"Lindenhof Neue", "Lindenhof"},
      {"Abcdef Ghi", "Abcdef Ghi"},    // 6 bytes
      {"Abcdefg Hij", "Abcdefg"},      // 7 bytes
      {"\xC3\x89t\xC3\xA9 Sans", "\xC3\x89t\xC3\xA9 Sans"},  // 5 bytes, 3 letters
      {"\xC3\x89toile Sans", "\xC3\x89toile"},                 // 7 bytes, 6 letters
      {"  Bravo \t Round  Pro", "Bravo Round"},
      {"Bravo", "Bravo"},
      {" \t ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Adds the full name to a failure message, which would otherwise not tell which row failed.
    SCOPED_TRACE(c.full_name);
    EXPECT_EQ(derived_family_name(c.full_name), c.family);
  }
}

// The regular and bold files belong to one family, so three files give two entries. The paths are
// empty because these families come from fontconfig's list and not from the full-name fallback.
TEST_F(FontDiscoveryTest, ListsInstalledFamiliesWithoutPaths) {
  use_fonts({{dejavu("DejaVuSans.ttf"), "DejaVuSans.ttf", ""},
             {dejavu("DejaVuSans-Bold.ttf"), "DejaVuSans-Bold.ttf", ""},
             {dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""}});
  EXPECT_EQ(FontManager::discover_system_font_metadata_sync(),
            (FontFamilies{{"DejaVu Sans", {"DejaVu Sans", std::nullopt}},
                          {"DejaVu Serif", {"DejaVu Serif", std::nullopt}}}));
}

// The first rule removes the family names from all three fonts, which forces the fallback. The
// third font loses its full name as well and must be skipped, leaving two families.
TEST_F(FontDiscoveryTest, FamiliesComeFromFullNamesWhenNoneAreListed) {
  // Fontconfig lists these fonts without family names.
  use_fonts({{dejavu("DejaVuSans.ttf"), "bravo.ttf", ""}, {dejavu("DejaVuSerif.ttf"), "linden.ttf", ""},
             {dejavu("DejaVuSansMono.ttf"), "nameless.ttf", ""}},
            R"(
  <match target="scan"><edit name="family" mode="delete_all"/></match>
  <match target="scan">
    <test name="file"><string>@FONTS@/bravo.ttf</string></test>
    <edit name="fullname" mode="assign_replace"><string>Bravo Round Pro Bold</string></edit>
  </match>
  <match target="scan">
    <test name="file"><string>@FONTS@/linden.ttf</string></test>
    <edit name="fullname" mode="assign_replace"><string>Lindenhof Neue Light</string></edit>
  </match>
  <match target="scan">
    <test name="file"><string>@FONTS@/nameless.ttf</string></test>
    <edit name="fullname" mode="delete_all"/>
  </match>)");
  const auto bravo = current_font_dir() / "bravo.ttf";
  EXPECT_EQ(FontManager::discover_system_font_metadata_sync(),
            (FontFamilies{{"Bravo Round", {"Bravo Round", bravo}},
                          {"Lindenhof", {"Lindenhof", current_font_dir() / "linden.ttf"}}}));
  // Such a family is offered with its path, and resolves to its own face.
  FontManager fonts;
  const auto all = fonts.all_fonts();
  const FontType offered = SystemFont{"Bravo Round", bravo, FontFaceStyle::Regular};
  // Two bundled fonts plus the two derived families.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], FontType(SystemFont{"Bravo Round", bravo, FontFaceStyle::Regular}));
  ::testing::internal::CaptureStderr();
  // Resolving drops the path, and must do so without printing a message.
  EXPECT_EQ(fonts.resolve_text_font(offered), FontType(SystemFont{"Bravo Round", std::nullopt, FontFaceStyle::Regular}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The PostScript name is read from the font file, which the fontconfig rules do not change, so
  // it proves that bravo.ttf was the file opened.
  EXPECT_EQ(fonts.face_for(offered)->face->postscript_name(), "DejaVuSans");
}

TEST_F(FontDiscoveryTest, OneBackgroundListingAtATime) {
  use_fonts({{dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""}});
  Gate gate;
  detail::set_discovery_hook([&] { gate.wait(); });
  // The counter runs on across tests, so the check below is relative to this reading.
  const auto started = detail::discovery_threads_started();
  EXPECT_FALSE(FontManager::are_fonts_discovered());
  EXPECT_FALSE(FontManager::is_discovery_in_progress());

  FontManager::start_async_discovery();
  // From here the thread is known to be held before its listing, so the checks that follow cannot
  // race with it.
  ASSERT_TRUE(gate.wait_entered());
  EXPECT_TRUE(FontManager::is_discovery_in_progress());
  FontManager::start_async_discovery();
  EXPECT_EQ(detail::discovery_threads_started(), started + 1);
  EXPECT_FALSE(FontManager::are_fonts_discovered());

  gate.open();
  // The list is stored before the in-progress flag is cleared, so once this returns both flags
  // have their final values.
  ASSERT_TRUE(detail::wait_for_discovery(wait_seconds));
  EXPECT_FALSE(FontManager::is_discovery_in_progress());
  EXPECT_TRUE(FontManager::are_fonts_discovered());
  FontManager fonts;
  EXPECT_EQ(fonts.all_fonts().size(), 3u);
}

// The second thread must get its list while the first is held at the gate, which works only if the
// waiting thread does not hold the lock on the list.
TEST_F(FontDiscoveryTest, ANeedyThreadListsFontsItselfWhileTheBackgroundListingWaits) {
  use_fonts({{dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""}});
  Gate gate;
  detail::set_discovery_hook([&] { gate.wait(); });
  FontManager::start_async_discovery();
  ASSERT_TRUE(gate.wait_entered());
  auto listed = std::async(std::launch::async, [] {
    FontManager fonts;
    return fonts.all_fonts().size();
  });
  // The outcome is kept and asserted after the gate opens, so a failure here does not leave the
  // listing thread parked.
  const bool ready = listed.wait_for(std::chrono::duration<double>(wait_seconds)) == std::future_status::ready;
  EXPECT_TRUE(FontManager::are_fonts_discovered());
  EXPECT_TRUE(FontManager::is_discovery_in_progress());
  gate.open();
  ASSERT_TRUE(ready);
  // Two bundled fonts plus DejaVu Serif.
  EXPECT_EQ(listed.get(), 3u);
  ASSERT_TRUE(detail::wait_for_discovery(wait_seconds));
}

// The listing thread still runs when the program exits; exit waits for it.
std::mutex exit_mutex;
std::condition_variable exit_changed;
bool exiting = false;

// Registered after the listing was started, hence after the font state was constructed. Exit
// handlers and static destructors run in reverse order, so this releases the hook before the
// state's destructor joins the thread; the other order would leave the join waiting for the hook's
// timeout.
void note_exit() {
  std::lock_guard lock(exit_mutex);
  exiting = true;
  exit_changed.notify_all();
}

// The statement runs in a child process, whose exit code and stderr the parent then checks.
TEST_F(FontDiscoveryTest, ExitWaitsForTheListingThread) {
  use_fonts({{dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""}});
  // The listing goes on after exit began, and ends before the process does.
  EXPECT_EXIT(
      {
        detail::set_discovery_hook([] {
          std::unique_lock lock(exit_mutex);
          exit_changed.wait_for(lock, std::chrono::duration<double>(wait_seconds), [] { return exiting; });
          // Work that takes far longer than the rest of the exit, which a
          // thread left to itself would not get to finish.
          FontManager fonts;
          // 1 << 20 is 1,048,576 letters.
          const std::string text(1 << 20, 'A');
          fonts.measure_text(text, OpenSansRegular{}, 10, 0, 1);
          // Written after the measuring, so the parent finds this text only if the exit waited for
          // the thread.
          std::fputs("listing finished\n", stderr);
        });
        FontManager::start_async_discovery();
        std::atexit(note_exit);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "listing finished");
}

}  // namespace font_discovery_tests
}  // namespace core::fonts
