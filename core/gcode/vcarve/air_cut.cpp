#include "core/gcode/vcarve/air_cut.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/tool_comments.hpp"
#include "core/gcode/vcarve/vcarve_merge.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/geometry/precision.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core::gcode::vcarve {
namespace {

using core::gcode::text::trim;

constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kFiveDegrees = 0.08726646259971647;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Moves of a program cut together, tile by tile: enough for the tiles to
// be shared among threads, few enough that the room a batch needs stays
// small and is used again by the next.
constexpr std::size_t kMovesPerBatch = std::size_t{1} << 12;

using program_reader::starts_with_comment;

// Only for screening whole tiles, whose reach is padded by far more than
// the last-place error of the plain root.
double xy_distance_to_segment(double px, double py, const SimPoint& a, const SimPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = 0.0;
  if (l2 > 0.0) t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0);
  const double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

SimPoint moved_to(const SimPoint& from, const SimMotion& m) {
  return {m.x.value_or(from.x), m.y.value_or(from.y), m.z.value_or(from.z)};
}

double length3(const SimPoint& a, const SimPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tools and motion lines

double SimTool::reach(double z) const {
  if (kind == Kind::Flat) return radius;
  return std::min(tip_radius - std::min(z, 0.0) * tan_half, max_radius);
}

std::optional<SimTool> parse_tool(std::string_view line) {
  const auto comment = tool_comments::read_tool_comment(line);
  if (!comment) return std::nullopt;
  SimTool tool;
  switch (comment->kind) {
    case tool_comments::ToolComment::Kind::VBit:
      tool.kind = SimTool::Kind::VBit;
      tool.tan_half = std::tan(comment->angle_deg * 0.017453292519943295 * 0.5);
      tool.tip_radius = comment->tip_diameter * 0.5;
      tool.max_radius = comment->diameter * 0.5;
      return tool;
    case tool_comments::ToolComment::Kind::Flat:
      tool.radius = comment->diameter * 0.5;
      return tool;
    case tool_comments::ToolComment::Kind::VbitChange:
      break;
  }
  return std::nullopt;
}

std::optional<SimMotion> parse_motion(std::string_view line) {
  const std::optional<program_reader::Move> move = program_reader::read_move(line);
  if (!move) return std::nullopt;
  static constexpr SimMotion::Kind kKinds[] = {SimMotion::Kind::Rapid, SimMotion::Kind::Feed,
                                               SimMotion::Kind::Clockwise, SimMotion::Kind::CounterClockwise};
  return SimMotion{kKinds[move->motion], move->x, move->y, move->z, move->f, move->i, move->j};
}

// ---------------------------------------------------------------------------
// Stock grid

namespace {

// A zeroed block of `bytes` that the system fills in only as it is touched;
// `mapped` is what has to be given back. The pages are ordinary ones: asking
// for huge pages made the system gather them while the stock was set up,
// which stalled on a busy machine.
float* zeroed_block(std::size_t bytes, void*& block, std::size_t& mapped) {
  mapped = bytes;
#if defined(__linux__)
  block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    block = nullptr;
    throw std::bad_alloc();
  }
  return static_cast<float*>(block);
#else
  block = std::calloc(bytes, 1);
  if (!block) throw std::bad_alloc();
  return static_cast<float*>(block);
#endif
}

void release_block(void* block, std::size_t mapped) {
  if (!block) return;
#if defined(__linux__)
  munmap(block, mapped);
#else
  (void)mapped;
  std::free(block);
#endif
}

}  // namespace

Stock::TilePool::TilePool(std::size_t tiles)
    : data_(zeroed_block(std::max<std::size_t>(tiles, 1) * kTilePoints * sizeof(float), block_, mapped_)),
      capacity_(tiles) {}

Stock::TilePool::TilePool(const TilePool& other) : TilePool(other.capacity_) {
  if (other.used_ > 0) std::memcpy(data_, other.data_, other.used_ * kTilePoints * sizeof(float));
  used_ = other.used_;
}

Stock::TilePool::TilePool(TilePool&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      used_(std::exchange(other.used_, 0)) {}

Stock::TilePool& Stock::TilePool::operator=(TilePool other) noexcept {
  std::swap(block_, other.block_);
  std::swap(mapped_, other.mapped_);
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(used_, other.used_);
  return *this;
}

Stock::TilePool::~TilePool() { release_block(block_, mapped_); }

Stock Stock::over(const CutBounds& bounds, double mm) {
  Stock s;
  const double width = std::max(bounds.max_x - bounds.min_x, 0.0);
  const double height = std::max(bounds.max_y - bounds.min_y, 0.0);
  s.spacing_ = std::max(0.15 * mm, std::sqrt(width * height / 16'000'000.0));
  s.origin_x_ = bounds.min_x;
  s.origin_y_ = bounds.min_y;
  s.nx_ = static_cast<std::size_t>(std::floor(width / s.spacing_)) + 2;
  s.ny_ = static_cast<std::size_t>(std::floor(height / s.spacing_)) + 2;
  s.tiles_x_ = (s.nx_ + kTile - 1) / kTile;
  s.tiles_y_ = (s.ny_ + kTile - 1) / kTile;
  s.tile_slot_.assign(s.tiles_x_ * s.tiles_y_, 0);
  s.pool_ = TilePool(s.tile_slot_.size() + 1);
  s.pool_.add();  // slot 0, the untouched stock
  s.tile_max_.assign(s.tiles_x_ * s.tiles_y_, 0.0f);
  return s;
}

float* Stock::own_tile(std::size_t tile) {
  if (tile_slot_[tile] == 0) tile_slot_[tile] = pool_.add();
  return pool_.tile(tile_slot_[tile]);
}

void Stock::refresh_tile(std::size_t tx, std::size_t ty) {
  const std::size_t tile = ty * tiles_x_ + tx;
  const float* h = tile_heights(tile);
  const std::size_t ni = std::min(nx_ - tx * kTile, kTile), nj = std::min(ny_ - ty * kTile, kTile);
  // Column by column first: sixteen maxima that do not wait on each other.
  float column[kTile];
  std::fill(column, column + kTile, -std::numeric_limits<float>::infinity());
  for (std::size_t j = 0; j < nj; ++j) {
    for (std::size_t i = 0; i < kTile; ++i) column[i] = std::max(column[i], h[j * kTile + i]);
  }
  tile_max_[tile] = *std::max_element(column, column + ni);
}

// Both the cut and the contact search first test each grid point with
// squared distances and a multiplication in place of the division; those
// differ from the exact values by a few units in the last place, far less
// than the slack added to the limits, so the quick test never passes over
// a point that the exact test would take. Points that pass are measured
// exactly, with the root, as before.
namespace {

double quick_slack(double scale) { return 1e-9 * (1.0 + scale); }

}  // namespace

// A straight move with what every tile it reaches needs.
struct Stock::Sweep {
  SimPoint a, b;
  const SimTool* tool;
  double z_low, r;
  bool vbit;
  std::size_t i0, i1, j0, j1;  // grid range
  double dx, dy, dz, l2, fixed_t, inv_l2, slack, reach2;
  bool point_like, above_path, cone;

  // False when the move cuts nothing anywhere on the grid.
  bool set(const SimPoint& from, const SimPoint& to, const SimTool& t, double origin_x, double origin_y, double s,
           std::size_t nx, std::size_t ny, double narrow = kInf) {
    a = from;
    b = to;
    tool = &t;
    z_low = std::min(a.z, b.z);
    if (!(z_low < 0.0)) return false;
    r = std::min(t.reach(z_low), narrow);
    vbit = t.kind == SimTool::Kind::VBit;
    const auto lower = [&](double v, double origin) { return std::floor((v - r - origin) / s); };
    const auto upper = [&](double v, double origin) { return std::floor((v + r + s - origin) / s); };
    const double fi0 = lower(std::min(a.x, b.x), origin_x), fi1 = upper(std::max(a.x, b.x), origin_x);
    const double fj0 = lower(std::min(a.y, b.y), origin_y), fj1 = upper(std::max(a.y, b.y), origin_y);
    if (!(fi1 >= 0.0) || !(fj1 >= 0.0) || !(fi0 < static_cast<double>(nx)) || !(fj0 < static_cast<double>(ny))) {
      return false;
    }
    i0 = static_cast<std::size_t>(std::max(fi0, 0.0));
    i1 = static_cast<std::size_t>(std::min(fi1, static_cast<double>(nx - 1)));
    j0 = static_cast<std::size_t>(std::max(fj0, 0.0));
    j1 = static_cast<std::size_t>(std::min(fj1, static_cast<double>(ny - 1)));
    dx = b.x - a.x;
    dy = b.y - a.y;
    dz = b.z - a.z;
    l2 = dx * dx + dy * dy;
    point_like = l2 <= 1e-14;
    fixed_t = a.z <= b.z ? 0.0 : 1.0;
    inv_l2 = point_like ? 0.0 : 1.0 / l2;
    slack = quick_slack(std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y), std::abs(a.z),
                                  std::abs(b.z), std::abs(r)}));
    reach2 = (r + slack) * (r + slack);
    // The cutter bottom never lies below the path, except under a cone of
    // negative slope; a cone of positive slope cuts a point only within
    // tip + rise × tangent of the path.
    above_path = !vbit || !(t.tan_half < 0.0);
    cone = vbit && t.tan_half > 0.0;
    behind = false;
    return true;
  }

  // Where this move carries on from `before` at one height with the same
  // cutter, the points behind both moves' shared end (in the wedge between
  // the two back half-planes, `margin` inside each) lie nearer the earlier
  // move than this one by at least margin² / 2 (r + 1) in plan, far more
  // than rounding. The earlier move lowered each of them to its own cut or
  // below, and this move's cut there is no deeper, so they are passed
  // over: a visit would only write back the height that is there, or, where
  // the float kept is above the cut by rounding, that same float. Only such
  // a depth, within float rounding of nothing, goes unmeasured.
  void follow(const Sweep& before, double origin_x, double origin_y, double s) {
    behind = false;
    if (!(a.x == before.b.x && a.y == before.b.y && a.z == before.b.z)) return;
    if (!(before.a.z == a.z && b.z == a.z && before.tool == tool && before.r == r)) return;
    if (vbit && !cone) return;
    const double scale = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y), std::abs(a.z),
                                   std::abs(before.a.x), std::abs(before.a.y), std::abs(origin_x),
                                   std::abs(origin_y), r});
    const double margin = 1e-5 * std::sqrt((r + 1.0) * (1.0 + scale));
    const double length = std::sqrt(l2), before_length = std::sqrt(before.l2);
    if (!(length > 4.0 * margin) || !(before_length > 4.0 * margin) || !std::isfinite(length + before_length)) return;
    wedge[0].set(dx / length, dy / length, a, margin, origin_x, origin_y, s);
    wedge[1].set(before.dx / before_length, before.dy / before_length, a, margin, origin_x, origin_y, s);
    behind = true;
  }

  // The grid points (i, j) with (p − a) · u ≤ −margin, p = origin + s (i, j):
  // i ≤ or ≥ at + per_row j, or, for u nearly along Y, whole rows where
  // s i ux ≤ rest + rest_per_row j.
  struct HalfPlane {
    enum class Kind { Upper, Lower, Along } kind;
    double ux, at, per_row, rest, rest_per_row;
    void set(double ux_, double uy, const SimPoint& a, double margin, double origin_x, double origin_y, double s) {
      ux = ux_;
      rest = -margin - (origin_y - a.y) * uy - (origin_x - a.x) * ux;
      rest_per_row = -s * uy;
      if (std::abs(ux) <= 1e-9) {
        kind = Kind::Along;
        at = per_row = 0.0;
        return;
      }
      kind = ux > 0.0 ? Kind::Upper : Kind::Lower;
      at = rest / (s * ux);
      per_row = rest_per_row / (s * ux);
    }
  };

  bool behind;
  HalfPlane wedge[2];
};

bool Stock::reaches_tile(const Sweep& w, std::size_t tx, std::size_t ty) const {
  const double s = spacing_;
  const double cx = origin_x_ + s * (static_cast<double>(tx * kTile) + 7.5);
  const double cy = origin_y_ + s * (static_cast<double>(ty * kTile) + 7.5);
  const double half_diagonal = static_cast<double>(kTile) * s * kSqrtHalf;
  return !(xy_distance_to_segment(cx, cy, w.a, w.b) - half_diagonal > w.r);
}

namespace {

// The rows of a tile's points under a straight move, for a tile with room
// of its own. Each point is measured as the exact test of `Stock::cut_tile`
// measures it, with the same operations in the same order, so the heights
// and depths are the same to the bit; where the cutter stays above a point,
// the point's own height is written back.
class RowCut {
 public:
  RowCut(std::size_t column0, double origin_x, double s, const SimPoint& a, double dx, double dy, double dz,
         double l2, double fixed_t, double z_low, double r, double tip, double tan_half, float old_top)
      : column0_(column0), origin_x_(origin_x), s_(s), ax_(a.x), ay_(a.y), az_(a.z), dx_(dx), dy_(dy), dz_(dz),
        l2_(l2), fixed_t_(fixed_t), z_low_(z_low), r_(r), tip_(tip), tan_half_(tan_half), old_top_(old_top) {
#if defined(__SSE2__)
    v_origin_x_ = _mm_set1_pd(origin_x);
    v_s_ = _mm_set1_pd(s);
    v_ax_ = _mm_set1_pd(a.x);
    v_ay_ = _mm_set1_pd(a.y);
    v_az_ = _mm_set1_pd(a.z);
    v_dx_ = _mm_set1_pd(dx);
    v_dy_ = _mm_set1_pd(dy);
    v_dz_ = _mm_set1_pd(dz);
    v_l2_ = _mm_set1_pd(l2);
    v_fixed_t_ = _mm_set1_pd(fixed_t);
    v_z_low_ = _mm_set1_pd(z_low);
    v_r_ = _mm_set1_pd(r);
    v_tip_ = _mm_set1_pd(tip);
    v_tan_half_ = _mm_set1_pd(tan_half);
    v_old_top_ = _mm_set1_pd(static_cast<double>(old_top));
#endif
  }

  // Points `first` to `end` (exclusive) of the row at `py` whose heights,
  // the tile's first column first, start at `heights`.
  void run(float* heights, double py, std::size_t first, std::size_t end, bool point_like, bool vbit) {
    if (point_like) {
      vbit ? run<true, true>(heights, py, first, end) : run<true, false>(heights, py, first, end);
    } else {
      vbit ? run<false, true>(heights, py, first, end) : run<false, false>(heights, py, first, end);
    }
  }

  double removed() const { return removed_; }
  bool top_lowered() const { return top_lowered_; }

 private:
  template <bool kPointLike, bool kVBit>
  void run(float* heights, double py, std::size_t first, std::size_t end) {
    double most = removed_;
    bool lowered = false;
    const double ey0 = py - ay_;
    std::size_t i = first;
#if defined(__SSE2__)
    // Two points at a time: the packed operations round each lane as the
    // single ones below do.
    if (end - first >= 2) {
      const __m128d v_py = _mm_set1_pd(py), v_ey0_dy = _mm_set1_pd(ey0 * dy_);
      const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
      __m128d v_most = _mm_set1_pd(most);
      __m128d v_lowered = _mm_setzero_pd();
      for (; i + 1 < end; i += 2) {
        float* at = heights + (i - column0_);
        const __m128 hf = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
        const __m128d h = _mm_cvtps_pd(hf);
        const __m128d px = _mm_add_pd(
            v_origin_x_, _mm_mul_pd(v_s_, _mm_set_pd(static_cast<double>(i + 1), static_cast<double>(i))));
        __m128d t;
        if constexpr (kPointLike) {
          t = v_fixed_t_;
        } else {
          const __m128d along = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(px, v_ax_), v_dx_), v_ey0_dy);
          t = _mm_min_pd(one, _mm_max_pd(zero, _mm_div_pd(along, v_l2_)));
        }
        const __m128d ex = _mm_sub_pd(px, _mm_add_pd(v_ax_, _mm_mul_pd(t, v_dx_)));
        const __m128d ey = _mm_sub_pd(v_py, _mm_add_pd(v_ay_, _mm_mul_pd(t, v_dy_)));
        const __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
        __m128d z = _mm_add_pd(v_az_, _mm_mul_pd(v_dz_, t));
        if constexpr (kVBit) z = _mm_add_pd(z, _mm_div_pd(_mm_max_pd(zero, _mm_sub_pd(d, v_tip_)), v_tan_half_));
        const __m128d depth = _mm_sub_pd(h, z);
        const __m128d cuts =
            _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(h, v_z_low_), _mm_cmple_pd(d, v_r_)), _mm_cmpgt_pd(depth, zero));
        v_most = _mm_max_pd(v_most, _mm_and_pd(cuts, depth));
        v_lowered = _mm_or_pd(v_lowered, _mm_and_pd(cuts, _mm_cmpge_pd(h, v_old_top_)));
        const __m128 cut_lanes = _mm_shuffle_ps(_mm_castpd_ps(cuts), _mm_castpd_ps(cuts), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 kept = _mm_or_ps(_mm_and_ps(cut_lanes, _mm_cvtpd_ps(z)), _mm_andnot_ps(cut_lanes, hf));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_castps_si128(kept));
      }
      most = std::max(_mm_cvtsd_f64(v_most), _mm_cvtsd_f64(_mm_unpackhi_pd(v_most, v_most)));
      lowered = _mm_movemask_pd(v_lowered) != 0;
    }
#endif
    for (; i < end; ++i) {
      const float hf = heights[i - column0_];
      const double h = static_cast<double>(hf);
      const double px = origin_x_ + s_ * static_cast<double>(i);
      double t;
      if constexpr (kPointLike) {
        t = fixed_t_;
      } else {
        t = std::min(std::max(((px - ax_) * dx_ + ey0 * dy_) / l2_, 0.0), 1.0);
      }
      const double ex = px - (ax_ + t * dx_), ey = py - (ay_ + t * dy_);
      const double d = std::sqrt(ex * ex + ey * ey);
      double z = az_ + dz_ * t;
      if constexpr (kVBit) z += std::max(d - tip_, 0.0) / tan_half_;
      const double depth = h - z;
      const bool cuts = (h > z_low_) & (d <= r_) & (depth > 0.0);
      most = std::max(most, cuts ? depth : 0.0);
      lowered = lowered | (cuts & (hf >= old_top_));
      heights[i - column0_] = cuts ? static_cast<float>(z) : hf;
    }
    removed_ = most;
    top_lowered_ = top_lowered_ || lowered;
  }

  std::size_t column0_;
  double origin_x_, s_, ax_, ay_, az_, dx_, dy_, dz_, l2_, fixed_t_, z_low_, r_, tip_, tan_half_;
  float old_top_;
#if defined(__SSE2__)
  __m128d v_origin_x_, v_s_, v_ax_, v_ay_, v_az_, v_dx_, v_dy_, v_dz_, v_l2_, v_fixed_t_, v_z_low_, v_r_, v_tip_,
      v_tan_half_, v_old_top_;
#endif
  double removed_ = 0.0;
  bool top_lowered_ = false;
};

}  // namespace

double Stock::cut_tile(const Sweep& w, std::size_t tx, std::size_t ty) {
  const SimPoint& a = w.a;
  const SimPoint& b = w.b;
  const SimTool& tool = *w.tool;
  const double s = spacing_;
  const double z_low = w.z_low, r = w.r;
  const bool vbit = w.vbit;
  const std::size_t i0 = w.i0, i1 = w.i1, j0 = w.j0, j1 = w.j1;
  const double dx = w.dx, dy = w.dy, dz = w.dz, l2 = w.l2, fixed_t = w.fixed_t, inv_l2 = w.inv_l2;
  const double slack = w.slack, reach2 = w.reach2;
  const bool point_like = w.point_like, above_path = w.above_path, cone = w.cone;
  const std::size_t tile = ty * tiles_x_ + tx;
  const double cx = origin_x_ + s * (static_cast<double>(tx * kTile) + 7.5);
  const double cy = origin_y_ + s * (static_cast<double>(ty * kTile) + 7.5);
  const double half_diagonal = static_cast<double>(kTile) * s * kSqrtHalf;
  const double near = xy_distance_to_segment(cx, cy, a, b) - half_diagonal;
  if (near > r) return 0.0;
  const double bottom = vbit ? z_low + std::max(near - tool.tip_radius, 0.0) / tool.tan_half : z_low;
  const float old_top = tile_max_[tile];
  if (!(static_cast<double>(old_top) > bottom)) return 0.0;
  double removed = 0.0;
  const bool owned_already = tile_slot_[tile] != 0;
  const float* heights = tile_heights(tile);
  float* owned = owned_already ? pool_.tile(tile_slot_[tile]) : nullptr;
  bool top_lowered = false;
  const std::size_t pi0 = std::max(i0, tx * kTile), pi1 = std::min(i1, tx * kTile + kTile - 1);
  const std::size_t pj0 = std::max(j0, ty * kTile), pj1 = std::min(j1, ty * kTile + kTile - 1);
  // No point of the tile stands above its top, so a cone reaches no
  // further from the path than its width at the top's height. Each row is
  // walked only where it lies within that band of the path's box and of
  // the path's line.
  double band = r + slack;
  if (cone) {
    band = std::min(band, tool.tip_radius + (static_cast<double>(old_top) - z_low + slack) * tool.tan_half + slack);
  }
  band += slack + 1e-12;
  // Rows and row spans are found in grid steps from the origin, widened
  // each side by far more than the rounding of the few steps that find
  // them (a millionth of a grid step, and a hundred-billionth of the
  // largest number in them), so that no rounding here drops a point.
  const double inv_s = 1.0 / s;
  const double pad = 1e-6 + 1e-11 * (std::abs(a.x) + std::abs(b.x) + std::abs(a.y) + std::abs(b.y) +
                                     std::abs(origin_x_) + std::abs(origin_y_) + band) *
                                        inv_s;
  const double box_i0 = (std::min(a.x, b.x) - band - origin_x_) * inv_s - pad;
  const double box_i1 = (std::max(a.x, b.x) + band - origin_x_) * inv_s + pad;
  const double box_j0 = (std::min(a.y, b.y) - band - origin_y_) * inv_s - pad;
  const double box_j1 = (std::max(a.y, b.y) + band - origin_y_) * inv_s + pad;
  if (!(box_j1 >= static_cast<double>(pj0)) || !(box_j0 <= static_cast<double>(pj1))) return 0.0;
  const std::size_t rj0 = box_j0 > static_cast<double>(pj0) ? static_cast<std::size_t>(std::ceil(box_j0)) : pj0;
  const std::size_t rj1 = box_j1 < static_cast<double>(pj1) ? static_cast<std::size_t>(std::floor(box_j1)) : pj1;
  const double length = std::sqrt(l2);
  // A path nearly along X bounds the rows by its box alone. Elsewhere row
  // j meets the line at centre_at + centre_per_row · j steps.
  const bool slanted = !point_like && std::abs(dy) > 1e-6 * length;
  const double x_per_y = slanted ? -dx / dy : 0.0;
  const double band_width = slanted ? band * length / std::abs(dy) * inv_s : 0.0;
  const double centre_at = slanted ? (a.x - origin_x_ - (origin_y_ - a.y) * x_per_y) * inv_s : 0.0;
  const double centre_per_row = -x_per_y;
  const double half_width =
      band_width + pad +
      1e-11 * (std::abs(centre_at) + std::abs(centre_per_row) * static_cast<double>(rj1 + 1) + band_width);
  std::optional<RowCut> cut_rows;
  if (owned_already) {
    cut_rows.emplace(tx * kTile, origin_x_, s, a, dx, dy, b.z - a.z, l2, fixed_t, z_low, r, tool.tip_radius,
                     tool.tan_half, old_top);
  }
  // Rows that the wedge behind the move before leaves whole, for a
  // half-plane nearly along Y.
  double along_most[2] = {0.0, 0.0};
  if (w.behind) {
    for (int k = 0; k < 2; ++k) {
      const double ux = w.wedge[k].ux;
      along_most[k] = s * std::max(ux * static_cast<double>(pi0), ux * static_cast<double>(pi1));
    }
  }
  for (std::size_t j = rj0; j <= rj1; ++j) {
    const double py = origin_y_ + s * static_cast<double>(j);
    const double jd = static_cast<double>(j);
    const std::size_t row = (j - ty * kTile) * kTile - tx * kTile;
    double lo = box_i0, hi = box_i1;
    if (slanted) {
      const double centre = centre_at + centre_per_row * jd;
      lo = std::max(lo, centre - half_width);
      hi = std::min(hi, centre + half_width);
    }
    if (!(hi >= static_cast<double>(pi0)) || !(lo <= static_cast<double>(pi1))) continue;
    const std::size_t ri0 = lo > static_cast<double>(pi0) ? static_cast<std::size_t>(std::ceil(lo)) : pi0;
    const std::size_t ri1 = hi < static_cast<double>(pi1) ? static_cast<std::size_t>(std::floor(hi)) : pi1;
    if (ri0 > ri1) continue;
    // Points behind the move before, when this one follows it, a step
    // further in on each side than the wedge's edges.
    std::size_t skip0 = ri1 + 1, skip1 = ri1;
    if (w.behind) {
      double wedge_lo = static_cast<double>(ri0) - 1.0, wedge_hi = static_cast<double>(ri1) + 1.0;
      for (int k = 0; k < 2; ++k) {
        const Sweep::HalfPlane& half = w.wedge[k];
        if (half.kind == Sweep::HalfPlane::Kind::Upper) {
          wedge_hi = std::min(wedge_hi, half.at + half.per_row * jd - 1.0);
        } else if (half.kind == Sweep::HalfPlane::Kind::Lower) {
          wedge_lo = std::max(wedge_lo, half.at + half.per_row * jd + 1.0);
        } else if (!(along_most[k] <= half.rest + half.rest_per_row * jd)) {
          wedge_hi = -kInf;
        }
      }
      const double first_in = std::max(std::ceil(wedge_lo), static_cast<double>(ri0));
      const double last_in = std::min(std::floor(wedge_hi), static_cast<double>(ri1));
      if (first_in <= last_in) {
        skip0 = static_cast<std::size_t>(first_in);
        skip1 = static_cast<std::size_t>(last_in);
      }
    }
    if (cut_rows) {
      // The tile has room of its own: the row is cut without branches,
      // every point measured exactly and written back, with its own height
      // where the cutter does not go below it.
      float* row_heights = owned + (j - ty * kTile) * kTile;
      cut_rows->run(row_heights, py, ri0, std::min(skip0, ri1 + 1), point_like, vbit);
      if (skip0 <= ri1) cut_rows->run(row_heights, py, skip1 + 1, ri1 + 1, point_like, vbit);
      continue;
    }
    for (std::size_t i = ri0; i <= ri1; ++i) {
      if (i == skip0) {
        i = skip1;
        continue;
      }
      const float hf = heights[row + i];
      const double h = static_cast<double>(hf);
      if (!(h > z_low)) continue;
      const double px = origin_x_ + s * static_cast<double>(i);
      {
        const double tq =
            point_like ? fixed_t : std::clamp(((px - a.x) * dx + (py - a.y) * dy) * inv_l2, 0.0, 1.0);
        const double ex = px - (a.x + tq * dx), ey = py - (a.y + tq * dy);
        const double d2 = ex * ex + ey * ey;
        if (d2 > reach2) continue;
        const double rise = h - (a.z + dz * tq) + slack;
        if (above_path && !(rise > 0.0)) continue;
        if (cone) {
          const double within = tool.tip_radius + rise * tool.tan_half + slack;
          if (d2 > within * within) continue;
        }
      }
      double t;
      if (point_like) {
        t = fixed_t;
      } else {
        t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0);
      }
      const double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
      const double d = std::sqrt(ex * ex + ey * ey);
      if (!(d <= r)) continue;
      double z = a.z + (b.z - a.z) * t;
      if (vbit) z += std::max(d - tool.tip_radius, 0.0) / tool.tan_half;
      const double depth = h - z;
      if (depth > 0.0) {
        removed = std::max(removed, depth);
        if (!owned) {
          owned = own_tile(tile);
          heights = owned;
        }
        owned[row + i] = static_cast<float>(z);
        top_lowered = top_lowered || hf >= old_top;
      }
    }
  }
  if (cut_rows) {
    removed = std::max(removed, cut_rows->removed());
    top_lowered = top_lowered || cut_rows->top_lowered();
  }
  // The tile's top can only have fallen when a point at the top fell.
  if (top_lowered) refresh_tile(tx, ty);
  return removed;
}

double Stock::cut(const SimPoint& a, const SimPoint& b, const SimTool& tool) {
  Sweep w;
  if (!w.set(a, b, tool, origin_x_, origin_y_, spacing_, nx_, ny_)) return 0.0;
  double removed = 0.0;
  for (std::size_t ty = w.j0 / kTile; ty <= w.j1 / kTile; ++ty) {
    for (std::size_t tx = w.i0 / kTile; tx <= w.i1 / kTile; ++tx) {
      const std::size_t tile = ty * tiles_x_ + tx;
      if (!later_.empty() && first_waiting_[tile] != kNone) catch_up(tile);
      removed = std::max(removed, cut_tile(w, tx, ty));
    }
  }
  return removed;
}

struct Stock::BatchRoom {
  std::vector<Sweep> sweeps;
  std::vector<std::uint32_t> reached;
  std::vector<std::size_t> touched, tiles_from, first, next;
  std::vector<std::uint32_t> tiles_of_moves, order;
  std::vector<double> depth;
  // The heights of the reached tiles as the batch found them, kept while it
  // has narrowed moves; by tile, kNone where not kept (all between calls).
  std::vector<std::uint32_t> before_of_tile;
  std::unique_ptr<float[]> before;  // by the order of `touched`
  std::vector<float> before_top;    // their tops, as `tile_max_` had them
};

void Stock::BatchRoomDeleter::operator()(BatchRoom* room) const { delete room; }

void Stock::note_read(const Move& move, std::size_t index) {
  Sweep w;
  if (!w.set(move.from, move.to, *move.tool, origin_x_, origin_y_, spacing_, nx_, ny_)) return;
  if (read_until_.size() != tile_max_.size()) read_until_.assign(tile_max_.size(), 0);
  for (std::size_t ty = w.j0 / kTile; ty <= w.j1 / kTile; ++ty) {
    for (std::size_t tx = w.i0 / kTile; tx <= w.i1 / kTile; ++tx) {
      if (reaches_tile(w, tx, ty)) read_until_[ty * tiles_x_ + tx] = index + 1;
    }
  }
}

std::vector<double> Stock::cut_each(const std::vector<Move>& moves, double enough, std::size_t first_move) {
  std::vector<double> removed(moves.size(), 0.0);
  if (!batch_room_.room) batch_room_.room.reset(new BatchRoom);
  BatchRoom& room = *batch_room_.room;
  // Every move's sweep, and per tile the moves that reach it, in order
  // (counted first, then placed).
  std::vector<Sweep>& sweeps = room.sweeps;
  sweeps.resize(moves.size());
  // All zero between calls.
  std::vector<std::uint32_t>& reached = room.reached;
  if (reached.size() != tile_max_.size()) reached.assign(tile_max_.size(), 0);
  std::vector<std::size_t>& touched = room.touched;
  touched.clear();
  // The tiles of every move in move order; move m's are from
  // tiles_from[m] to tiles_from[m + 1].
  std::vector<std::uint32_t>& tiles_of_moves = room.tiles_of_moves;
  tiles_of_moves.clear();
  std::vector<std::size_t>& tiles_from = room.tiles_from;
  tiles_from.assign(moves.size() + 1, 0);
  bool set_before = false;
  const auto narrowed = [&](std::size_t m) {
    return !moves[m].settled && moves[m].narrow < moves[m].tool->reach(std::min(moves[m].from.z, moves[m].to.z));
  };
  // A settled move is cut into a tile only when a later move reads it.
  const auto wanted = [&](std::size_t m, std::size_t tile) {
    return !moves[m].settled || (tile < read_until_.size() && read_until_[tile] > first_move + m + 1);
  };
  bool any_narrowed = false;
  for (std::size_t m = 0; m < moves.size(); ++m) {
    any_narrowed = any_narrowed || narrowed(m);
    Sweep& w = sweeps[m];
    if (w.set(moves[m].from, moves[m].to, *moves[m].tool, origin_x_, origin_y_, spacing_, nx_, ny_, moves[m].narrow)) {
      if (m > 0 && set_before) w.follow(sweeps[m - 1], origin_x_, origin_y_, spacing_);
      set_before = true;
      for (std::size_t ty = w.j0 / kTile; ty <= w.j1 / kTile; ++ty) {
        for (std::size_t tx = w.i0 / kTile; tx <= w.i1 / kTile; ++tx) {
          if (!reaches_tile(w, tx, ty)) continue;
          const std::size_t tile = ty * tiles_x_ + tx;
          if (!wanted(m, tile)) continue;
          if (reached[tile]++ == 0) touched.push_back(tile);
          tiles_of_moves.push_back(static_cast<std::uint32_t>(tile));
        }
      }
    } else {
      set_before = false;
    }
    tiles_from[m + 1] = tiles_of_moves.size();
  }
  const std::size_t entries = tiles_of_moves.size();
  std::vector<std::size_t>& first = room.first;
  first.assign(touched.size() + 1, 0);
  std::vector<std::size_t>& next = room.next;
  next.resize(tile_max_.size());
  for (std::size_t k = 0; k < touched.size(); ++k) {
    first[k + 1] = first[k] + reached[touched[k]];
    next[touched[k]] = first[k];
    reached[touched[k]] = 0;
  }
  std::vector<std::uint32_t>& order = room.order;
  order.resize(entries);
  for (std::size_t m = 0; m < moves.size(); ++m) {
    for (std::size_t e = tiles_from[m]; e < tiles_from[m + 1]; ++e) {
      order[next[tiles_of_moves[e]]++] = static_cast<std::uint32_t>(m);
    }
  }
  // Every reached tile gets its room now, so that the tiles are cut apart
  // without taking room from a shared pool; a new tile holds the stock top
  // as the untouched slot does.
  for (const std::size_t tile : touched) {
    if (tile_slot_[tile] == 0) tile_slot_[tile] = pool_.add();
  }
  std::vector<std::uint32_t>& before_of_tile = room.before_of_tile;
  if (before_of_tile.size() != tile_max_.size()) before_of_tile.assign(tile_max_.size(), kNone);
  std::vector<float>& before_top = room.before_top;
  if (any_narrowed) {
    // Room for every tile at once, taken when first needed and left
    // uninitialised: the pages that no batch copies into are never touched,
    // and a larger batch does not move what the ones before it wrote.
    if (!room.before) room.before.reset(new float[tile_max_.size() * kTilePoints]);
    before_top.resize(touched.size());
    for (std::size_t k = 0; k < touched.size(); ++k) {
      before_of_tile[touched[k]] = static_cast<std::uint32_t>(k);
      before_top[k] = tile_max_[touched[k]];
      std::memcpy(room.before.get() + k * kTilePoints, tile_heights(touched[k]), kTilePoints * sizeof(float));
    }
  }
  const float* before = room.before.get();
  std::vector<double>& depth = room.depth;
  depth.resize(entries);
  const std::function<void(std::size_t)> cut_one_tile = [&](std::size_t k) {
    const std::size_t tile = touched[k];
    if (!later_.empty() && first_waiting_[tile] != kNone) catch_up(tile);
    const std::size_t tx = tile % tiles_x_, ty = tile / tiles_x_;
    for (std::size_t e = first[k]; e < first[k + 1]; ++e) depth[e] = cut_tile(sweeps[order[e]], tx, ty);
  };
  if (entries < kEntriesOnWorkers) {
    for (std::size_t k = 0; k < touched.size(); ++k) cut_one_tile(k);
  } else {
    const IndexedRun run = run_indexed_on_workers(touched.size(), cut_one_tile, true);
    for (const std::exception_ptr& fault : run.faults) {
      if (fault) std::rethrow_exception(fault);
    }
  }
  for (std::size_t e = 0; e < entries; ++e) removed[order[e]] = std::max(removed[order[e]], depth[e]);
  for (std::size_t m = 0; m < moves.size(); ++m) {
    if (moves[m].settled) removed[m] = kInf;
  }
  if (any_narrowed) {
    // A narrowed move that cut little in its band may still have met
    // material further out: it is measured again, whole, on the heights the
    // batch started from, which lie nowhere below those it met.
    for (std::size_t m = 0; m < moves.size(); ++m) {
      if (removed[m] > enough || !narrowed(m)) continue;
      removed[m] = std::max(removed[m], bound_before(moves[m], enough, before_of_tile, before, before_top));
    }
    for (const std::size_t tile : touched) before_of_tile[tile] = kNone;
  }
  return removed;
}

double Stock::bound_before(const Move& move, double enough, const std::vector<std::uint32_t>& before_of_tile,
                           const float* before, const std::vector<float>& before_top) const {
  Sweep w;
  if (!w.set(move.from, move.to, *move.tool, origin_x_, origin_y_, spacing_, nx_, ny_)) return 0.0;
  const SimTool& tool = *move.tool;
  const SimPoint& a = w.a;
  const double s = spacing_;
  const double half_diagonal = static_cast<double>(kTile) * s * kSqrtHalf;
  double most = 0.0;
  for (std::size_t ty = w.j0 / kTile; ty <= w.j1 / kTile; ++ty) {
    for (std::size_t tx = w.i0 / kTile; tx <= w.i1 / kTile; ++tx) {
      const std::size_t tile = ty * tiles_x_ + tx;
      const bool saved = before_of_tile[tile] != kNone;
      // As in `cut_tile`: no point of the tile lies above its top, nor is
      // any cut there deeper than the cutter's bottom at the tile's
      // nearest, so a tile whose top stands no more than `most` above that
      // bottom cannot raise it.
      const double cx = origin_x_ + s * (static_cast<double>(tx * kTile) + 7.5);
      const double cy = origin_y_ + s * (static_cast<double>(ty * kTile) + 7.5);
      const double near = xy_distance_to_segment(cx, cy, w.a, w.b) - half_diagonal;
      if (near > w.r) continue;
      const double bottom = w.vbit ? w.z_low + std::max(near - tool.tip_radius, 0.0) / tool.tan_half : w.z_low;
      const double top = static_cast<double>(saved ? before_top[before_of_tile[tile]] : tile_max_[tile]);
      if (!(top - bottom > most)) continue;
      const float* heights = saved ? before + before_of_tile[tile] * kTilePoints : tile_heights(tile);
      const std::size_t pi0 = std::max(w.i0, tx * kTile), pi1 = std::min(w.i1, tx * kTile + kTile - 1);
      const std::size_t pj0 = std::max(w.j0, ty * kTile), pj1 = std::min(w.j1, ty * kTile + kTile - 1);
      for (std::size_t j = pj0; j <= pj1; ++j) {
        const double py = origin_y_ + s * static_cast<double>(j);
        const float* row = heights + (j - ty * kTile) * kTile;
        for (std::size_t i = pi0; i <= pi1; ++i) {
          const double h = static_cast<double>(row[i - tx * kTile]);
          if (!(h > w.z_low)) continue;
          const double px = origin_x_ + s * static_cast<double>(i);
          const double t =
              w.point_like ? w.fixed_t : std::clamp(((px - a.x) * w.dx + (py - a.y) * w.dy) / w.l2, 0.0, 1.0);
          const double ex = px - (a.x + t * w.dx), ey = py - (a.y + t * w.dy);
          const double d = std::sqrt(ex * ex + ey * ey);
          if (!(d <= w.r)) continue;
          double z = a.z + w.dz * t;
          if (w.vbit) z += std::max(d - tool.tip_radius, 0.0) / tool.tan_half;
          most = std::max(most, h - z);
        }
      }
      // Past `enough`, how much further it goes decides nothing.
      if (most > enough) return most;
    }
  }
  return most;
}

void Stock::cut_later(const SimPoint& a, const SimPoint& b, const SimTool& tool) {
  Sweep w;
  if (!w.set(a, b, tool, origin_x_, origin_y_, spacing_, nx_, ny_)) return;
  const std::size_t tiles = (w.j1 / kTile - w.j0 / kTile + 1) * (w.i1 / kTile - w.i0 / kTile + 1);
  if (waiting_.size() + tiles >= kNone || later_.size() >= kNone) {
    cut(a, b, tool);  // no room to note it: cut now, after what waits
    return;
  }
  if (first_waiting_.empty()) {
    first_waiting_.assign(tile_max_.size(), kNone);
    last_waiting_.assign(tile_max_.size(), kNone);
  }
  const SimTool* last = later_tools_.empty() ? nullptr : &later_tools_.back();
  if (!last || last->kind != tool.kind || last->radius != tool.radius || last->tan_half != tool.tan_half ||
      last->tip_radius != tool.tip_radius || last->max_radius != tool.max_radius) {
    later_tools_.push_back(tool);
  }
  const auto move = static_cast<std::uint32_t>(later_.size());
  later_.push_back({a, b, static_cast<std::uint32_t>(later_tools_.size() - 1)});
  for (std::size_t ty = w.j0 / kTile; ty <= w.j1 / kTile; ++ty) {
    for (std::size_t tx = w.i0 / kTile; tx <= w.i1 / kTile; ++tx) {
      if (!reaches_tile(w, tx, ty)) continue;
      const std::size_t tile = ty * tiles_x_ + tx;
      const auto entry = static_cast<std::uint32_t>(waiting_.size());
      waiting_.push_back({move, kNone});
      if (last_waiting_[tile] == kNone) {
        first_waiting_[tile] = entry;
      } else {
        waiting_[last_waiting_[tile]].second = entry;
      }
      last_waiting_[tile] = entry;
    }
  }
}

void Stock::catch_up(std::size_t tile) {
  const std::size_t tx = tile % tiles_x_, ty = tile / tiles_x_;
  for (std::uint32_t e = first_waiting_[tile]; e != kNone; e = waiting_[e].second) {
    const LaterMove& m = later_[waiting_[e].first];
    Sweep w;
    if (w.set(m.from, m.to, later_tools_[m.tool], origin_x_, origin_y_, spacing_, nx_, ny_)) cut_tile(w, tx, ty);
  }
  first_waiting_[tile] = kNone;
  last_waiting_[tile] = kNone;
}

float Stock::height(std::size_t i, std::size_t j) {
  const std::size_t tile = j / kTile * tiles_x_ + i / kTile;
  if (!later_.empty() && first_waiting_[tile] != kNone) catch_up(tile);
  return tile_heights(tile)[j % kTile * kTile + i % kTile];
}

double Stock::first_contact(const SimTool& tool, double x, double y) {
  return first_contact(tool, x, y, -kInf);
}

double Stock::first_contact(const SimTool& tool, double x, double y, double floor) {
  const bool vbit = tool.kind == SimTool::Kind::VBit;
  const double s = spacing_;
  const double slack = s * kSqrtHalf;
  const double r = (vbit ? tool.max_radius : tool.radius) + slack;
  const double fi0 = std::floor((x - r - origin_x_) / s), fi1 = std::ceil((x + r - origin_x_) / s);
  const double fj0 = std::floor((y - r - origin_y_) / s), fj1 = std::ceil((y + r - origin_y_) / s);
  double best = floor;
  if (!(fi1 >= 0.0) || !(fj1 >= 0.0) || !(fi0 < static_cast<double>(nx_)) || !(fj0 < static_cast<double>(ny_))) {
    return best;
  }
  const std::size_t i0 = static_cast<std::size_t>(std::max(fi0, 0.0));
  const std::size_t i1 = static_cast<std::size_t>(std::min(fi1, static_cast<double>(nx_ - 1)));
  const std::size_t j0 = static_cast<std::size_t>(std::max(fj0, 0.0));
  const std::size_t j1 = static_cast<std::size_t>(std::min(fj1, static_cast<double>(ny_ - 1)));

  const double quick = quick_slack(std::max({std::abs(x), std::abs(y), std::abs(origin_x_), std::abs(origin_y_),
                                             std::abs(r)}));
  const double reach2 = (r + quick) * (r + quick);
  // Past slack + tip the contact falls by 1 / tangent per unit of distance.
  const bool cone = vbit && tool.tan_half > 0.0;
  const double flat_part = slack + tool.tip_radius + quick;
  const auto contact_at = [&](std::size_t i, std::size_t j, double h) {
    const double px = origin_x_ + s * static_cast<double>(i);
    const double py = origin_y_ + s * static_cast<double>(j);
    const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
    if (!(d <= r)) return;
    double contact = h;
    if (vbit) contact -= std::max(d - slack - tool.tip_radius, 0.0) / tool.tan_half;
    best = std::max(best, contact);
  };
  // The grid point nearest (x, y) usually gives the answer at once.
  {
    const double ci = std::clamp(std::round((x - origin_x_) / s), static_cast<double>(i0), static_cast<double>(i1));
    const double cj = std::clamp(std::round((y - origin_y_) / s), static_cast<double>(j0), static_cast<double>(j1));
    const std::size_t i = static_cast<std::size_t>(ci), j = static_cast<std::size_t>(cj);
    contact_at(i, j, static_cast<double>(height(i, j)));
  }
  for (std::size_t ty = j0 / kTile; ty <= j1 / kTile; ++ty) {
    for (std::size_t tx = i0 / kTile; tx <= i1 / kTile; ++tx) {
      const std::size_t tile = ty * tiles_x_ + tx;
      if (!later_.empty() && first_waiting_[tile] != kNone) catch_up(tile);
      const double top = static_cast<double>(tile_max_[tile]);
      if (!(top > best)) continue;
      const std::size_t pi0 = std::max(i0, tx * kTile), pi1 = std::min(i1, tx * kTile + kTile - 1);
      const std::size_t pj0 = std::max(j0, ty * kTile), pj1 = std::min(j1, ty * kTile + kTile - 1);
      if (cone) {
        // Nearest point of the tile's box: even the tile's top, there,
        // must beat the best so far.
        const double bx0 = origin_x_ + s * static_cast<double>(pi0), bx1 = origin_x_ + s * static_cast<double>(pi1);
        const double by0 = origin_y_ + s * static_cast<double>(pj0), by1 = origin_y_ + s * static_cast<double>(pj1);
        const double ex = x < bx0 ? bx0 - x : (x > bx1 ? x - bx1 : 0.0);
        const double ey = y < by0 ? by0 - y : (y > by1 ? y - by1 : 0.0);
        const double within = flat_part + (top - best) * tool.tan_half;
        if (ex * ex + ey * ey > within * within) continue;
      }
      const float* heights = tile_heights(tile);
      for (std::size_t j = pj0; j <= pj1; ++j) {
        const double py = origin_y_ + s * static_cast<double>(j);
        const double ey = py - y;
        const std::size_t row = (j - ty * kTile) * kTile - tx * kTile;
        for (std::size_t i = pi0; i <= pi1; ++i) {
          const double h = static_cast<double>(heights[row + i]);
          if (!(h > best)) continue;
          const double ex = origin_x_ + s * static_cast<double>(i) - x;
          const double d2 = ex * ex + ey * ey;
          if (d2 > reach2) continue;
          if (cone) {
            const double within = flat_part + (h - best) * tool.tan_half;
            if (d2 > within * within) continue;
          }
          contact_at(i, j, h);
        }
      }
    }
  }
  return best;
}

namespace {

// The straight steps of at most five degrees of an arc, each given to
// `step(from, to)` in order.
template <class F>
void arc_steps(const SimPoint& from, const SimPoint& to, const SimMotion& motion, bool clockwise, F&& step) {
  const double cx = from.x + motion.i.value_or(0.0), cy = from.y + motion.j.value_or(0.0);
  const double radius = std::hypot(from.x - cx, from.y - cy);
  const double start = std::atan2(from.y - cy, from.x - cx);
  const double end = std::atan2(to.y - cy, to.x - cx);
  double sweep = end - start;
  if (clockwise && sweep >= -1e-9) sweep -= kTwoPi;
  if (!clockwise && sweep <= 1e-9) sweep += kTwoPi;
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kFiveDegrees)));
  SimPoint previous = from;
  for (int k = 1; k <= steps; ++k) {
    const double f = static_cast<double>(k) / steps;
    const double angle = start + sweep * f;
    const SimPoint p{cx + radius * std::cos(angle), cy + radius * std::sin(angle), from.z + (to.z - from.z) * f};
    step(previous, p);
    previous = p;
  }
}

}  // namespace

double cut_arc(Stock& stock, const SimPoint& from, const SimPoint& to, const SimMotion& motion, bool clockwise,
               const SimTool& tool) {
  double removed = 0.0;
  arc_steps(from, to, motion, clockwise,
            [&](const SimPoint& a, const SimPoint& b) { removed = std::max(removed, stock.cut(a, b, tool)); });
  return removed;
}

// ---------------------------------------------------------------------------
// Whole programs

std::vector<std::string_view> split_body_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  program_reader::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

double cut_program(Stock& stock, SimState& state, std::string_view program) {
  double removed = 0.0;
  program_reader::for_each_line(program, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (auto tool = parse_tool(line)) {
      state.tool = *tool;
      return;
    }
    const auto m = parse_motion(line);
    if (!m) return;
    const SimPoint to = moved_to(state.position, *m);
    double depth = 0.0;
    if (m->kind == SimMotion::Kind::Feed) {
      depth = stock.cut(state.position, to, state.tool);
    } else if (m->kind != SimMotion::Kind::Rapid) {
      depth = cut_arc(stock, state.position, to, *m, m->kind == SimMotion::Kind::Clockwise, state.tool);
    }
    if (state.tool.kind == SimTool::Kind::VBit) removed = std::max(removed, depth);
    state.position = to;
  });
  return removed;
}

namespace {

constexpr std::uint64_t kMotionBit = std::uint64_t{1} << 8;
constexpr int kValuesShift = 9;

}  // namespace

MotionList::MotionList(const std::vector<std::string_view>& lines) {
  lines_.reserve(lines.size());
  // Most motion lines carry three words; more room is taken as needed.
  values_.reserve(lines.size() * 3);
  for (const std::string_view line : lines) {
    const std::optional<SimMotion> m = parse_motion(line);  // none unless the line opens with a G word
    if (!m) {
      lines_.push_back(0);
      continue;
    }
    std::uint64_t packed = static_cast<std::uint64_t>(values_.size()) << kValuesShift | kMotionBit |
                           static_cast<std::uint64_t>(m->kind) << 6;
    const std::optional<double>* words[] = {&m->x, &m->y, &m->z, &m->f, &m->i, &m->j};
    for (int k = 0; k < 6; ++k) {
      if (!*words[k]) continue;
      packed |= std::uint64_t{1} << k;
      values_.push_back(**words[k]);
    }
    lines_.push_back(packed);
  }
}

std::optional<SimMotion> MotionList::operator[](std::size_t n) const {
  const std::uint64_t packed = lines_[n];
  if (!(packed & kMotionBit)) return std::nullopt;
  std::optional<SimMotion> m{SimMotion{}};
  m->kind = static_cast<SimMotion::Kind>(packed >> 6 & 3);
  std::optional<double>* words[] = {&m->x, &m->y, &m->z, &m->f, &m->i, &m->j};
  std::size_t at = static_cast<std::size_t>(packed >> kValuesShift);
  for (int k = 0; k < 6; ++k) {
    if (packed >> k & 1) *words[k] = values_[at++];
  }
  return m;
}

MotionList parse_motions(const std::vector<std::string_view>& lines) { return MotionList(lines); }

bool every_g_line_moves(const std::vector<std::string_view>& lines, const MotionList& motions) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (!motions[n] && program_reader::starts_with_g_word(lines[n])) return false;
  }
  return true;
}

std::optional<CutBounds> cut_bounds(const std::vector<std::string_view>& lines) {
  return cut_bounds(lines, parse_motions(lines));
}

std::optional<CutBounds> cut_bounds(const std::vector<std::string_view>& lines, const MotionList& motions) {
  SimTool tool;
  SimPoint at;
  std::optional<CutBounds> box;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (auto t = parse_tool(trim(lines[n]))) {
      tool = *t;
      continue;
    }
    const auto& m = motions[n];
    if (!m) continue;
    const SimPoint to = moved_to(at, *m);
    const double low = std::min(at.z, to.z);
    if (m->kind != SimMotion::Kind::Rapid && low < 0.0) {
      const double grow = tool.reach(low) + 2.0 * std::hypot(m->i.value_or(0.0), m->j.value_or(0.0));
      const CutBounds move{std::min(at.x, to.x) - grow, std::min(at.y, to.y) - grow, std::max(at.x, to.x) + grow,
                           std::max(at.y, to.y) + grow};
      if (!box) {
        box = move;
      } else {
        box->min_x = std::min(box->min_x, move.min_x);
        box->min_y = std::min(box->min_y, move.min_y);
        box->max_x = std::max(box->max_x, move.max_x);
        box->max_y = std::max(box->max_y, move.max_y);
      }
    }
    at = to;
  }
  return box;
}

void append_fixed(std::string& out, double value, unsigned decimals) {
  gcode::append_length64(out, value, std::min(decimals, 17u));
}

// ---------------------------------------------------------------------------
// Air-cut removal

namespace {

// A piece of a feed move. It starts where the piece before it ends, or, the
// first of its run, at the run's start; a long body has many, so that is
// not kept twice.
struct Piece {
  std::size_t line = 0;
  SimPoint to;
  double feed = 0.0;
  bool cutting = false;
  bool removed = false;
};

// Pieces of feed moves one after another, with nothing else between them.
struct Run {
  std::size_t first = 0;  // piece indices, end exclusive
  std::size_t end = 0;
  SimPoint start;  // where the first piece starts
};

bool is_rapid_line(std::string_view line, SimMotion* out = nullptr) {
  // The first word settles most lines, feed moves above all, unread.
  if (program_reader::motion_of(line) != 0) return false;
  auto m = parse_motion(line);
  if (!m || m->kind != SimMotion::Kind::Rapid) return false;
  if (out) *out = *m;
  return true;
}

// How far from its path a feed move of a long body is cut into the stock.
// A level move of a V-bit lies among others at its level, as the rings of a
// pocket or a clearing do, a fraction of the cutter's width apart (by
// default 0.4 of its radius): the points further from it than a quarter of
// the cutter's radius (and its flat tip) are nearer another, which cuts
// them deeper. Leaving them to that one spares most of the work of a wide
// cutter; where no move comes nearer, the stock stays higher than the real
// one, and moves there are judged as cutting. A move over ground that an
// earlier move of its own batch cleared is judged so too (see
// `Stock::cut_each`), which would cost a short body, all of one batch, the
// lifts over its retraced grooves: such a body is cut whole, quickly enough.
double narrow_band(const SimTool& tool, const SimPoint& a, const SimPoint& b) {
  if (tool.kind != SimTool::Kind::VBit || !(tool.tan_half > 0.0) || a.z != b.z) return kInf;
  return tool.tip_radius + 0.25 * tool.max_radius;
}

// Marks the removable pieces of one run.
void mark_run(std::vector<Piece>& pieces, const Run& run, const std::vector<std::string_view>& lines,
              const MotionList& motions, double tolerance, const CleanupParams& p) {
  const double safe = static_cast<double>(p.safe_z);
  const double u = p.mm;
  const auto rapid = [&](std::size_t n) { return motions[n] && motions[n]->kind == SimMotion::Kind::Rapid; };
  bool starts_low = true;
  for (std::size_t n = pieces[run.first].line; n-- > 0;) {
    if (starts_with_comment(lines[n])) continue;
    if (!rapid(n)) break;
    const SimMotion m = *motions[n];
    if (!m.z) continue;
    starts_low = !(*m.z >= safe - 0.001);
    break;
  }
  bool ends_with_retract = true;
  for (std::size_t n = pieces[run.end - 1].line + 1; n < lines.size(); ++n) {
    if (starts_with_comment(lines[n])) continue;
    if (!rapid(n)) {
      ends_with_retract = false;
    } else {
      const SimMotion m = *motions[n];
      ends_with_retract = m.z && *m.z >= safe - 0.001 && !m.x && !m.y;
    }
    break;
  }

  std::size_t k = run.first;
  while (k < run.end) {
    if (pieces[k].cutting) {
      ++k;
      continue;
    }
    std::size_t s = k;
    while (k < run.end && !pieces[k].cutting) ++k;
    std::size_t e = k;  // exclusive
    const bool at_start = s == run.first;
    const bool at_end = e == run.end;
    if (!at_start) ++s;  // guard piece beside the cutting one
    if (!at_end) --e;
    if (s >= e) continue;
    bool remove = false;
    if (at_start) {
      const bool stays_low = !at_end || !ends_with_retract;
      remove = !(starts_low && stays_low);
      // A stretch that reaches the run's end goes only when the tool is
      // lifted right after it; otherwise the next move would start in the
      // wrong place.
      if (at_end && !ends_with_retract) remove = false;
    } else if (at_end) {
      remove = ends_with_retract;
    } else {
      double feed_time = 0.0;
      for (std::size_t q = s; q < e; ++q) {
        const SimPoint& from = q == run.first ? run.start : pieces[q - 1].to;
        feed_time += length3(from, pieces[q].to) / std::max(pieces[q].feed, 1e-6);
      }
      const double start_z = (s == run.first ? run.start : pieces[s - 1].to).z, end_z = pieces[e - 1].to.z;
      const double rapid_time = (std::max(safe - start_z, 0.0) + std::max(safe - end_z, 0.0)) / (3000.0 * u);
      const double plunge_time =
          (2.0 * u + std::max(-end_z, 0.0)) / std::max(static_cast<double>(p.plunge_rate), 1e-6);
      remove = feed_time - rapid_time - plunge_time > tolerance;
    }
    if (remove) {
      for (std::size_t q = s; q < e; ++q) pieces[q].removed = true;
    }
  }
}

// Settles the pieces whose depth cannot change what `mark_run` removes:
// those of a stretch of unsettled pieces that lies within its run, between
// settled pieces, which cut, and whose feed time is no more than the
// tolerance and the least plunge back. However they are found, no piece of
// it goes: a stretch that does not start or end its run is removed only
// when its feed time, less the retract and the plunge, passes the
// tolerance, and the stretches outside it stay as they were.
void settle_short_stretches(std::vector<bool>& sure, const std::vector<Piece>& pieces, const std::vector<Run>& runs,
                            double tolerance, const CleanupParams& p) {
  const double least = tolerance + 2.0 * p.mm / std::max(static_cast<double>(p.plunge_rate), 1e-6);
  for (const Run& run : runs) {
    std::size_t k = run.first;
    while (k < run.end) {
      if (sure[k]) {
        ++k;
        continue;
      }
      const std::size_t s = k;
      double feed_time = 0.0;
      for (; k < run.end && !sure[k]; ++k) {
        const SimPoint& from = k == run.first ? run.start : pieces[k - 1].to;
        feed_time += length3(from, pieces[k].to) / std::max(pieces[k].feed, 1e-6);
      }
      // Well short of it, so that no rounding of the sums decides.
      if (s == run.first || k == run.end || !(feed_time <= least * (1.0 - 1e-9))) continue;
      for (std::size_t q = s; q < k; ++q) sure[q] = true;
    }
  }
}

class AirCutWriter {
 public:
  AirCutWriter(const CleanupParams& p) : p_(p), safe_(static_cast<double>(p.safe_z)) {}

  std::string write(const std::vector<std::string_view>& lines, const MotionList& motions,
                    const std::vector<Piece>& pieces,
                    const std::vector<std::pair<std::size_t, std::size_t>>& pieces_of_line, std::size_t size_hint) {
    out_.reserve(size_hint);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string_view line = lines[n];
      const auto& m = motions[n];
      if (!m) {
        out_ += line;
        out_ += '\n';
        continue;
      }
      const SimPoint to = moved_to(at_, *m);
      if (m->kind == SimMotion::Kind::Feed) {
        if (m->f) feed_ = *m->f;
        const auto [first, end] = pieces_of_line[n];
        bool any_removed = false;
        for (std::size_t q = first; q < end; ++q) any_removed = any_removed || pieces[q].removed;
        if (!any_removed && !lifted_) {
          out_ += line;
          if (m->f) {
            written_feed_ = *m->f;
          } else if (feed_known_ && (!written_feed_ || std::abs(*written_feed_ - feed_) > 1e-9)) {
            out_ += " F";
            append_fixed(out_, feed_, p_.decimals);
            written_feed_ = feed_;
          }
          out_ += '\n';
          at_safe_ = false;
        } else {
          write_pieces(pieces, first, end, at_);
        }
        if (m->f) feed_known_ = true;
      } else if (m->kind == SimMotion::Kind::Rapid) {
        const bool moves_xy = m->x || m->y;
        if (lifted_ && !moves_xy && m->z && *m->z < safe_ - 0.001) {
          at_ = to;
          continue;
        }
        out_ += line;
        out_ += '\n';
        if (moves_xy) lifted_ = false;
        if (m->z) at_safe_ = *m->z >= safe_ - 0.001;
        note_feed(*m);
      } else {
        if (lifted_) {
          // The arc starts where the tool would have been.
          reenter(at_);
        }
        out_ += line;
        out_ += '\n';
        at_safe_ = false;
        note_feed(*m);
      }
      at_ = to;
    }
    return std::move(out_);
  }

 private:
  void note_feed(const SimMotion& m) {
    if (!m.f) return;
    feed_ = *m.f;
    written_feed_ = *m.f;
    feed_known_ = true;
  }

  void retract() {
    out_ += "G0 Z";
    append_fixed(out_, safe_, p_.decimals);
    out_ += '\n';
    at_safe_ = true;
  }

  // From a lift back down at `start`.
  void reenter(const SimPoint& start) {
    if (!at_safe_) retract();
    out_ += "G0 X";
    append_fixed(out_, start.x, p_.decimals);
    out_ += " Y";
    append_fixed(out_, start.y, p_.decimals);
    out_ += '\n';
    if (start.z < safe_ - 0.001) {
      out_ += "G1 Z";
      append_fixed(out_, start.z, p_.decimals);
      out_ += " F";
      append_fixed(out_, static_cast<double>(p_.plunge_rate), p_.decimals);
      out_ += '\n';
      written_feed_ = static_cast<double>(p_.plunge_rate);
    }
    lifted_ = false;
    at_safe_ = false;
  }

  // The pieces of one line, which starts at `start`.
  void write_pieces(const std::vector<Piece>& pieces, std::size_t first, std::size_t end, const SimPoint& start) {
    std::size_t q = first;
    while (q < end) {
      if (pieces[q].removed) {
        if (!lifted_ && !at_safe_) retract();
        at_safe_ = true;
        lifted_ = true;
        while (q < end && pieces[q].removed) ++q;
        continue;
      }
      if (lifted_) reenter(q == first ? start : pieces[q - 1].to);
      std::size_t last = q;
      while (last + 1 < end && !pieces[last + 1].removed) ++last;
      out_ += "G1 X";
      append_fixed(out_, pieces[last].to.x, p_.decimals);
      out_ += " Y";
      append_fixed(out_, pieces[last].to.y, p_.decimals);
      out_ += " Z";
      append_fixed(out_, pieces[last].to.z, p_.decimals);
      out_ += " F";
      append_fixed(out_, pieces[last].feed, p_.decimals);
      out_ += '\n';
      written_feed_ = pieces[last].feed;
      lifted_ = false;
      at_safe_ = false;
      q = last + 1;
    }
  }

  const CleanupParams& p_;
  double safe_;
  std::string out_;
  SimPoint at_;
  double feed_ = 0.0;
  bool feed_known_ = false;
  std::optional<double> written_feed_;
  bool lifted_ = false;
  bool at_safe_ = false;
};

// Consecutive rapids keep only their last XY move; a repeated Z-only rapid
// within the block goes.
std::string collapse_rapids(std::string_view text) {
  const auto lines = split_body_lines(text);
  std::string out;
  out.reserve(text.size());
  std::size_t n = 0;
  while (n < lines.size()) {
    if (!is_rapid_line(lines[n])) {
      out += lines[n];
      out += '\n';
      ++n;
      continue;
    }
    // The block: rapids, with comments between them.
    std::size_t end = n;
    std::size_t last_xy = lines.size();
    for (std::size_t k = n; k < lines.size(); ++k) {
      SimMotion m;
      if (is_rapid_line(lines[k], &m)) {
        if (m.x || m.y) last_xy = k;
        end = k + 1;
      } else if (!starts_with_comment(lines[k])) {
        break;
      }
    }
    std::optional<std::string_view> last_z_only;
    for (std::size_t k = n; k < end; ++k) {
      SimMotion m;
      if (is_rapid_line(lines[k], &m)) {
        if (m.x || m.y) {
          if (k != last_xy) continue;
        } else {
          const std::string_view t = trim(lines[k]);
          if (last_z_only && *last_z_only == t) continue;
          last_z_only = t;
        }
      }
      out += lines[k];
      out += '\n';
    }
    n = end;
  }
  return out;
}

constexpr std::size_t kNoPiece = static_cast<std::size_t>(-1);

// Where the pieces of the feed moves are kept as they are made.
struct PieceRecord {
  std::vector<Piece>& pieces;
  std::vector<Run>& runs;
  std::vector<std::pair<std::size_t, std::size_t>>& pieces_of_line;  // per line
};

// Every straight move that the program cuts the stock with, in order: arcs
// in steps, feed moves in pieces, each given to `on_move(move, piece)` with
// its piece's number (kNoPiece for an arc's step). `tools` is filled anew
// and holds the moves' tools. With `record`, the pieces, their runs and
// every line's pieces are kept there, a piece marked as cutting at once
// when its depth decides nothing: with `plain` (no earlier program cut
// first) those of a flat tool and of a finishing pass.
template <class OnMove>
void walk_moves(const std::vector<std::string_view>& lines, const MotionList& motions, double u, bool plain,
                bool long_body, std::deque<SimTool>& tools, PieceRecord* record, OnMove&& on_move) {
  tools.assign(1, SimTool{});
  const auto move_of = [&](const SimPoint& a, const SimPoint& b, bool piece) {
    return Stock::Move{a, b, &tools.back(), !piece || !long_body ? kInf : narrow_band(tools.back(), a, b)};
  };
  std::size_t pieces = 0;
  SimTool tool;
  SimPoint at;
  double feed = 0.0;
  bool finishing = false;
  bool in_run = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    if (starts_with_comment(line)) {
      if (auto t = parse_tool(line)) {
        tool = *t;
        tools.push_back(tool);
      }
      if (!tool_comments::is_simulator_comment(line)) finishing = line.find("Finishing pass") != std::string_view::npos;
      continue;
    }
    const auto& m = motions[n];
    if (!m) {
      in_run = false;
      continue;
    }
    if (m->f) feed = *m->f;
    const SimPoint to = moved_to(at, *m);
    if (m->kind == SimMotion::Kind::Rapid) {
      in_run = false;
    } else if (m->kind != SimMotion::Kind::Feed) {
      in_run = false;
      arc_steps(at, to, *m, m->kind == SimMotion::Kind::Clockwise,
                [&](const SimPoint& a, const SimPoint& b) { on_move(move_of(a, b, false), kNoPiece); });
    } else {
      const double low = std::min({at.z, to.z, 0.0});
      const double piece_length = std::max(u, tool.reach(low));
      const double xy = std::hypot(to.x - at.x, to.y - at.y);
      const std::size_t count = static_cast<std::size_t>(std::max(1.0, std::ceil(xy / piece_length)));
      const bool always = plain && (tool.kind == SimTool::Kind::Flat || finishing);
      if (record) {
        if (!in_run) record->runs.push_back({pieces, pieces, at});
        record->pieces_of_line[n].first = pieces;
      }
      in_run = true;
      SimPoint from = at;
      for (std::size_t k = 1; k <= count; ++k) {
        const double f = static_cast<double>(k) / static_cast<double>(count);
        const SimPoint end = k == count ? to : SimPoint{at.x + (to.x - at.x) * f, at.y + (to.y - at.y) * f,
                                                        at.z + (to.z - at.z) * f};
        if (record) record->pieces.push_back({n, end, feed, always, false});
        on_move(move_of(from, end, true), pieces++);
        from = end;
      }
      if (record) {
        record->pieces_of_line[n].second = pieces;
        record->runs.back().end = pieces;
      }
    }
    at = to;
  }
}

// The moves already cut into the stock, kept by the cells of a coarse
// grid, so that a move can be shown to cut without the height grid. Every
// height of that grid is the stock top (Z 0) or one that some move cut,
// rounded to a float; so where each move added here leaves the stock above
// a level at a point, and the top is above it too, the height grid is
// above it at that point, but for the rounding that the caller allows for.
class EarlierCuts {
 public:
  EarlierCuts(const CutBounds& bounds, double mm) {
    const double width = std::max(bounds.max_x - bounds.min_x, 0.0);
    const double height = std::max(bounds.max_y - bounds.min_y, 0.0);
    cell_ = std::max(mm, std::sqrt(width * height / static_cast<double>(kMostCells)));
    origin_x_ = bounds.min_x;
    origin_y_ = bounds.min_y;
    nx_ = static_cast<std::size_t>(std::floor(width / cell_)) + 1;
    ny_ = static_cast<std::size_t>(std::floor(height / cell_)) + 1;
    first_.assign(nx_ * ny_, kNone);
    scale_ = std::max({std::abs(bounds.min_x), std::abs(bounds.min_y), std::abs(bounds.max_x),
                       std::abs(bounds.max_y)});
  }

  // Adds a move as the stock is cut by it. Past the room it keeps, or once
  // a cutter comes whose shape it does not follow, it stops keeping them
  // and shows nothing more.
  void add(const SimPoint& a, const SimPoint& b, const SimTool& tool) {
    if (full_) return;
    const double z_low = std::min(a.z, b.z);
    if (!(z_low < 0.0)) return;  // cuts nothing
    const bool vbit = tool.kind == SimTool::Kind::VBit;
    const double reach = tool.reach(z_low);
    if ((vbit && !(tool.tan_half > 0.0 && tool.tip_radius >= 0.0)) || !(reach >= 0.0) || !std::isfinite(reach) ||
        !std::isfinite(a.x + a.y + b.x + b.y + z_low) || moves_.size() >= kMostMoves) {
      full_ = true;
      return;
    }
    if (tools_.empty() || !same_tool(tools_.back(), tool)) tools_.push_back(tool);
    const auto index = static_cast<std::uint32_t>(moves_.size());
    moves_.push_back({a.x, a.y, b.x, b.y, z_low, static_cast<std::uint32_t>(tools_.size() - 1)});
    if (vbit) {
      cone_low_ = std::min(cone_low_, z_low);
      cone_reach_ = std::max(cone_reach_, reach);
      cone_tip_ = std::max(cone_tip_, tool.tip_radius);
      cone_tan_ = std::max(cone_tan_, tool.tan_half);
    } else {
      flat_low_ = std::min(flat_low_, z_low);
      flat_reach_ = std::max(flat_reach_, reach);
    }
    // The path is kept in every cell it crosses, row by row, each row
    // widened by far more than rounding.
    const double pad = 1e-6 * cell_ + 1e-9 * scale_;
    const double dy = b.y - a.y;
    const bool level = std::abs(dy) <= 1e-9 * cell_;
    const std::size_t r0 = row(std::min(a.y, b.y) - pad), r1 = row(std::max(a.y, b.y) + pad);
    for (std::size_t r = r0; r <= r1; ++r) {
      double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
      if (!level) {
        const double y0 = origin_y_ + cell_ * static_cast<double>(r) - pad;
        const double y1 = origin_y_ + cell_ * static_cast<double>(r + 1) + pad;
        const double t0 = std::clamp((y0 - a.y) / dy, 0.0, 1.0), t1 = std::clamp((y1 - a.y) / dy, 0.0, 1.0);
        const double xa = a.x + (b.x - a.x) * t0, xb = a.x + (b.x - a.x) * t1;
        x0 = std::max(x0, std::min(xa, xb));
        x1 = std::min(x1, std::max(xa, xb));
      }
      for (std::size_t c = column(x0 - pad), c1 = column(x1 + pad); c <= c1; ++c) {
        if (entries_.size() >= kMostEntries) {
          full_ = true;
          return;
        }
        std::uint32_t& first = first_[r * nx_ + c];
        entries_.push_back({index, first});
        first = static_cast<std::uint32_t>(entries_.size() - 1);
      }
    }
  }

  // Whether every move added leaves the stock at (x, y) above `level`,
  // and the stock top is above it as well.
  bool above(double x, double y, double level) const {
    if (full_ || !(level < 0.0)) return false;
    // How far from (x, y) a move can be and still reach down to `level`.
    double within = -1.0;
    if (level >= cone_low_) {
      within = std::min(cone_reach_, cone_tip_ + (level - cone_low_) * cone_tan_);
    }
    if (level >= flat_low_) within = std::max(within, flat_reach_);
    if (within < 0.0) return true;
    const double pad = 1e-6 * cell_ + 1e-9 * scale_;
    within += pad;
    const std::size_t c0 = column(x - within), c1 = column(x + within);
    for (std::size_t r = row(y - within), r1 = row(y + within); r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) {
        for (std::uint32_t e = first_[r * nx_ + c]; e != kNone; e = entries_[e].second) {
          const Cut& m = moves_[entries_[e].first];
          if (m.z_low > level) continue;
          // The cutter is at or below `level` within `near` of the path.
          const SimTool& tool = tools_[m.tool];
          double near = tool.reach(m.z_low) + pad;
          if (tool.kind == SimTool::Kind::VBit) {
            near = std::min(near, tool.tip_radius + (level - m.z_low) * tool.tan_half + pad);
          }
          const double dx = m.bx - m.ax, dy = m.by - m.ay;
          const double l2 = dx * dx + dy * dy;
          const double t = l2 > 0.0 ? std::clamp(((x - m.ax) * dx + (y - m.ay) * dy) / l2, 0.0, 1.0) : 0.0;
          const double ex = x - (m.ax + t * dx), ey = y - (m.ay + t * dy);
          if (ex * ex + ey * ey <= near * near) return false;
        }
      }
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // Room enough for large bodies, at most about 90 MB.
  static constexpr std::size_t kMostCells = std::size_t{1} << 20;
  static constexpr std::size_t kMostMoves = std::size_t{1} << 20;
  static constexpr std::size_t kMostEntries = std::size_t{1} << 22;

  struct Cut {
    double ax, ay, bx, by, z_low;
    std::uint32_t tool;
  };

  static bool same_tool(const SimTool& p, const SimTool& q) {
    return p.kind == q.kind && p.radius == q.radius && p.tan_half == q.tan_half && p.tip_radius == q.tip_radius &&
           p.max_radius == q.max_radius;
  }
  std::size_t column(double x) const { return cell_of(x - origin_x_, nx_); }
  std::size_t row(double y) const { return cell_of(y - origin_y_, ny_); }
  std::size_t cell_of(double offset, std::size_t n) const {
    const double k = std::floor(offset / cell_);
    if (!(k > 0.0)) return 0;
    return std::min(static_cast<std::size_t>(std::min(k, 1e15)), n - 1);
  }

  double cell_ = 1.0, origin_x_ = 0.0, origin_y_ = 0.0, scale_ = 0.0;
  std::size_t nx_ = 1, ny_ = 1;
  std::vector<std::uint32_t> first_;  // per cell, its newest entry
  core_types::ChunkedList<std::pair<std::uint32_t, std::uint32_t>, 14> entries_;  // (move, next entry)
  core_types::ChunkedList<Cut, 14> moves_;
  std::vector<SimTool> tools_;
  double cone_low_ = kInf, cone_reach_ = 0.0, cone_tip_ = 0.0, cone_tan_ = 0.0;
  double flat_low_ = kInf, flat_reach_ = 0.0;
  bool full_ = false;
};

// Whether `Stock::cut_each` is sure to find the move cutting more than
// `enough` from the height grid left by the moves in `earlier`: at some
// grid point within the move's reach, ahead of its start (where it cuts
// even when it carries on from the move before it), the stock stands more
// than `enough` above its cutter by every one of them. Points a quarter,
// half, three quarters and all the way along it are tried.
bool surely_cuts(const Stock::Move& move, double enough, const EarlierCuts& earlier, const Stock& stock) {
  const SimTool& tool = *move.tool;
  const SimPoint& a = move.from;
  const SimPoint& b = move.to;
  const double z_low = std::min(a.z, b.z);
  const bool vbit = tool.kind == SimTool::Kind::VBit;
  if (!(z_low < 0.0) || (vbit && !(tool.tan_half > 0.0))) return false;
  const double r = std::min(tool.reach(z_low), move.narrow);
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double l2 = dx * dx + dy * dy;
  const bool point_like = l2 <= 1e-14;
  const double s = stock.spacing(), ox = stock.origin_x(), oy = stock.origin_y();
  // Far more than the rounding of the heights kept as floats and of the
  // few steps that measure them.
  const double slack = 1e-6 * (1.0 + std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y),
                                                std::abs(a.z), std::abs(b.z), std::abs(ox), std::abs(oy), r}));
  for (const double f : {0.5, 0.25, 0.75, 1.0}) {
    const double fi = std::round((a.x + dx * f - ox) / s), fj = std::round((a.y + dy * f - oy) / s);
    if (!(fi >= 0.0 && fi < static_cast<double>(stock.columns()) && fj >= 0.0 &&
          fj < static_cast<double>(stock.rows()))) {
      continue;
    }
    const double px = ox + s * fi, py = oy + s * fj;
    double t = a.z <= b.z ? 0.0 : 1.0;
    if (!point_like) {
      const double along = (px - a.x) * dx + (py - a.y) * dy;
      if (!(along > 0.0)) continue;
      t = std::clamp(along / l2, 0.0, 1.0);
    }
    const double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
    const double d = std::sqrt(ex * ex + ey * ey);
    if (!(d < r - slack)) continue;
    double z = a.z + dz * t;
    if (vbit) z += std::max(d - tool.tip_radius, 0.0) / tool.tan_half;
    if (earlier.above(px, py, z + enough + slack)) return true;
    if (point_like) break;
  }
  return false;
}

// The refusal of a program whose cuts reach beyond any machine or whose feed
// moves are too long to check piece by piece (a piece is at least `mm`
// long); none otherwise. Both are found before any stock is made.
std::optional<std::string> air_cut_refusal(const CutBounds& bounds, const std::vector<std::string_view>& lines,
                                           const MotionList& motions, double mm) {
  namespace limits = work_limits;
  const double reach = limits::kMachineReachMm * mm;
  for (const double c : {bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y}) {
    if (std::fabs(c) > reach) return limits::skipped_line(limits::beyond_machine_reach("program"));
  }
  double pieces = 0.0;
  SimPoint at;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const auto& m = motions[n];
    if (!m) continue;
    const SimPoint to = moved_to(at, *m);
    if (m->kind == SimMotion::Kind::Feed) {
      pieces += std::max(1.0, std::ceil(std::hypot(to.x - at.x, to.y - at.y) / mm));
    }
    at = to;
  }
  if (!(pieces <= static_cast<double>(limits::kMaxSimulatedPieces))) {
    return limits::skipped_line(limits::too_much_work("air-cut check", limits::kMaxSimulatedPieces,
                                                      "pieces of feed moves", "the length of the moves"));
  }
  return std::nullopt;
}

}  // namespace

std::string drop_air_cuts_from(double tolerance_minutes, std::optional<std::string_view> prior,
                               std::string_view program, const CleanupParams& params) {
  const auto lines = split_body_lines(program);
  const auto motions = parse_motions(lines);
  if (!every_g_line_moves(lines, motions)) return std::string(program);
  const auto bounds = cut_bounds(lines, motions);
  if (!bounds) return std::string(program);
  const double u = params.mm;
  if (auto refusal = air_cut_refusal(*bounds, lines, motions, u)) {
    return work_limits::with_skipped_line(program, *refusal);
  }
  Stock stock = Stock::over(*bounds, u);
  if (prior) {
    SimState state;
    cut_program(stock, state, *prior);
  }

  std::vector<Piece> pieces;
  // Generous room: pages that no piece uses are never touched.
  pieces.reserve(lines.size() * 2);
  std::vector<Run> runs;
  std::vector<std::pair<std::size_t, std::size_t>> pieces_of_line(lines.size(), {0, 0});
  PieceRecord record{pieces, runs, pieces_of_line};
  const bool long_body = lines.size() > kMovesPerBatch;
  const double enough = 0.02 * u;
  // Tools live in a list that never moves its elements.
  std::deque<SimTool> tools;

  // First the pieces that are sure to cut, each shown so against the moves
  // before it, or whose depth decides nothing, are settled; then the
  // others note where they read the stock.
  std::vector<bool> sure;
  {
    std::optional<EarlierCuts> earlier;
    if (!prior) earlier.emplace(*bounds, u);
    walk_moves(lines, motions, u, !prior, long_body, tools, &record, [&](const Stock::Move& move, std::size_t piece) {
      if (piece != kNoPiece) {
        sure.push_back(pieces[piece].cutting || (earlier && surely_cuts(move, enough, *earlier, stock)));
      }
      if (earlier) earlier->add(move.from, move.to, *move.tool);
    });
  }
  settle_short_stretches(sure, pieces, runs, tolerance_minutes, params);
  std::size_t moves = 0;
  walk_moves(lines, motions, u, !prior, long_body, tools, nullptr, [&](const Stock::Move& move, std::size_t piece) {
    if (piece != kNoPiece && !sure[piece]) stock.note_read(move, moves);
    ++moves;
  });

  // Then every move is cut in batches; an unsettled feed piece learns
  // whether it cut when its batch is made.
  std::vector<Stock::Move> batch;
  std::vector<std::size_t> piece_of_move;
  batch.reserve(std::min(kMovesPerBatch, moves));
  piece_of_move.reserve(batch.capacity());
  std::size_t batch_first = 0;
  const auto cut_batch = [&] {
    const std::vector<double> removed = stock.cut_each(batch, enough, batch_first);
    for (std::size_t k = 0; k < batch.size(); ++k) {
      if (piece_of_move[k] != kNoPiece && removed[k] > enough) pieces[piece_of_move[k]].cutting = true;
    }
    batch_first += batch.size();
    batch.clear();
    piece_of_move.clear();
  };
  walk_moves(lines, motions, u, !prior, long_body, tools, nullptr, [&](const Stock::Move& move, std::size_t piece) {
    batch.push_back(move);
    batch.back().settled = piece == kNoPiece || sure[piece];
    piece_of_move.push_back(piece);
    if (batch.size() >= kMovesPerBatch) cut_batch();
  });
  if (!batch.empty()) cut_batch();
  for (const Run& run : runs) mark_run(pieces, run, lines, motions, tolerance_minutes, params);

  AirCutWriter writer(params);
  return collapse_rapids(writer.write(lines, motions, pieces, pieces_of_line, program.size() + program.size() / 8));
}

double program_minutes(std::string_view header, std::string_view body, const CleanupParams& params, bool clean,
                       double feed) {
  std::string text;
  text.reserve(header.size() + body.size() + 1);
  text += header;
  text += '\n';
  text += body;
  if (clean) text = drop_air_cuts_from(0.05, std::nullopt, text, params);
  const double u = params.mm;
  const double rapid_rate = 3000.0 * u;
  double rate = std::max(feed, 1e-6);
  double minutes = 0.0;
  std::optional<SimPoint> at;
  program_reader::for_each_line(text, [&](std::string_view line) {
    const auto m = parse_motion(line);
    if (!m) return;
    if (!at) at = SimPoint{m->x.value_or(0.0), m->y.value_or(0.0), static_cast<double>(params.safe_z)};
    const SimPoint to = moved_to(*at, *m);
    if (m->f) rate = std::max(*m->f, 1e-6);
    const double length = length3(*at, to);
    if (m->kind == SimMotion::Kind::Rapid) {
      minutes += length / rapid_rate;
    } else if (at->z > 2.0 * u && std::hypot(to.x - at->x, to.y - at->y) < 1e-9 && to.z < 2.0 * u) {
      minutes += (at->z - 2.0 * u) / rapid_rate + (2.0 * u - to.z) / rate;
    } else {
      minutes += length / rate;
    }
    at = to;
  });
  return minutes;
}

std::string clean_plug_program(std::string_view body, std::string_view unit_text, unsigned decimals, float safe_z,
                               float plunge_rate) {
  return core::geometry::with_clipper_unit_precision(unit_text, [&] {
    const double mm = 100.0 / core::geometry::clipper_multiplier();
    const CleanupParams params{decimals, mm, safe_z, plunge_rate};
    return merge_feed_moves(drop_air_cuts_from(0.05, std::nullopt, body, params), mm);
  });
}

}  // namespace core::gcode::vcarve
