#pragma once
// Simulated stock for V-carve clean-up. A height grid over the cut area is
// lowered by the cutter along every move of a body; feed moves that would cut
// only air are replaced by a retract, a rapid and a plunge when that saves
// time, and runs of rapids are collapsed. The cutter comes from the body's
// tool comment lines (core/gcode/text/tool_comments.hpp), "(SIM_VBIT_ANGLE=…)" and
// "(SIM_TOOL_DIAMETER=…)". Lengths are in project units; `mm` is one
// millimetre in those units. Z is negative below the work surface.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_types/chunked_list.hpp"

namespace core::gcode::vcarve {

struct SimTool {
  enum class Kind { Flat, VBit };
  Kind kind = Kind::Flat;
  double radius = 1.0;      // Flat
  double tan_half = 0.0;    // VBit: tangent of the half angle
  double tip_radius = 0.0;  // VBit: 0 for a tapered ball nose
  double max_radius = 0.0;  // VBit

  // The tool's cutting radius over a move whose lower end lies at `z`.
  double reach(double z) const;
};

// The cutter of a tool comment line; none for any other line.
std::optional<SimTool> parse_tool(std::string_view line);

struct SimMotion {
  enum class Kind { Rapid, Feed, Clockwise, CounterClockwise };
  Kind kind = Kind::Rapid;
  std::optional<double> x, y, z, f, i, j;
};

// A G0 to G3 line (also G00 to G03) of upper-case X, Y, Z, F, I and J words;
// none for anything else.
std::optional<SimMotion> parse_motion(std::string_view line);

// The motions of a program's lines, kept small, since a long body has
// many: each line's kind and which of its words it has, and the values of
// those words one after another in a single list.
class MotionList {
 public:
  MotionList() = default;
  // Reads every line with `parse_motion`.
  explicit MotionList(const std::vector<std::string_view>& lines);
  std::size_t size() const { return lines_.size(); }
  // The motion of line `n`, none for a line that is not one.
  std::optional<SimMotion> operator[](std::size_t n) const;

 private:
  // Per line: which of X, Y, Z, F, I and J it has in bits 0 to 5, its kind
  // in bits 6 and 7, bit 8 set for a motion, and from bit 9 up where its
  // values start. Zero for a line that is no motion.
  std::vector<std::uint64_t> lines_;
  std::vector<double> values_;
};

struct SimPoint {
  double x = 0.0, y = 0.0, z = 0.0;
};

struct CutBounds {
  double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
};

class Stock {
 public:
  // A grid over `bounds` with spacing max(0.15 mm, √(area / 16,000,000)),
  // so it never holds much more than sixteen million points.
  static Stock over(const CutBounds& bounds, double mm);

  // Lowers the grid by the tool swept along the straight move; the largest
  // depth of material removed, 0 when nothing was cut.
  double cut(const SimPoint& from, const SimPoint& to, const SimTool& tool);
  // The same cut, made only when a tile that it reaches is next read or cut.
  // Tiles are cut independently, each in the order of its moves, so the
  // heights read are those that `cut` would have left; a pass that asks for
  // heights in a few places saves the cutting of all the others.
  void cut_later(const SimPoint& from, const SimPoint& to, const SimTool& tool);
  // A straight move of `cut_each`; the tool must outlive the call.
  struct Move {
    SimPoint from, to;
    const SimTool* tool = nullptr;
    // How far from the path the move lowers the stock; beyond it the stock
    // is left as it was, higher than the cutter would leave it.
    double narrow = std::numeric_limits<double>::infinity();
    // Set by a caller that already knows the move to cut more than
    // `enough`, or has no use for its depth: its depth is given as
    // infinity, and it is cut only into the tiles that a later move reads
    // (see `note_read`), so that the heights every move that is measured
    // meets are those it would have met.
    bool settled = false;
  };
  // Makes the moves in order, as `cut` made one after another would, and
  // gives each one's largest depth of material removed. Tiles take their
  // moves independently, in order, so a large batch is shared out tile by
  // tile among worker threads; the heights left are the same. A move that
  // carries on from the one before it at the same height, with the same
  // tool, passes over the points behind their shared end, which the earlier
  // move has already cut at least as deep: its depth may leave out there
  // no more than the float rounding of the stored heights.
  //
  // A move whose `narrow` is less than its cutter's reach cuts only that
  // near band. Its depth is that band's when that is more than `enough`;
  // otherwise it is no less than what the whole cutter would remove from
  // the stock as the batch found it, which is never below what it removes
  // at its turn, except that once that passes `enough` it may be any depth
  // past `enough` that the whole cutter removes there. So a narrowed move
  // whose depth is at most `enough` cuts no more than `enough` anywhere,
  // and the stock never falls below what the whole cutters would leave.
  //
  // `first_move` counts the moves of all earlier calls, for settled moves.
  std::vector<double> cut_each(const std::vector<Move>& moves, double enough = 0.0, std::size_t first_move = 0);
  // Notes that the move numbered `index` (counted over all the moves given
  // to `cut_each`, in order) reads the stock wherever its whole cutter
  // reaches, so that the settled moves before it are cut there.
  void note_read(const Move& move, std::size_t index);
  // The highest Z at which the tool lowered at (x, y) first touches stock;
  // minus infinity when no grid point lies within its reach.
  double first_contact(const SimTool& tool, double x, double y);
  // The larger of `floor` and the contact height: points that cannot rise
  // above `floor` are passed over, so a search that keeps its best so far
  // over several positions skips most of the grid.
  double first_contact(const SimTool& tool, double x, double y, double floor);

  double spacing() const { return spacing_; }
  // Grid point (i, j) lies at (origin_x + spacing × i, origin_y + spacing × j).
  double origin_x() const { return origin_x_; }
  double origin_y() const { return origin_y_; }
  std::size_t columns() const { return nx_; }
  std::size_t rows() const { return ny_; }
  // Reading heights makes the waiting cuts of the tiles read.
  float height(std::size_t i, std::size_t j);

 private:
  static constexpr std::size_t kTile = 16;
  static constexpr std::size_t kTilePoints = kTile * kTile;
  // Fewer tile visits than this in one `cut_each` stay on the calling thread.
  static constexpr std::size_t kEntriesOnWorkers = std::size_t{1} << 14;

  // Zeroed room for a number of tiles, taken from the system so that pages
  // no tile has used cost nothing.
  class TilePool {
   public:
    TilePool() = default;
    explicit TilePool(std::size_t tiles);
    TilePool(const TilePool& other);
    TilePool(TilePool&& other) noexcept;
    TilePool& operator=(TilePool other) noexcept;
    ~TilePool();

    const float* tile(std::size_t slot) const { return data_ + slot * kTilePoints; }
    float* tile(std::size_t slot) { return data_ + slot * kTilePoints; }
    // The slot of a new tile, all zero.
    std::size_t add() { return used_++; }

   private:
    void* block_ = nullptr;  // as the system gave it
    std::size_t mapped_ = 0;
    float* data_ = nullptr;
    std::size_t capacity_ = 0;  // tiles
    std::size_t used_ = 0;
  };

  const float* tile_heights(std::size_t tile) const { return pool_.tile(tile_slot_[tile]); }
  float* own_tile(std::size_t tile);
  void refresh_tile(std::size_t tx, std::size_t ty);

  struct Sweep;
  bool reaches_tile(const Sweep& sweep, std::size_t tx, std::size_t ty) const;
  // The most the whole cutter of a narrowed move could remove from the
  // stock as its batch found it (`before`: the saved heights of the tiles
  // the batch cut, by tile, or none for a tile it did not; `before_top`
  // their tops), or, once that is found to pass `enough`, some depth past
  // `enough` that it removes.
  double bound_before(const Move& move, double enough, const std::vector<std::uint32_t>& before_of_tile,
                      const float* before, const std::vector<float>& before_top) const;
  double cut_tile(const Sweep& sweep, std::size_t tx, std::size_t ty);
  // Makes the cuts still waiting on the tile.
  void catch_up(std::size_t tile);

  struct LaterMove {
    SimPoint from, to;
    std::uint32_t tool;  // in later_tools_
  };
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Moves waiting, and per tile a list of them in order through `waiting_`
  // (move, next entry); kept small, since a large body has many.
  core_types::ChunkedList<LaterMove, 14> later_;
  std::vector<SimTool> later_tools_;
  core_types::ChunkedList<std::pair<std::uint32_t, std::uint32_t>, 14> waiting_;
  std::vector<std::uint32_t> first_waiting_, last_waiting_;

  // Room that `cut_each` fills anew on every call, kept between calls so
  // that a body cut batch by batch touches fresh pages only once. A copy of
  // the stock starts without it.
  struct BatchRoom;
  struct BatchRoomDeleter {
    void operator()(BatchRoom* room) const;
  };
  struct BatchRoomSlot {
    BatchRoomSlot() = default;
    BatchRoomSlot(const BatchRoomSlot&) {}
    BatchRoomSlot(BatchRoomSlot&&) noexcept = default;
    BatchRoomSlot& operator=(const BatchRoomSlot&) { return *this; }
    BatchRoomSlot& operator=(BatchRoomSlot&&) noexcept = default;
    ~BatchRoomSlot() = default;
    std::unique_ptr<BatchRoom, BatchRoomDeleter> room;
  };
  BatchRoomSlot batch_room_;

  // Heights tile by tile, each tile's 16 × 16 points row by row. A tile
  // that was never cut has slot 0, which holds the stock top for all and is
  // never written.
  TilePool pool_;
  std::vector<std::size_t> tile_slot_;
  std::vector<float> tile_max_;
  // Per tile, one more than the number of the last move noted to read it;
  // 0 for none.
  std::vector<std::size_t> read_until_;
  double origin_x_ = 0.0, origin_y_ = 0.0, spacing_ = 1.0;
  std::size_t nx_ = 0, ny_ = 0, tiles_x_ = 0, tiles_y_ = 0;
};

// An arc cut in straight steps of at most five degrees.
double cut_arc(Stock& stock, const SimPoint& from, const SimPoint& to, const SimMotion& motion, bool clockwise,
               const SimTool& tool);

struct SimState {
  SimTool tool;  // Flat, radius 1, until a tool line
  SimPoint position;
};

// Replays a whole program into the stock; the largest depth removed by moves
// made with a V-bit.
double cut_program(Stock& stock, SimState& state, std::string_view program);

// The XY box that the program's cutting moves can touch; none when no feed
// or arc move goes below Z 0.
std::optional<CutBounds> cut_bounds(const std::vector<std::string_view>& lines);
// The same for lines already read with `parse_motions`.
std::optional<CutBounds> cut_bounds(const std::vector<std::string_view>& lines, const MotionList& motions);

// The motion of every line, none for a line that is not one.
MotionList parse_motions(const std::vector<std::string_view>& lines);
// Whether every line beginning with "G" is a motion that reads.
bool every_g_line_moves(const std::vector<std::string_view>& lines, const MotionList& motions);

struct CleanupParams {
  unsigned decimals = 3;
  double mm = 1.0;
  float safe_z = 5.0f;
  float plunge_rate = 100.0f;  // project units per minute
};

// Removes air-only stretches of feed moves that save more than
// `tolerance_minutes`, cutting `prior` (an earlier tool's program) into the
// stock first; then collapses runs of rapids. A program with an unreadable
// G line, or without any cut below the surface, comes back unchanged. So
// does one whose cuts reach more than 100 m from the origin or whose feed
// moves are longer in all than core_types::work_limits::kMaxSimulatedPieces
// millimetres, with a refusal line ("(Skipped: ...)") after it: the check
// takes time by the millimetre of move, and is refused before it starts.
std::string drop_air_cuts_from(double tolerance_minutes, std::optional<std::string_view> prior,
                               std::string_view program, const CleanupParams& params);

// Estimated running time in minutes of header and body, optionally cleaned
// first; `feed` is the feed before the first F word.
double program_minutes(std::string_view header, std::string_view body, const CleanupParams& params, bool clean,
                       double feed);

// The clean-up of an inlay plug program: air cuts dropped (no prior program,
// a saving of three seconds asked) and feed moves merged, under the
// precision of `unit_text` ("in" for inches).
std::string clean_plug_program(std::string_view body, std::string_view unit_text, unsigned decimals, float safe_z,
                               float plunge_rate);

// Fixed-point text of `value` with `decimals` decimals (at most 17) in the
// length form of every program number (gcode::append_length64): a value that
// rounds to zero has no sign, and a NaN or an infinity throws
// gcode::NonFiniteNumber.
void append_fixed(std::string& out, double value, unsigned decimals);

// Lines at line feeds, a carriage return before a line feed dropped.
std::vector<std::string_view> split_body_lines(std::string_view text);

}  // namespace core::gcode::vcarve
