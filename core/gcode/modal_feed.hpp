#pragma once
// Dropping words that repeat what the controller already holds: feed words
// equal to the feed in force, and rapids to a Z height the tool is already
// at. Line-based passes that keep every other character of the text; lines
// come out joined by single line feeds (carriage returns at line ends are
// dropped), with a final line feed exactly when the input had one.

#include <string>
#include <string_view>

namespace core::gcode::modal_feed {

// The line without a leading block number ("N20 G1 X5" gives "G1 X5"): an
// N or n followed by at least one digit, then white space, is removed.
std::string_view without_line_number(std::string_view line);

// Removes the F word of a motion line (G0 to G3, also written G00 to G03)
// when it equals, as a 32-bit float, the feed of the last motion line that
// carried one. Comment lines and other lines are left alone and do not
// change the feed in force.
std::string strip_redundant_modal_feed_rates(std::string_view text);

// For posted programs: also drops a "G0 Z{}" line when the last line before
// it other than empty and comment lines was a "G0 Z{}" to within 0.0001 of
// the same height; then strips redundant feeds.
std::string compact_posted_motion(std::string_view text);

}  // namespace core::gcode::modal_feed
