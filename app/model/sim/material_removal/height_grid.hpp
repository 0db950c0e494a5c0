#pragma once
// The stock as the material-removal view sees it: a regular grid of cell
// heights over the material rectangle, plus five per-cell wall fields that
// let the renderer draw cut walls on the tool's outline. Lists are shared
// with the snapshots handed to the renderer and copied before a write while
// someone else still holds them, so a snapshot never changes.
//
// All sizing arithmetic is single precision on purpose: the grid's size must
// come out the same on every machine.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"
#include "core_types/units.hpp"

namespace app::sim::material_removal {

inline constexpr std::uint64_t kNeverSerial = std::numeric_limits<std::uint64_t>::max();
inline constexpr float kNoFloor = 1e9f;
inline constexpr std::uint64_t kCoarseBlock = 8;

// A list shared with snapshots; `write` takes a private copy first when the
// list is still shared.
template <class T>
class SharedList {
 public:
  SharedList() : list_(std::make_shared<std::vector<T>>()) {}
  explicit SharedList(std::vector<T> values) : list_(std::make_shared<std::vector<T>>(std::move(values))) {}

  const std::vector<T>& read() const { return *list_; }
  std::vector<T>& write() {
    if (list_.use_count() > 1) list_ = std::make_shared<std::vector<T>>(*list_);
    return *list_;
  }
  std::size_t size() const { return list_->size(); }
  // The shared, read-only handle a snapshot keeps.
  std::shared_ptr<const std::vector<T>> share() const { return list_; }

 private:
  std::shared_ptr<std::vector<T>> list_;
};

// A half-open cell rectangle; empty when col0 >= col1 or row0 >= row1.
struct DirtyRect {
  std::uint64_t col0 = 0;
  std::uint64_t row0 = 0;
  std::uint64_t col1 = 0;
  std::uint64_t row1 = 0;

  bool empty() const { return col0 >= col1 || row0 >= row1; }
  // The other one when either is empty, else the covering rectangle.
  DirtyRect united(const DirtyRect& other) const;
  bool operator==(const DirtyRect&) const = default;
};

struct MaterialKey {
  float width = 0.0f;
  float height = 0.0f;
  float thickness = 0.0f;
  core_types::units::ReferencePoint reference = core_types::units::ReferencePoint::TopLeft;
  bool operator==(const MaterialKey&) const = default;
};

// The slices of the six lists for one band of whole rows.
struct Fields {
  float* heights = nullptr;
  float* edge = nullptr;
  float* step_edge = nullptr;
  float* step_z = nullptr;
  float* ball_edge = nullptr;
  float* ball_z = nullptr;
  std::uint64_t rows = 0;
};

// The whole state of the material-removal pane that this module keeps.
struct MaterialRemovalSimulator {
  MaterialRemovalSimulator();

  // Grid.
  std::optional<MaterialKey> material_key;
  float cell = 1.0f;
  float unit_scale = 1.0f;
  float origin[2] = {0.0f, 0.0f};
  float extent[2] = {1.0f, 1.0f};
  float thickness = 1.0f;
  std::uint64_t cols = 0;
  std::uint64_t rows = 0;
  bool allocated = false;
  SharedList<float> heights;
  SharedList<float> edge;
  SharedList<float> step_edge;
  SharedList<float> step_z;
  SharedList<float> ball_edge;
  SharedList<float> ball_z;
  std::uint64_t height_serial = 0;
  DirtyRect dirty;
  SharedList<float> coarse;
  std::uint64_t coarse_cols = 0;
  std::uint64_t coarse_rows = 0;
  std::uint64_t coarse_serial = kNeverSerial;
  std::uint64_t uploaded_serial = kNeverSerial;

  // Playhead following.
  SegmentList segments = make_segment_list();
  std::uint64_t target_index = 0;
  float target_fraction = 0.0f;
  std::uint64_t stamped_index = 0;
  float stamped_fraction = 0.0f;

  // Removed pieces: one world point per piece, where it was double-clicked,
  // in the order of removal; cleared whenever the grid is allocated again.
  struct PiecePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const PiecePoint&) const = default;
  };
  std::vector<PiecePoint> removed_pieces;
  // `height_serial` right after the removed pieces were last applied.
  std::uint64_t pieces_serial = kNeverSerial;
  // Height above the stock bottom that still counts as a tab, not a piece.
  float tab_allowance = 0.0f;
  // The last message for the user and the input time, in seconds, it was set.
  struct Notice {
    std::string_view text;
    double time = 0.0;
  };
  std::optional<Notice> notice;

  std::uint64_t cell_count() const { return cols * rows; }
  DirtyRect whole_grid() const { return DirtyRect{0, 0, cols, rows}; }
  // The six lists' slices for rows [first_row, first_row + count); the lists
  // must be private and long enough.
  Fields band_fields(std::uint64_t first_row, std::uint64_t count);
};

// Sizes the grid for a material: thickness, origin, extent, unit scale and
// cell, and records the material key. NaN or infinite sizes count as zero.
void size_for_material(MaterialRemovalSimulator& sim, float width, float height, float thickness,
                       core_types::units::ReferencePoint reference, core_types::units::Unit unit);

// Sizes and fills the grid from `cell` and `extent`: all uncut.
void allocate_heightmap(MaterialRemovalSimulator& sim);

// Fresh wall-field lists of the heights' length holding their reset values.
void reset_edge_fields(MaterialRemovalSimulator& sim);

// Marks the listed cells as cut through.
void clear_cells(MaterialRemovalSimulator& sim, const std::vector<std::uint64_t>& cells);

// Brings the coarse block maxima up to the current heights when they are
// behind.
void update_coarse(MaterialRemovalSimulator& sim);

// The largest height of block (bx, by) and its one-cell apron; NaN cells are
// passed over, -infinity when none is left.
float coarse_block_max(const std::vector<float>& heights, std::uint64_t cols, std::uint64_t rows, std::uint64_t bx,
                       std::uint64_t by);

// What the renderer gets once per frame.
struct GridSnapshot {
  std::shared_ptr<const std::vector<float>> heights, edge, step_edge, step_z, ball_edge, ball_z;
  std::shared_ptr<const std::vector<float>> coarse;
  std::uint64_t coarse_cols = 0;
  std::uint64_t coarse_rows = 0;
  std::uint64_t coarse_block = kCoarseBlock;
  std::uint64_t cols = 0;
  std::uint64_t rows = 0;
  std::uint64_t height_serial = 0;
  std::uint64_t previous_uploaded_serial = kNeverSerial;
  // x, y, width, height in cells; none for a full upload.
  struct Partial {
    std::uint64_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Partial&) const = default;
  };
  std::optional<Partial> partial;
  float origin[2] = {0.0f, 0.0f};
  float extent[2] = {1.0f, 1.0f};
  float thickness = 1.0f;
  float ramp_half_width = 0.0f;
  float cut_level = 0.0f;
  float unit_scale = 1.0f;
};

// Takes the frame's snapshot and clears the dirty rectangle.
GridSnapshot hand_over(MaterialRemovalSimulator& sim);

}  // namespace app::sim::material_removal
