#pragma once
// Writers that several shape writers share.

#include <string>

namespace core::gcode::output::common {

// The finished body of one shape: a line feed appended when the body is not
// empty and does not end with one, then feed words that repeat the feed in
// force removed.
std::string finalize_shape_commands(std::string body);

}  // namespace core::gcode::output::common
