#pragma once
// Linking the passes of one V-carve region. The stages of a region write
// every cut with its own retract, rapid and plunge; the linker reads that
// text back into stages and passes, reorders the passes of each stage
// (passes whose cutting areas overlap keep their order, otherwise the
// nearest goes next) and travels from one pass to the next at depth where
// the way has already been cut at least that deep and stays clear of the
// walls. Text it cannot read comes back unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/chunked_list.hpp"

namespace core::gcode::vcarve {

class EdgeIndex;

namespace linking {

using core::geometry::PointF64;

struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// One cut, from its plunge to the next rapid move. Lines are slices of the
// text that was parsed and live only as long as it does.
struct Pass {
  std::vector<std::string_view> lines;  // after the plunge, without line ends
  std::vector<PointF64> points;         // start, then every move's end (arcs flattened)
  std::vector<double> depths;           // Z of each point
  std::optional<std::vector<PointF64>> ring;  // closed flat pass without arcs, no closing repeat
  Point3 start;
  Point3 end;
  double lowest_z = 0.0;
  double highest_z = 0.0;
  bool flat = false;
  bool has_arcs = false;
};

// Passes the linker may reorder among themselves; stages keep their order.
struct Stage {
  std::vector<std::string_view> comments;
  std::vector<Pass> passes;
};

struct ParsedRegion {
  std::vector<Stage> stages;
  double highest_rapid_z = 0.0;
};

// Reads a region's text; none when it cannot be linked (a line other than a
// comment or a G0–G3 move with X, Y, Z, F, I, J words, a rapid at or below
// the top of the carve, a cut that does not start with a plunge after a
// known rapid position, an arc without centre, no rapid height, no pass).
std::optional<ParsedRegion> parse_region_passes(std::string_view text, const VCarveEmitConfig& settings);

using Cell = std::pair<std::int64_t, std::int64_t>;
struct CellHash {
  std::size_t operator()(const Cell& c) const noexcept {
    return std::hash<std::int64_t>()(c.first) * 1000003u ^ std::hash<std::int64_t>()(c.second);
  }
};

// The grid cells a pass may touch: within `radius` of its path and a cell
// or two beyond, as runs of cells along each grid row.
struct Footprint {
  struct Run {
    std::int64_t row = 0;
    std::int64_t first = 0;  // columns first … last
    std::int64_t last = 0;
  };
  std::vector<Run> runs;  // by row, then column; runs of a row neither overlap nor touch
  Cell min_cell{0, 0};    // (column, row)
  Cell max_cell{0, 0};

  bool contains(const Cell& c) const;

  static Footprint make(const std::vector<PointF64>& points, double radius, double g);
  bool overlaps(const Footprint& other) const;
};

// The lowest Z cut so far in every grid cell; cells never cut count as Z 0.
struct CutDepth {
  double cell_size = 1.0;
  double allowance = 0.0;

  // Holds the cells from `first` to `last` (columns, rows) in one block, for
  // the area the cuts will mostly touch; other cells are kept apart. A window
  // of more than `kMostWindowCells` cells is not taken.
  static constexpr std::size_t kMostWindowCells = 4'000'000;
  void set_window(Cell first, Cell last);
  // Records a cut along a→b at Z z by a cutter of `radius`. Within the
  // window a cell is lowered only when it is read: a region's passes are
  // many and long, its links few and short, so most cells are never read.
  void mark(PointF64 a, PointF64 b, double z, double radius);
  // The way a→b has been cut to z (within 0.0001) except for at most
  // `allowance` of its length; the last `skip` before b is not tested.
  bool covers(PointF64 a, PointF64 b, double z, double skip);
  // The lowest Z cut in the cell, 0 when never cut.
  double depth(const Cell& c);

 private:
  // A straight piece of a cut.
  struct Piece {
    PointF64 a, b;
    double z = 0.0, radius = 0.0;
  };
  // A piece waiting within the window, with the columns i0 … i1 and rows
  // j0 … j1 of its box counted from the window's first cell.
  struct Waiting {
    Piece piece;
    std::int32_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  };
  static constexpr std::int64_t kBlock = 32;  // cells along a side of a block of the window

  void lower(const Cell& c, double z);
  // Lowers the cells of the piece's box from (c0, r0) to (c1, r1).
  void apply(const Piece& piece, std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1);

  std::vector<double> window_;  // +∞ where never cut
  Cell first_{0, 0};
  std::int64_t columns_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t block_columns_ = 0;
  std::unordered_map<Cell, double, CellHash> outside_;
  // The pieces that reach each block of the window, in order, and for each
  // window cell how many of its block's it has taken.
  core_types::ChunkedList<Waiting, 12> waiting_;
  std::vector<std::vector<std::uint32_t>> by_block_;
  std::vector<std::uint32_t> taken_;
};

// The walls of the region.
struct Walls {
  const EdgeIndex& edges;
  // The segment a→b keeps at least `clearance` from every wall.
  bool clear(PointF64 a, PointF64 b, double clearance) const;
};

}  // namespace linking

// The region's passes linked; a copy of the text when it cannot be read.
std::string link_region_passes(std::string_view text, const core::geometry::PolygonF64& region,
                               const VCarveEmitConfig& settings);
std::string link_region_passes_in(std::string_view text, const EdgeIndex& edges, const VCarveEmitConfig& settings);

}  // namespace core::gcode::vcarve
