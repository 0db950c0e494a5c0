#pragma once
// Travel order of independent blocks of V-carve body text (one block per
// carved region): blocks are ordered nearest-next from where the program
// stands, that order and the given one are polished by moving short runs of
// blocks, the cheaper wins, and retracts go around blocks that do not already
// start and end at the safe height.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::vcarve {

struct TravelPoint {
  double x = 0.0;
  double y = 0.0;
};

// Where a text starts and ends its travel.
struct TravelSummary {
  bool has_position = false;  // at least one complete XY position
  TravelPoint entry;          // the first complete XY position
  TravelPoint exit;           // the last one
  bool starts_safe = false;   // Z stood at safe height before the first XY move
  bool ends_safe = false;     // the last Z set is at safe height
};

TravelSummary scan_travel(std::string_view text, double safe_z);

struct BlockEnds {
  TravelPoint entry;
  TravelPoint exit;
};

// Moves runs of one to three blocks to cheaper places in `order` (indices
// into `blocks`), at most eight passes; orders of fewer than three stay.
void improve_travel_order(std::vector<std::size_t>& order, const std::vector<BlockEnds>& blocks, TravelPoint start);

// Appends the blocks to `program` in a short travel order. `retract_line` is
// "G0 Z{safe}" with the program's decimals, without a line feed. Blocks
// without any XY position (comments only) come first, in the given order.
void append_in_travel_order(std::string& program, const std::vector<std::string>& blocks,
                            std::string_view retract_line, float safe_z);

}  // namespace core::gcode::vcarve
