#pragma once
// Progress of V-carve generation. One process-wide hook holds an optional
// callable; the V-carve generator reports a stage text and a fraction through
// it from whichever thread generates. `with_vcarve_progress` installs a
// callable for the length of one generation (or a batch) and removes it.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_types/result.hpp"
#include "core_types/shared_text.hpp"

namespace core::project_store {
struct Toolpath;
}

namespace core::gcode::vcarve {

// Receives a stage text (valid during the call) and a fraction in 0 to 1.
// Called from any thread, with the hook's mutex held: it must not report
// progress itself.
using ProgressSink = std::function<void(std::string_view text, float fraction)>;

struct VCarveProgressHook {
  std::mutex mutex;
  std::optional<ProgressSink> sink;
};

// The process-wide hook, made on first use.
VCarveProgressHook& vcarve_progress_hook();

// Hands the text and the fraction, clamped to 0 to 1 (NaN passes as it is),
// to the installed callable; does nothing when none is installed.
void report_vcarve_progress(std::string_view text, float fraction);

using SharedText = core_types::SharedText;
// The generation service's cached body of one toolpath.
using ToolpathBodySource = std::function<SharedText(const core::project_store::Toolpath&)>;

// Installs `sink` (replacing any callable installed), asks `body_of` for the
// toolpath's body unless its shape selection is empty (then the text is
// empty), and leaves the hook empty again.
core_types::Result<SharedText> with_vcarve_progress(ProgressSink sink, const core::project_store::Toolpath& toolpath,
                                                    const ToolpathBodySource& body_of);

// The batch form: the bodies of all toolpaths, in list order, generated on
// at most as many worker threads as the machine has hardware threads (each
// V-carve may hold a large stock grid). A worker that fails fails the batch.
core_types::Result<std::vector<SharedText>> with_vcarve_progress(
    ProgressSink sink, const std::vector<core::project_store::Toolpath>& toolpaths, const ToolpathBodySource& body_of);

// As above on at most `max_workers` threads (at least one).
core_types::Result<std::vector<SharedText>> with_vcarve_progress_on_workers(
    ProgressSink sink, const std::vector<core::project_store::Toolpath>& toolpaths, const ToolpathBodySource& body_of,
    std::size_t max_workers);

}  // namespace core::gcode::vcarve
