// The numbers the toolpath summary shows, as read back from what a save
// writes, and the last of them the dialog keeps from frame to frame.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app::toolpaths_tab {

// What a combined save writes of one listed toolpath, read back from it:
// the depth of its lowest cut below the stock's top, the feed, plunge feed
// and spindle speed of its main cutter, and the number of a V-carve's
// clearance end mill. The main cutter is that end mill when the program
// loads no other for the toolpath (a clearance pass alone). `left_out`
// names a clearance end mill the program leaves out because it clears
// nothing. None where the program does not say.
struct WrittenRow {
  std::optional<float> finish_depth;
  std::optional<float> feed;
  std::optional<float> plunge;
  std::optional<float> spindle_speed;
  std::optional<std::uint32_t> leftover_number;
  bool main_clears = false;
  std::optional<std::string> left_out;
};

// One tool number per listed toolpath (its main cutter's: a V-carve's
// V-bit), and whether more than one spindle tool is used. Read from a
// save, also one written row per listed toolpath and the number of every
// cutter in the order the program loads them.
struct SummaryNumbers {
  std::vector<std::uint32_t> tool_numbers;
  bool multiple_tools = false;
  std::vector<WrittenRow> written;
  std::vector<std::uint32_t> cutter_numbers;
};

// The numbers the dialog showed last, with what they were made from.
struct RememberedSummaryNumbers {
  std::uint64_t stamp = 0;
  std::vector<std::string> names;
  SummaryNumbers numbers;
};

}  // namespace app::toolpaths_tab
