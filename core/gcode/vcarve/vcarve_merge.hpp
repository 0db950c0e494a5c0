#pragma once
// Thinning of straight feed runs in a finished V-carve body. Runs of G1 moves
// are simplified in three dimensions, a dropped point lying within 0.005 mm
// of the kept span in plan and depth together,
// moves that go nowhere are dropped, and the lines that stay restate any axis
// word a dropped line set, so every kept line still ends where it did. A body
// holding anything but comments and G0 to G3 moves comes back byte for byte.

#include <string>
#include <string_view>

namespace core::gcode::vcarve {

// `unit` is one millimetre in the body's unit (1 for millimetres,
// 100 / 2539.9999618530273 for inches). Carriage returns before line feeds
// are dropped when the text is merged; a missing final line feed stays
// missing.
std::string merge_feed_moves(std::string_view text, double unit);

}  // namespace core::gcode::vcarve
