/*
 * Chains blocks of G-code so that the XY travel between them gets short, then appends them to a
 * program. A text scan reduces each block to its first and last XY position and whether it starts
 * and ends at safe height. From then on the ordering works only on those end points, as lists of
 * indices. Two candidate orders, nearest-next and given, are improved separately and compared by
 * total travel, and only the winner is written out.
 */
#include "core/gcode/vcarve/region_order.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::vcarve {
namespace {

double distance(TravelPoint a, TravelPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Sums only the links from one exit to the next entry, beginning at `start`. Travel inside a block
// is the same in any order, so it is left out, and there is no link back after the last block.
double order_cost(const std::vector<std::size_t>& order, const std::vector<BlockEnds>& blocks, TravelPoint start) {
  double cost = 0.0;
  TravelPoint at = start;
  for (std::size_t k : order) {
    cost += distance(at, blocks[k].entry);
    at = blocks[k].exit;
  }
  return cost;
}

}  // namespace

TravelSummary scan_travel(std::string_view text, double safe_z) {
  TravelSummary summary;
  std::optional<double> x, y, z;
  bool seen_xy_line = false;
  // A thousandth of slack lets rounded output still count as safe: with a safe height of 5,
  // Z4.9995 passes and Z4.998 does not.
  const double safe = safe_z - 0.001;
  program_reader::for_each_line(text, [&](std::string_view line) {
    if (!program_reader::starts_with_g_word(line)) return;
    bool set_xy = false;
    program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
      const char letter = word.letter;
      if (letter != 'X' && letter != 'Y' && letter != 'Z') return;
      const auto value = word.read();
      if (!value) return;
      if (letter == 'X') {
        x = value;
        set_xy = true;
      } else if (letter == 'Y') {
        y = value;
        set_xy = true;
      } else {
        z = value;
      }
    });
    // Z must be safe on a line before the first one with X or Y. A Z that shares that first line
    // does not count, because `set_xy` is already true here.
    if (!seen_xy_line && !set_xy && z && *z >= safe) summary.starts_safe = true;
    if (set_xy) {
      seen_xy_line = true;
      // X and Y persist between lines, so after "G0 X1 Y2" a lone "G1 X3" gives the position (3,
      // 2). An X with no Y so far gives none.
      if (x && y) {
        const TravelPoint p{*x, *y};
        if (!summary.has_position) summary.entry = p;
        summary.exit = p;
        summary.has_position = true;
      }
    }
  });
  summary.ends_safe = z && *z >= safe;
  return summary;
}

void improve_travel_order(std::vector<std::size_t>& order, const std::vector<BlockEnds>& blocks, TravelPoint start) {
  const std::size_t n = order.size();
  if (n < 3) return;
  const auto exit_before = [&](const std::vector<std::size_t>& o, std::size_t place) {
    return place == 0 ? start : blocks[o[place - 1]].exit;
  };
  std::vector<std::size_t> rest;
  for (int pass = 0; pass < 8; ++pass) {
    bool improved = false;
    for (std::size_t len = 1; len <= std::min<std::size_t>(3, n - 1); ++len) {
      for (std::size_t i = 0; i + len <= n; ++i) {
        const TravelPoint p = exit_before(order, i);
        const TravelPoint run_entry = blocks[order[i]].entry;
        const TravelPoint run_exit = blocks[order[i + len - 1]].exit;
        // What taking the run out saves: the link into it plus the link out of it, minus the new
        // link that closes the gap. A run at the end has no link out.
        double saving = distance(p, run_entry);
        if (i + len < n) {
          const TravelPoint next = blocks[order[i + len]].entry;
          saving += distance(run_exit, next) - distance(p, next);
        }
        rest.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(i));
        rest.insert(rest.end(), order.begin() + static_cast<std::ptrdiff_t>(i + len), order.end());
        std::optional<std::size_t> best_place;
        double best = 0.0;
        for (std::size_t j = 0; j <= rest.size(); ++j) {
          // Place i in `rest` is where the run came from, so putting it back would change nothing.
          if (j == i) continue;
          const TravelPoint q = exit_before(rest, j);
          double cost = distance(q, run_entry);
          if (j < rest.size()) {
            const TravelPoint next = blocks[rest[j]].entry;
            cost += distance(run_exit, next) - distance(q, next);
          }
          if (!best_place || cost < best) {
            best = cost;
            best_place = j;
          }
        }
        // With a start at 0 and blocks at 1, -1.5 and 100, taking out the first saves 1 + 2.5 -
        // 1.5 = 2. Putting it back after -1.5 costs 2.5 + 99 - 101.5 = 0, so it moves and the
        // total falls from 105 to 103. The small margin stops rounding noise from passing as a
        // gain and shuffling equal orders.
        if (best_place && best < saving - 1e-9) {
          std::vector<std::size_t> moved;
          moved.reserve(n);
          moved.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(*best_place));
          moved.insert(moved.end(), order.begin() + static_cast<std::ptrdiff_t>(i),
                       order.begin() + static_cast<std::ptrdiff_t>(i + len));
          moved.insert(moved.end(), rest.begin() + static_cast<std::ptrdiff_t>(*best_place), rest.end());
          order = std::move(moved);
          improved = true;
        }
      }
    }
    if (!improved) break;
  }
}

void append_in_travel_order(std::string& program, const std::vector<std::string>& blocks,
                            std::string_view retract_line, float safe_z) {
  const double safe = static_cast<double>(safe_z);
  const TravelSummary so_far = scan_travel(program, safe);
  const TravelPoint start = so_far.has_position ? so_far.exit : TravelPoint{0.0, 0.0};

  std::vector<TravelSummary> summaries;
  summaries.reserve(blocks.size());
  // Runs parallel to `ends`: the orders below hold indices into `ends`, and this list leads from
  // there back to `blocks`.
  std::vector<std::size_t> positioned;  // block indices, in the given order
  std::vector<BlockEnds> ends;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    summaries.push_back(scan_travel(blocks[k], safe));
    if (summaries.back().has_position) {
      positioned.push_back(k);
      ends.push_back({summaries.back().entry, summaries.back().exit});
    } else {
      program += blocks[k];
    }
  }

  const std::size_t n = ends.size();
  std::vector<std::size_t> nearest;
  nearest.reserve(n);
  {
    std::vector<std::size_t> remaining(n);
    for (std::size_t k = 0; k < n; ++k) remaining[k] = k;
    TravelPoint at = start;
    while (!remaining.empty()) {
      std::size_t best = 0;
      double best_distance = distance(at, ends[remaining[0]].entry);
      for (std::size_t r = 1; r < remaining.size(); ++r) {
        const double d = distance(at, ends[remaining[r]].entry);
        // The strict comparison gives a tie to the block that comes earlier in the given order,
        // since erasing keeps `remaining` sorted.
        if (d < best_distance) {
          best_distance = d;
          best = r;
        }
      }
      nearest.push_back(remaining[best]);
      at = ends[remaining[best]].exit;
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  std::vector<std::size_t> given(n);
  for (std::size_t k = 0; k < n; ++k) given[k] = k;
  // Each pass tries every run at every other place, so its work grows with the square of the
  // count. Longer lists skip it.
  if (n < 501) {
    improve_travel_order(nearest, ends, start);
    improve_travel_order(given, ends, start);
  }
  const bool take_nearest = order_cost(nearest, ends, start) < order_cost(given, ends, start) - 1e-9;
  const std::vector<std::size_t>& chosen = take_nearest ? nearest : given;

  for (std::size_t k : chosen) {
    const std::size_t block = positioned[k];
    if (!summaries[block].starts_safe) {
      program += retract_line;
      program += '\n';
    }
    program += blocks[block];
    // The retract follows the block's text directly, so a block has to end with its own line feed.
    // When a low end meets a low start, two retract lines stand in a row.
    if (!summaries[block].ends_safe) {
      program += retract_line;
      program += '\n';
    }
  }
}

}  // namespace core::gcode::vcarve
