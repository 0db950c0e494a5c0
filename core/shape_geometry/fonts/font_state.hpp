#pragma once
// The font state that outlives managers, one per process. Each map has its
// own mutex, held for one lookup or one insertion only, never while fonts are
// listed, read or parsed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/shape_geometry/fonts/font_face.hpp"
#include "core/shape_geometry/fonts/font_metadata.hpp"
#include "core/shapes/font_type.hpp"

namespace core::fonts {

struct FontState {
  // Font key ("Family" or "Family|Bold") → the message of its failed load.
  std::mutex failed_mutex;
  std::map<std::string, std::string> failed_fonts;

  // (family, face) → the loaded face, shared by every manager.
  std::mutex loaded_mutex;
  std::map<std::pair<std::string, FontFaceStyle>, SharedFacePtr> loaded_fonts;

  // Family → its style support.
  std::mutex style_mutex;
  std::map<std::string, StyleSupport> family_styles;

  // The installed families, set once per run. The mutex is held while the
  // list is built synchronously, so other threads that need it wait.
  std::mutex discovered_mutex;
  std::shared_ptr<const FontFamilies> discovered_fonts;
  std::atomic<bool> fonts_discovered{false};

  // The background listing.
  std::atomic<bool> discovery_in_progress{false};
  std::mutex discovery_done_mutex;
  std::condition_variable discovery_done;
  std::function<void()> discovery_hook;  // guarded by thread_mutex
  std::uint64_t threads_started = 0;     // guarded by thread_mutex
  std::mutex thread_mutex;
  // Declared last, so it is joined first when the process exits, while the
  // members it uses still exist.
  std::jthread discovery_thread;
};

FontState& font_state();

// The installed families, building them on this thread when the listing has
// not finished yet.
std::shared_ptr<const FontFamilies> installed_families();

}  // namespace core::fonts
