/*
 * Forwards a quick join to the drawing operations with the frame's store and toolpaths, then turns
 * the optional result into an outcome.
 */
#include "app/model/toolbar/program_toolbar_services.hpp"

#include <optional>

#include "app/model/drawing_ops/join_open_ends.hpp"

namespace app::toolbar {

QuickJoinOutcome ProgramToolbarServices::apply_quick_join(FrameState& frame, const IndexList& targets, JoinMode mode,
                                                          float tolerance) {
  const std::optional<drawing_ops::QuickJoinResult> result =
      drawing_ops::apply_quick_join(frame.store, frame.toolpaths, targets, static_cast<int>(mode), tolerance);
  // An empty result means a default outcome, without a joined value.
  if (!result) return {};
  return QuickJoinOutcome{true, result->joined};
}

}  // namespace app::toolbar
