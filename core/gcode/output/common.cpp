/*
 * Completes a shape's G-code text before modal feed clean-up.
 */
#include "core/gcode/output/common.hpp"

#include "core/gcode/modal_feed.hpp"

namespace core::gcode::output::common {

std::string finalize_shape_commands(std::string body) {
  // The empty check must come first, since back() on an empty string is undefined.
  if (!body.empty() && body.back() != '\n') body += '\n';
  return modal_feed::strip_redundant_modal_feed_rates(body);
}

}  // namespace core::gcode::output::common
