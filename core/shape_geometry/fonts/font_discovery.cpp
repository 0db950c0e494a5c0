// The list of installed font families: built once per run, on a background
// thread started when a project is shown, or on the thread that needs it
// first.

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/shape_geometry/fonts/face_loading.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_state.hpp"
#include "core/shape_geometry/fonts/fontconfig_source.hpp"

namespace core::fonts {

namespace {

// When fontconfig names no family, families are derived from the full names
// of at most this many installed faces.
constexpr std::size_t fallback_listing_limit = 200;

// Compares with six fixed ASCII characters, so no locale plays a part and the bytes of multi-byte
// UTF-8 letters do not count as spaces.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void finish_discovery(FontState& state) {
  {
    // wait_for_discovery tests the flag while holding this same mutex. Clearing it without the
    // lock could fall between that test and the start of the sleep, and the wake-up would be lost.
    std::lock_guard lock(state.discovery_done_mutex);
    state.discovery_in_progress = false;
  }
  state.discovery_done.notify_all();
}

// Body of the listing thread. The list is built before discovered_mutex is taken, so a thread that
// needs fonts meanwhile can build and store its own through installed_families.
void run_discovery(FontState& state, const std::function<void()>& hook) {
  try {
    if (hook) hook();
    auto families = std::make_shared<const FontFamilies>(FontManager::discover_system_font_metadata_sync());
    std::lock_guard lock(state.discovered_mutex);
    // Another thread may have stored a list during this one's work; the first list stays and this
    // one is dropped.
    if (!state.discovered_fonts) {
      state.discovered_fonts = std::move(families);
      state.fonts_discovered = true;
    }
  } catch (...) {
    // Out of memory: the list is built again by whoever needs it.
  }
  // Reached after success and after a caught exception alike, so the in-progress flag cannot stay
  // set and block later listings.
  finish_discovery(state);
}

}  // namespace

// Created on first use. Its destruction at exit joins a listing thread that still runs, because
// std::jthread joins in its destructor.
FontState& font_state() {
  static FontState state;
  return state;
}

// Holds the mutex during the whole listing, so a second caller waits and gets the same list
// instead of building another. The returned pointer keeps that list alive even after
// reset_font_state drops it.
std::shared_ptr<const FontFamilies> installed_families() {
  FontState& state = font_state();
  std::lock_guard lock(state.discovered_mutex);
  if (!state.discovered_fonts) {
    state.discovered_fonts = std::make_shared<const FontFamilies>(FontManager::discover_system_font_metadata_sync());
    state.fonts_discovered = true;
  }
  return state.discovered_fonts;
}

// Takes two words when the first has at most 6 bytes, otherwise one: "Bravo Round Pro Bold" gives
// "Bravo Round", while "Lindenhof Neue Light" gives "Lindenhof" (9 bytes). Text without any word
// gives nullopt.
std::optional<std::string> derived_family_name(std::string_view full_name) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < full_name.size() && words.size() < 2) {
    while (i < full_name.size() && is_space(full_name[i])) ++i;
    const std::size_t start = i;
    while (i < full_name.size() && !is_space(full_name[i])) ++i;
    // Trailing spaces leave start at the end of the text; the test keeps that empty piece out of
    // the words.
    if (i > start) words.push_back(full_name.substr(start, i - start));
  }
  if (words.empty()) return std::nullopt;
  if (words.size() >= 2 && words[0].size() <= 6) return std::string(words[0]) + " " + std::string(words[1]);
  return std::string(words[0]);
}

FontFamilies FontManager::discover_system_font_metadata_sync() {
  FontFamilies families = fontconfig::discover_fonts();
  if (!families.empty()) return families;
  auto faces = fontconfig::installed_faces();
  if (!faces.ok()) return families;
  std::size_t walked = 0;
  for (const fontconfig::InstalledFace& face : faces.value()) {
    // Counts faces that are skipped below too, so the limit bounds the number of files tried, not
    // the number of families found.
    if (walked++ >= fallback_listing_limit) break;
    if (!face_opens(face) || !face.full_name) continue;
    auto family = derived_family_name(*face.full_name);
    if (!family) continue;
    // Faces that derive the same family share one entry, and the last one walked supplies its
    // path.
    families.insert_or_assign(*family, FontMetadata{*family, face.file});
  }
  return families;
}

void FontManager::start_async_discovery() {
  FontState& state = font_state();
  // The exchange tests and claims the flag in one step, so of several simultaneous callers one
  // goes on and the rest return.
  if (state.discovery_in_progress.exchange(true)) return;
  std::lock_guard lock(state.thread_mutex);
  // An earlier listing has finished (it switched the flag off): collect it.
  if (state.discovery_thread.joinable()) state.discovery_thread.join();
  try {
    // The thread gets its own copy of the hook, so replacing the hook later does not touch a
    // listing under way.
    state.discovery_thread = std::jthread(run_discovery, std::ref(state), state.discovery_hook);
    ++state.threads_started;
  } catch (const std::system_error&) {
    // No thread: whoever needs the list builds it on its own thread.
    finish_discovery(state);
  }
}

bool FontManager::is_discovery_in_progress() { return font_state().discovery_in_progress.load(); }

bool FontManager::are_fonts_discovered() { return font_state().fonts_discovered.load(); }

void FontManager::fill_families() {
  // Copies the shared list once per manager; while the copy is empty, the next call asks again.
  if (families_.empty()) families_ = *installed_families();
}

std::vector<FontType> FontManager::all_fonts() {
  fill_families();
  std::vector<FontType> fonts{OpenSansRegular{}, OpenSansBold{}};
  fonts.reserve(2 + families_.size());
  for (const auto& [name, meta] : families_) fonts.push_back(SystemFont{name, meta.path, FontFaceStyle::Regular});
  // std::string compares as unsigned bytes.
  std::stable_sort(fonts.begin(), fonts.end(),
                   [](const FontType& a, const FontType& b) { return display_name(a) < display_name(b); });
  return fonts;
}

namespace detail {

// Joins the listing thread before clearing anything, since it could otherwise store its list after
// the reset. A hook that is still blocked holds up this call.
void reset_font_state() {
  FontState& state = font_state();
  {
    std::lock_guard lock(state.thread_mutex);
    if (state.discovery_thread.joinable()) state.discovery_thread.join();
    state.discovery_hook = nullptr;
  }
  state.discovery_in_progress = false;
  {
    std::lock_guard lock(state.discovered_mutex);
    state.discovered_fonts.reset();
    state.fonts_discovered = false;
  }
  {
    std::lock_guard lock(state.failed_mutex);
    state.failed_fonts.clear();
  }
  {
    std::lock_guard lock(state.loaded_mutex);
    state.loaded_fonts.clear();
  }
  {
    std::lock_guard lock(state.style_mutex);
    state.family_styles.clear();
  }
  fontconfig::detail::reload_configuration();
}

void set_discovery_hook(std::function<void()> hook) {
  FontState& state = font_state();
  std::lock_guard lock(state.thread_mutex);
  state.discovery_hook = std::move(hook);
}

// The count is not cleared by reset_font_state, so compare two readings rather than expect a fixed
// number.
std::uint64_t discovery_threads_started() {
  FontState& state = font_state();
  std::lock_guard lock(state.thread_mutex);
  return state.threads_started;
}

// Returns true at once when no listing runs, and false if one is still running when the time is
// up.
bool wait_for_discovery(double seconds) {
  FontState& state = font_state();
  std::unique_lock lock(state.discovery_done_mutex);
  return state.discovery_done.wait_for(lock, std::chrono::duration<double>(seconds),
                                       [&] { return !state.discovery_in_progress.load(); });
}

}  // namespace detail

}  // namespace core::fonts
