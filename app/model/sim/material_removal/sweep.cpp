/*
 * Cuts the moves of a program into a grid of heights that start at 0 and only go down until a
 * rewind clears them. follow_playhead compares the stamped position with the target, turns the
 * segments between them into stamps and hands these over in batches. apply_stamps splits the rows
 * of a batch into separate bands, on several threads when the work is large, and stamp_band lowers
 * the cells and updates the wall fields of one band. The changed rectangles are joined on the way
 * back and end up in sim.dirty, with a new height_serial to announce them.
 */
#include "app/model/sim/material_removal/sweep.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

#include "core/gcode/text/indexed_workers.hpp"

namespace app::sim::material_removal {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMiss = 1.0f;  // any height >= 0 leaves the cell alone

// Starts inside out, so the first add sets both ends and an untouched span is empty. A NaN bound
// also counts as empty, because the negated comparison fails for it.
struct Span {
  float lo = kInf;
  float hi = -kInf;
  bool empty() const { return !(lo <= hi); }
  void add(float a, float b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
};

// x with lo_rhs <= x * coef <= hi_rhs; `all` when coef is about zero and the
// condition holds for every x.
Span solve_band(float coef, float lo_rhs, float hi_rhs) {
  Span s;
  if (std::fabs(coef) > 1e-12f) {
    // A negative coef swaps the bounds, hence the min and max: coef -2 with -4..6 gives 2 and -3,
    // so the span is -3..2.
    const float a = lo_rhs / coef;
    const float b = hi_rhs / coef;
    s.lo = std::min(a, b);
    s.hi = std::max(a, b);
  } else if (lo_rhs <= 0.0f && 0.0f <= hi_rhs) {
    s.lo = -kInf;
    s.hi = kInf;
  }
  return s;
}

// The x extent of the stamp's capsule on the row at height Y.
Span row_span(const Stamp& st, float y) {
  // The capsule is two end discs and the rectangle between them. It is convex, so its pieces on
  // one row join into a single interval and widening one span loses nothing.
  Span span;
  const float r2 = st.reach * st.reach;
  const float ends[2][2] = {{st.start[0], st.start[1]}, {st.start[0] + st.delta[0], st.start[1] + st.delta[1]}};
  for (const auto& e : ends) {
    const float dy = y - e[1];
    // A row farther than reach from the end misses its disc. With reach 5 and dy 3 the half width
    // is 4.
    if (r2 >= dy * dy) {
      const float w = std::sqrt(r2 - dy * dy);
      span.add(e[0] - w, e[0] + w);
    }
  }
  if (st.len2 > 1e-12f) {
    const float sx = st.start[0];
    const float dyr = y - st.start[1];
    const float dx = st.delta[0];
    const float dy = st.delta[1];
    // 0 <= u·dx + dyr·dy <= len2 with u = x - sx
    const Span along = solve_band(dx, -dyr * dy, st.len2 - dyr * dy);
    // |u·dy - dyr·dx| <= reach·sqrt(len2)
    const float band = st.reach * std::sqrt(st.len2);
    const Span across = solve_band(dy, dyr * dx - band, dyr * dx + band);
    const float lo = std::max(along.lo, across.lo);
    const float hi = std::min(along.hi, across.hi);
    if (!along.empty() && !across.empty() && lo <= hi) span.add(sx + lo, sx + hi);
  }
  return span;
}

// The parameter of the point of the move nearest to p, and the squared
// distance to it.
struct Nearest {
  float t = 0.0f;
  float d2 = 0.0f;
};

// clamp(along / len2, 0, 1) for len2 > 0. Past either end the quotient
// would only be clamped, so it is taken only between them: most cells of a
// short move lie beyond its ends.
[[gnu::always_inline]] inline float clamped_fraction(float along, float len2) {
  // A NaN fails the first test and is sent through the same division and clamp as the plain
  // formula, instead of being turned into 0.
  if (!(along > 0.0f)) return along == along ? 0.0f : std::clamp(along / len2, 0.0f, 1.0f);
  if (along >= len2) return 1.0f;
  return std::clamp(along / len2, 0.0f, 1.0f);
}

// px and py are relative to the start of the move. For a delta of (10, 0) and p = (4, 3), t is 40
// / 100 = 0.4 and d2 is 9. A move without horizontal length keeps t = 0.
Nearest nearest_on_move(const Stamp& st, float px, float py) {
  Nearest n;
  if (st.len2 > 1e-12f) n.t = clamped_fraction(px * st.delta[0] + py * st.delta[1], st.len2);
  const float qx = px - n.t * st.delta[0];
  const float qy = py - n.t * st.delta[1];
  n.d2 = qx * qx + qy * qy;
  return n;
}

float swept_flat(const Stamp& st, const Nearest& n) {
  const float r2 = st.radius * st.radius;
  if (n.d2 > r2) return kMiss;
  if (st.len2 > 1e-12f) {
    if (st.dz == 0.0f) return st.z0;  // level: the same height wherever it hits
    // w is how far, as a fraction of the move, the disc's centre can be from t and still cover the
    // cell. Height is linear in t, so the lower end of that stretch decides. Radius 5, length 10,
    // d2 9 and t 0.5 give w = 0.4 and the stretch 0.1..0.9; falling from 0 by 10 leaves -9.
    const float w = std::sqrt(std::max(r2 - n.d2, 0.0f)) / std::sqrt(st.len2);
    return std::min(st.z0 + st.dz * std::clamp(n.t - w, 0.0f, 1.0f), st.z0 + st.dz * std::min(n.t + w, 1.0f));
  }
  return std::min(st.z0, st.z0 + st.dz);
}

float swept_shaped(const Stamp& st, float px, float py) {
  const CutterShape& sh = st.shape;
  const float k_out = sh.outer_radius() + 0.00001f;
  const float k2 = k_out * k_out;
  if (st.len2 > 1e-12f) {
    // Left unclamped, because the sloped case below builds its interval around the true foot of
    // the perpendicular, which may lie beyond the ends.
    const float tu = (px * st.delta[0] + py * st.delta[1]) / st.len2;
    {
      const float tc = std::clamp(tu, 0.0f, 1.0f);
      const float qx = px - tc * st.delta[0];
      const float qy = py - tc * st.delta[1];
      if (std::sqrt(qx * qx + qy * qy) > st.radius) return kMiss;
    }
    // On a sloped move the nearest point need not cut deepest. The height over the cell is
    // therefore tried at both ends of the covered stretch and at the points where the cutter's
    // profile can make it lowest, and the smallest result wins.
    if (std::fabs(st.dz) > 0.0001f) {
      const float cross = py * st.delta[0] - px * st.delta[1];
      // The squared distance from the cell to the line of the move: delta (10, 0) and p = (4, 3)
      // give cross 30 and 900 / 100 = 9.
      const float perp2 = cross * cross / st.len2;
      if (perp2 > k2) return kMiss;
      const float root_len = std::sqrt(st.len2);
      const float w = std::sqrt(k2 - perp2) / root_len;
      const float ta = std::max(tu - w, 0.0f);
      const float tb = std::min(tu + w, 1.0f);
      if (ta > tb) return kMiss;
      const auto h = [&](float t) { return swept_height(st, px, py, t, ta, tb); };
      float z = std::min(h(ta), h(tb));
      // The drop per unit of horizontal travel, positive when the move descends; positive m puts
      // the candidates below past tu.
      const float m = -st.dz / root_len;
      const float perp = std::sqrt(perp2);
      const auto slope_candidate = [&] {
        const float k = sh.s * m;
        // On a cone the lowest point is at offset d with d / sqrt(perp² + d²) = k, so d = perp·k /
        // sqrt(1 - k²): perp 3 and k 0.6 give 2.25. From |k| = 1 on there is no such point and the
        // ends decide.
        if (std::fabs(k) < 1.0f) z = std::min(z, h(tu + perp * k / std::sqrt(1.0f - k * k) / root_len));
      };
      switch (sh.kind) {
        case CutterKind::Ball:
          // On a ball, with R² = big_r² - perp2, the height is lowest where d / sqrt(R² - d²) = m,
          // so d = m·R / sqrt(m² + 1). big_r 5, perp2 9 and m 0.75 give R = 4 and d = 2.4.
          z = std::min(z, h(tu + m * std::sqrt(std::max(sh.big_r * sh.big_r - perp2, 0.0f)) /
                                     std::sqrt(m * m + 1.0f) / root_len));
          break;
        case CutterKind::Vee:
          if (sh.s > 1e-9f) {
            slope_candidate();
            if (perp2 < sh.rt * sh.rt) {
              // The offsets at which the cell is exactly rt from the axis, ahead and behind. A low
              // point at a joint of the profile has no zero slope, so it has to be tried by
              // itself.
              const float v = std::sqrt(sh.rt * sh.rt - perp2) / root_len;
              z = std::min(z, std::min(h(tu - v), h(tu + v)));
            }
          }
          break;
        case CutterKind::TaperedBall:
          if (sh.s > 1e-9f) {
            slope_candidate();
            if (perp2 < sh.rb * sh.rb) {
              z = std::min(z, h(tu + m * std::sqrt(sh.rb * sh.rb - perp2) / std::sqrt(m * m + 1.0f) / root_len));
            }
          }
          break;
        case CutterKind::Flat: break;
      }
      return z;
    }
    // Nearly level: the depth barely varies along the move, so one look at the profile from the
    // nearest point replaces the search.
    const float t = std::clamp(tu, 0.0f, 1.0f);
    const float qx = px - t * st.delta[0];
    const float qy = py - t * st.delta[1];
    const float d2 = qx * qx + qy * qy;
    if (d2 > k2) return kMiss;
    return sh.profile(std::sqrt(d2), st.z0 + st.dz * t);
  }
  const float p2 = px * px + py * py;
  if (std::fabs(st.dz) <= 0.0001f) {
    if (p2 > k2) return kMiss;
    return sh.profile(std::sqrt(p2), st.z0);
  }
  const float qx = px - st.delta[0];
  const float qy = py - st.delta[1];
  const float q2 = qx * qx + qy * qy;
  // A plunge is judged at its start and its end. kMiss lies above any cut, so an end that misses
  // loses the min.
  const float za = p2 <= k2 ? sh.profile(std::sqrt(p2), st.z0) : kMiss;
  const float zb = q2 <= k2 ? sh.profile(std::sqrt(q2), st.z0 + st.dz) : kMiss;
  return std::min(za, zb);
}

// Whether no coverage of the stamp could change the wall fields of cell i:
// its edge is whole and the floors the stamp feeds are whole at its depth.
bool walls_settled(const Fields& f, std::uint64_t i, const Stamp& st, float tol) {
  // Coverage only grows until a deeper floor replaces it, so 1 is final at a given depth. With a
  // tolerance of 0.01 and a floor at -2, a stamp at -2.005 counts as the same floor.
  if (f.edge[i] < 1.0f) return false;
  if (st.feeds_step && (st.zmin < f.step_z[i] - tol || f.step_edge[i] < 1.0f)) return false;
  if (st.feeds_ball && (st.zmin < f.ball_z[i] - tol || f.ball_edge[i] < 1.0f)) return false;
  return true;
}

// The squared distance from a cut edge within which a cell's coverage comes
// out as exactly 1 however the arithmetic rounds: the coverage is 1 from
// radius - ramp inwards, and both bounds are taken one step towards zero,
// so a cell inside needs neither the root nor the division.
float whole_coverage_d2(float radius, float ramp) {
  const float inner = std::nextafter(radius - ramp, 0.0f);
  // With a radius no larger than the ramp no cell is wholly covered; -1 makes the caller's
  // comparison fail for any squared distance.
  if (!(inner > 0.0f)) return -1.0f;
  return std::nextafter(inner * inner, 0.0f);
}

}  // namespace

BandContext BandContext::of(const MaterialRemovalSimulator& sim) {
  BandContext c;
  c.cols = sim.cols;
  c.origin[0] = sim.origin[0];
  c.origin[1] = sim.origin[1];
  c.cell = sim.cell;
  c.thickness = sim.thickness;
  // The ramp follows the cell size, three cells to each side of a cut edge, while the two lengths
  // below follow unit_scale.
  c.ramp = 3.0f * sim.cell;
  c.floor_tolerance = 0.01f * sim.unit_scale;
  c.through_offset = 0.75f * sim.unit_scale;
  return c;
}

// Index 0 of the fields is column 0 of first_row. Stamps are applied in list order, because the
// step and ball fields depend on what earlier stamps left.
DirtyRect stamp_band(const Fields& f, std::uint64_t first_row, const BandContext& ctx,
                     const std::vector<Stamp>& stamps) {
  DirtyRect rect;
  const std::uint64_t end_row = first_row + f.rows;
  for (const Stamp& st : stamps) {
    const bool flat = st.shape.kind == CutterKind::Flat;
    // A move wholly below the cut level has itself as its edge.
    const bool edge_is_move = st.edge && st.edge->x == st.start[0] && st.edge->y == st.start[1] &&
                              st.edge->dx == st.delta[0] && st.edge->dy == st.delta[1] &&
                              st.edge->len2 == st.len2;
    const std::uint64_t r_from = std::max(st.row0, first_row);
    const std::uint64_t r_to = std::min(st.row1 + 1, end_row);
    const float outer = st.radius + ctx.ramp;
    const float outer2 = outer * outer;
    const float whole2 = whole_coverage_d2(st.radius, ctx.ramp);
    const float ramp_width = 2.0f * ctx.ramp;
    for (std::uint64_t row = r_from; row < r_to; ++row) {
      const float y = ctx.origin[1] + (static_cast<float>(row) + 0.5f) * ctx.cell;
      const Span span = row_span(st, y);
      if (span.empty()) continue;
      // Rounds outwards with spare columns, so float error cannot drop a cell at the rim. Origin
      // 0, cell 1 and a span of 3.2..6.8 give columns 1..8, though only the centres of 3..6 lie
      // inside.
      const float a = std::floor((span.lo - ctx.origin[0]) / ctx.cell - 1.5f);
      const float b = std::ceil((span.hi - ctx.origin[0]) / ctx.cell + 0.5f);
      // Drops a negative b before the cast to unsigned, which could not hold it; NaN fails these
      // tests too.
      if (!(b >= static_cast<float>(st.col0)) || !(a <= static_cast<float>(st.col1))) continue;
      const std::uint64_t c_from = std::max(static_cast<std::uint64_t>(std::max(a, 0.0f)), st.col0);
      const std::uint64_t c_to = std::min(static_cast<std::uint64_t>(b), st.col1);
      const std::uint64_t base = (row - first_row) * ctx.cols;
      const float py = y - st.start[1];
      // The columns changed on this row, entered in the rectangle once.
      std::uint64_t changed_from = std::numeric_limits<std::uint64_t>::max();
      std::uint64_t changed_to = 0;
      const auto mark = [&](std::uint64_t col) {
        changed_from = std::min(changed_from, col);
        changed_to = col;
      };
      for (std::uint64_t col = c_from; col <= c_to; ++col) {
        const std::uint64_t i = base + col;
        const float h = f.heights[i];
        // A cell already at the stamp's depth whose walls are settled stays
        // as it is wherever it lies: most cells a long job passes over again.
        if (!(h > st.zmin) && (!st.edge || walls_settled(f, i, st, ctx.floor_tolerance))) continue;
        const float x = ctx.origin[0] + (static_cast<float>(col) + 0.5f) * ctx.cell;
        const float px = x - st.start[0];
        bool changed = false;
        // Filled only when the height is examined; have_near stops the wall step from using it
        // otherwise.
        Nearest near;
        bool have_near = false;
        if (h > st.zmin) {
          float z = 0.0f;
          if (flat) {
            near = nearest_on_move(st, px, py);
            have_near = true;
            z = swept_flat(st, near);
          } else {
            z = swept_shaped(st, px, py);
          }
          if (z < 0.0f) {
            float zc = std::min(z, 0.0f);
            // Cuts that reach the bottom all get one depth beneath it: thickness 10 and an offset
            // of 0.75 turn -9.99995 into -10.75. A repeated through cut then changes nothing.
            if (zc <= -ctx.thickness + 0.0001f) zc = -ctx.thickness - ctx.through_offset;
            if (zc < h) {
              f.heights[i] = zc;
              changed = true;
            }
          }
        }
        if (st.edge) {
          const Edge& e = *st.edge;
          float dist2 = 0.0f;
          if (edge_is_move && have_near) {
            dist2 = near.d2;  // the same sum as below
          } else {
            const float qx = x - e.x;
            const float qy = y - e.y;
            const float t = e.len2 > 1e-12f ? clamped_fraction(qx * e.dx + qy * e.dy, e.len2) : 0.0f;
            const float rx = qx - t * e.dx;
            const float ry = qy - t * e.dy;
            dist2 = rx * rx + ry * ry;
          }
          // Beyond the ramp the coverage is 0, which changes no field.
          if (dist2 >= outer2) {
            // The height may already have been lowered above, so the column is entered before the
            // wall fields are skipped.
            if (changed) mark(col);
            continue;
          }
          // Coverage falls from 1 to 0 across the edge: with radius 5 and ramp 1.5 it is 1 at 3.5,
          // 0.75 at 4.25, 0.5 at 5 and 0 at 6.5.
          const float cv = dist2 <= whole2
                               ? 1.0f
                               : std::clamp(0.5f - (std::sqrt(dist2) - st.radius) / ramp_width, 0.0f, 1.0f);
          const float tol = ctx.floor_tolerance;
          // A stamp counts if it is deeper than the floor by more than the tolerance, or level
          // with a floor not yet wholly covered. With a floor at -2 and tolerance 0.01, -2.5
          // replaces it, -1.995 can only raise its coverage and -1 is ignored.
          const bool step = st.feeds_step && (st.zmin < f.step_z[i] - tol ||
                                              (f.step_edge[i] < 1.0f && st.zmin < f.step_z[i] + tol));
          const bool ball = st.feeds_ball && (st.zmin < f.ball_z[i] - tol ||
                                              (f.ball_edge[i] < 1.0f && st.zmin < f.ball_z[i] + tol));
          if (f.edge[i] < 1.0f && cv > f.edge[i]) {
            f.edge[i] = cv;
            changed = true;
          }
          if (step && cv > 0.0f) {
            // A deeper floor brings its own coverage, even when that is lower than the old one.
            if (st.zmin < f.step_z[i] - tol) {
              changed = changed || f.step_z[i] != st.zmin || f.step_edge[i] != cv;
              f.step_z[i] = st.zmin;
              f.step_edge[i] = cv;
            } else if (cv > f.step_edge[i]) {
              f.step_edge[i] = cv;
              changed = true;
            }
          }
          if (ball && cv > 0.0f) {
            if (st.zmin < f.ball_z[i] - tol) {
              changed = changed || f.ball_z[i] != st.zmin || f.ball_edge[i] != cv;
              f.ball_z[i] = st.zmin;
              f.ball_edge[i] = cv;
            } else if (cv > f.ball_edge[i]) {
              f.ball_edge[i] = cv;
              changed = true;
            }
          }
        }
        if (changed) mark(col);
      }
      if (changed_from <= changed_to) rect = rect.united(DirtyRect{changed_from, row, changed_to + 1, row + 1});
    }
  }
  return rect;
}

std::uint64_t stamp_thread_limit() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min<std::uint64_t>(cores, 8);
}

DirtyRect apply_stamps(MaterialRemovalSimulator& sim, const std::vector<Stamp>& stamps, const ApplyOptions& options) {
  if (stamps.empty() || sim.cell_count() == 0) return {};
  const std::size_t n = sim.heights.size();
  // The bands index all six lists with the same cell number, so lists of another length are reset
  // first.
  if (sim.edge.size() != n || sim.step_edge.size() != n || sim.step_z.size() != n || sim.ball_edge.size() != n ||
      sim.ball_z.size() != n) {
    reset_edge_fields(sim);
  }
  std::uint64_t r0 = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t r1 = 0;
  std::uint64_t work = 0;
  for (const Stamp& st : stamps) {
    r0 = std::min(r0, st.row0);
    r1 = std::max(r1, st.row1);
    work += (st.col1 - st.col0 + 1) * (st.row1 - st.row0 + 1);
  }
  // Gives up when the heights do not reach the last stamped row, which would put the bands past
  // the end of the lists.
  if (r1 < r0 || n < (r1 + 1) * sim.cols) return {};
  const BandContext ctx = BandContext::of(sim);
  const std::uint64_t limit = options.max_threads == 0 ? stamp_thread_limit() : options.max_threads;
  const std::uint64_t threads = work >= kParallelWork ? limit : 1;
  const std::uint64_t rows = r1 + 1 - r0;
  const std::uint64_t workers = std::min(std::max<std::uint64_t>(rows, 1), threads);
  if (workers < 2) return stamp_band(sim.band_fields(r0, rows), r0, ctx, stamps);

  // Aims at about four bands per worker, of at least two rows. 100 rows and 4 workers give bands
  // of 6 rows, 17 in all, the last with 4.
  const std::uint64_t band_rows = std::max<std::uint64_t>(rows / (4 * workers), 2);
  const std::uint64_t band_count = (rows + band_rows - 1) / band_rows;
  const auto band_first = [&](std::uint64_t k) { return r0 + k * band_rows; };
  const auto band_size = [&](std::uint64_t k) { return std::min(band_rows, r1 + 1 - band_first(k)); };
  std::vector<Fields> fields(band_count);
  // All band pointers are fetched before the workers start, so the workers need not touch sim;
  // their rows do not overlap, so no lock is needed.
  for (std::uint64_t k = 0; k < band_count; ++k) fields[k] = sim.band_fields(band_first(k), band_size(k));
  std::vector<DirtyRect> rects(band_count);
  // char rather than bool, because vector<bool> packs its flags into shared words and workers
  // setting neighbouring ones would race.
  std::vector<char> done(band_count, 0);
  const std::uint64_t cols = sim.cols;

  // A failing worker puts its current band back as it was, so that the
  // caller can stamp it again from the start.
  const auto worker = [&](std::size_t w) {
    // Worker w takes every workers-th band: of 17 bands and 4 workers, worker 1 gets 1, 5, 9 and
    // 13. This spreads costly regions over the threads.
    for (std::uint64_t k = w; k < band_count; k += workers) {
      const Fields& f = fields[k];
      const std::size_t cells = f.rows * cols;
      float* lists[6] = {f.heights, f.edge, f.step_edge, f.step_z, f.ball_edge, f.ball_z};
      std::vector<float> saved;
      try {
        saved.reserve(cells * 6);
        for (float* list : lists) saved.insert(saved.end(), list, list + cells);
        rects[k] = stamp_band(f, band_first(k), ctx, stamps);
        if (options.after_worker_band) options.after_worker_band(band_first(k));
        done[k] = 1;
      } catch (...) {
        // A shorter copy means the failure came before any stamping, so there is nothing to undo.
        // Otherwise the old values must return: stamping again over lowered cells would find them
        // unchanged and leave them out of the rectangle.
        if (saved.size() == cells * 6) {
          for (std::size_t l = 0; l < 6; ++l) std::copy_n(saved.data() + l * cells, cells, lists[l]);
        }
        return;
      }
    }
  };
  (void)core::gcode::run_indexed_on_workers(workers, worker, true);

  DirtyRect total;
  for (std::uint64_t k = 0; k < band_count; ++k) {
    if (!done[k]) rects[k] = stamp_band(fields[k], band_first(k), ctx, stamps);
    total = total.united(rects[k]);
  }
  return total;
}

void follow_playhead(MaterialRemovalSimulator& sim, bool hold_rewind, const ApplyOptions& options) {
  const SegmentStore& segments = *sim.segments;
  const std::uint64_t n = segments.size();
  // A target past the last segment becomes n with fraction 0, meaning that all segments are cut
  // whole.
  const std::uint64_t ti = std::min(sim.target_index, n);
  const float tf = sim.target_index < n ? sim.target_fraction : 0.0f;
  std::uint64_t si = sim.stamped_index;
  float sf = sim.stamped_fraction;

  bool rewind = false;
  bool forward = false;
  if (ti > si) {
    forward = true;
  } else if (ti == si) {
    // The slack keeps rounding from causing a rebuild: going from 0.50005 to 0.5 is not a rewind,
    // and the test on beyond then stamps nothing.
    if (tf + 0.0001f < sf) {
      if (hold_rewind) return;
      rewind = true;
    } else {
      forward = tf != sf;
    }
  } else {
    if (hold_rewind) return;
    rewind = true;
  }

  if (rewind) {
    if (sim.cell_count() > 0) {
      // Removed material cannot be put back move by move, so the grid is cleared and cut again
      // from the first segment.
      std::vector<float>& h = sim.heights.write();
      std::fill(h.begin(), h.end(), 0.0f);
      reset_edge_fields(sim);
      sim.dirty = sim.whole_grid();
      sim.coarse_serial = kNeverSerial;
      sim.height_serial += 1;
    }
    si = 0;
    sf = 0.0f;
    forward = !(ti == 0 && tf == 0.0f);
  }

  const bool beyond = ti > si || (ti == si && tf > sf + 1e-6f);
  if (forward && sim.allocated && sim.cols > 0 && beyond) {
    std::vector<Stamp> batch;
    batch.reserve(std::min<std::uint64_t>(kStampBatch, 1024));
    DirtyRect pass;
    const auto flush = [&] {
      if (batch.empty()) return;
      if (options.on_batch) options.on_batch(batch.size());
      pass = pass.united(apply_stamps(sim, batch, options));
      batch.clear();
    };
    // A segment for which stamp_for returns nothing is passed over. A full batch is applied at
    // once, which bounds the memory a long job needs.
    const auto stamp = [&](std::uint64_t index, float t0, float t1) {
      if (auto st = stamp_for(sim, segments[index], t0, t1)) {
        batch.push_back(*st);
        if (batch.size() >= kStampBatch) flush();
      }
    };
    const std::uint64_t h = std::min(n, ti);
    std::uint64_t l = std::min(n, si);
    float o = std::clamp(sf, 0.0f, 1.0f);
    // Finishes the segment begun earlier, then the whole ones, then the start of the target's.
    // From 2 at 0.5 to 5 at 0.25 this stamps 2 over 0.5..1, 3 and 4 whole, and 5 over 0..0.25.
    if (l < h) {
      stamp(l, o, 1.0f);
      for (std::uint64_t i = l + 1; i < h; ++i) stamp(i, 0.0f, 1.0f);
      l = h;
      o = 0.0f;
    }
    if (l < n && tf > o + 1e-6f) stamp(l, o, std::clamp(tf, 0.0f, 1.0f));
    flush();
    // The serial moves only when a cell changed, so passes that cut nothing announce no new
    // heights.
    if (!pass.empty()) {
      sim.dirty = sim.dirty.united(pass);
      sim.height_serial += 1;
    }
  }
  // The target is stored back in its clamped form too. A held rewind returns before this point and
  // leaves both positions as they were.
  sim.stamped_index = ti;
  sim.stamped_fraction = tf;
  sim.target_index = ti;
  sim.target_fraction = tf;
}

}  // namespace app::sim::material_removal
