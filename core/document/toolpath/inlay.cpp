/*
 * Checks an inlay's dimensions one after another and reports the first that fails, so a later
 * fault shows only once the earlier ones are mended.
 */
#include "core/document/toolpath/inlay.hpp"

namespace core::project_store {

std::optional<std::string> InlaySettings::problem() const {
  // Written so that a not-a-number value fails each test.
  if (!(pocket_depth > 0.0f)) return "The inlay's pocket depth must be above 0.";
  // With a depth of 3, a gap of 0 passes and a gap of 3 fails.
  if (!(glue_gap >= 0.0f && glue_gap < pocket_depth)) {
    return "The inlay's glue gap must be less than its pocket depth, or the plug would not reach into the pocket.";
  }
  if (!(proud > 0.0f)) return "The inlay's plug must stand above the surface, or its field would stop it seating.";
  if (!(boundary_margin > 0.0f)) return "The inlay's plug boundary margin must be above 0.";
  if (!(wall_clearance >= 0.0f)) return "The inlay's wall clearance cannot be below 0.";
  return std::nullopt;
}

}  // namespace core::project_store
