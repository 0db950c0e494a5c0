#include "core/gcode/pocket/rest_groups.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket {

using core::geometry::JoinType;
using core_types::Error;
using core_types::Result;

namespace {

constexpr std::size_t kBigPrior = 3000;  // points
constexpr int kMaxLevels = 200;
constexpr int kDetectionPasses = 3;
// How far, in millimetres, the rings of a big prior may be straightened
// before their bands are swept: half the arc tolerance the bands are drawn
// with.
constexpr double kBandRingTolerance = 0.005;

struct Estimates {
  Polygons disc;
  Polygons bevel;
};

Polygons concat(Polygons a, const Polygons& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rings straightened within `tolerance`: planned rings carry the fine
// arcs of their offsets, many more points than their bands can show.
Polygons straightened(const Polygons& rings, double tolerance) {
  Polygons out;
  out.reserve(rings.size());
  for (const PolygonF64& p : rings) {
    RingF64 simple = simplify_ring(p.exterior, tolerance);
    out.push_back(PolygonF64{simple.size() >= 4 ? std::move(simple) : p.exterior, {}});
  }
  return out;
}

// The round band on the calling thread and, in ring mode, the bevel band on
// one worker that carries the caller's precision multiplier; the rings are
// straightened within `tolerance` first when it is above 0.
Result<Estimates> swept_estimates(const Polygons& planned, bool region_mode, double r, double tolerance,
                                  const SweptBand& band) {
  Estimates out;
  if (planned.empty()) return out;
  if (region_mode) {
    out.disc = offset_round(planned, r);
    return out;
  }
  const Polygons rings = tolerance > 0.0 ? straightened(planned, tolerance) : planned;
  std::optional<Result<Polygons>> bevel;
  std::exception_ptr bevel_fault;
  auto bevel_work = core::geometry::carry_clipper_multiplier([&] {
    try {
      bevel.emplace(band(rings, JoinType::Bevel, r));
    } catch (...) {
      bevel_fault = std::current_exception();
    }
  });
  std::optional<Result<Polygons>> disc;
  std::exception_ptr disc_fault;
  {
    std::jthread worker;
    try {
      worker = std::jthread(bevel_work);
    } catch (const std::system_error&) {
      bevel_work();  // no thread to be had: do it here
    }
    try {
      disc.emplace(band(rings, JoinType::Round, r));
    } catch (...) {
      disc_fault = std::current_exception();
    }
  }  // the worker is joined here

  auto fault_text = [](const std::exception_ptr& fault) -> std::string {
    try {
      std::rethrow_exception(fault);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return {};
    }
  };
  auto failure = [](const char* what, const std::string& detail) {
    return Error(detail.empty() ? std::string(what) : std::string(what) + ": " + detail);
  };
  if (bevel_fault) return failure("pocket rest bevel band", fault_text(bevel_fault));
  if (!bevel->ok()) return failure("pocket rest bevel band", bevel->message());
  if (disc_fault) return failure("pocket rest disc band", fault_text(disc_fault));
  if (!disc->ok()) return failure("pocket rest disc band", disc->message());
  out.disc = std::move(disc->value());
  out.bevel = std::move(bevel->value());
  return out;
}

Polygons unite_into(Polygons accumulated, const Polygons& fresh) {
  if (accumulated.empty()) return fresh;
  if (fresh.empty()) return accumulated;
  return region_union(concat(std::move(accumulated), fresh));
}

// Every ring of 4 points or more of the level's polygons, as a polygon of its own.
void append_level_rings(const Polygons& level, Polygons& rings) {
  for (const PolygonF64& p : level) {
    if (p.exterior.size() >= 4) rings.push_back(PolygonF64{closed_ring(p.exterior), {}});
    for (const RingF64& h : p.holes) {
      if (h.size() >= 4) rings.push_back(PolygonF64{closed_ring(h), {}});
    }
  }
}

Polygons overlapping(const Polygons& candidates, const std::optional<Bounds>& box) {
  Polygons out;
  if (!box) return out;
  for (const PolygonF64& c : candidates) {
    auto b = ring_box(c.exterior);
    if (b && bounds_overlap(*b, *box)) out.push_back(c);
  }
  return out;
}

// Rings that each bound a piece of their level: outer rings without holes.
bool outer_rings_only(const Polygons& rings) {
  return !rings.empty() && std::all_of(rings.begin(), rings.end(), [](const PolygonF64& p) {
    return p.holes.empty() && core::geometry::ring_signed_area(p.exterior) > 0.0;
  });
}

class RestPlanner {
 public:
  RestPlanner(Polygons prior, bool region_mode, double r, double step, float e, Polygons base, Polygons centres,
              const SweptBand& band, const NestedInsets* nested)
      : prior_(std::move(prior)),
        region_mode_(region_mode),
        r_(r),
        step_(step),
        e_(e),
        base_(std::move(base)),
        centres_(std::move(centres)),
        band_(band),
        nested_(nested) {}

  Result<std::vector<OffsetRingGroup>> run() {
    const bool big = point_count(prior_) >= kBigPrior;
    thin_ = big ? kBandRingTolerance * e_ : 0.0;
    if (std::optional<Estimates> levels = big && !region_mode_ ? swept_by_levels() : std::nullopt) {
      estimates_ = std::move(*levels);
    } else {
      auto est = swept_estimates(prior_, region_mode_, r_, thin_, band_);
      if (!est.ok()) return est.error();
      estimates_ = std::move(est.value());
    }

    for (int pass = 0; pass < kDetectionPasses; ++pass) {
      Polygons pieces = leftover_pieces();
      if (pieces.empty()) break;
      auto added = clear(pieces);
      if (!added.ok()) return added.error();
      if (added->empty()) break;
      if (big) {
        auto fresh = swept_estimates(*added, region_mode_, r_, thin_, band_);
        if (!fresh.ok()) return fresh.error();
        estimates_.disc = unite_into(std::move(estimates_.disc), fresh->disc);
        estimates_.bevel = unite_into(std::move(estimates_.bevel), fresh->bevel);
      } else {
        auto all = swept_estimates(prior_, region_mode_, r_, thin_, band_);
        if (!all.ok()) return all.error();
        estimates_ = std::move(all.value());
      }
    }

    if (!region_mode_ && !estimates_.disc.empty() && !estimates_.bevel.empty()) {
      // Corners the round band reaches and the bevelled one does not.
      Polygons corners =
          region_intersection(region_difference(estimates_.disc, estimates_.bevel), base_);
      auto added = clear(worth_clearing_of(std::move(corners)));
      if (!added.ok()) return added.error();
    }
    return std::move(groups_);
  }

 private:
  // What the prior rings sweep, from their levels alone, when no gap can
  // open between neighbouring levels' bands: every step is short of r by
  // a margin (the levels' arc tolerance, and the pieces under 0.05 mm² a
  // level drops), and the cutter fits nowhere in the innermost level.
  std::optional<Estimates> swept_by_levels() const {
    if (!nested_ || !outer_rings_only(nested_->outermost) || !outer_rings_only(nested_->innermost)) {
      return std::nullopt;
    }
    const double margin = 0.15 * e_ + 0.02 * r_;
    if (!(nested_->widest_step >= 0.0 && nested_->widest_step <= r_ - margin)) return std::nullopt;
    if (!offset_round(nested_->innermost, -r_).empty()) return std::nullopt;
    namespace gb = core::geometry::boolean;
    Estimates out;
    out.disc = gb::clipper_grown_as_band(nested_->outermost, JoinType::Round, r_);
    out.bevel = gb::clipper_grown_as_band(nested_->outermost, JoinType::Bevel, r_);
    if (out.disc.empty() || out.bevel.empty()) return std::nullopt;
    return out;
  }

  // A piece the cutter can work in, or one it can reach from the centres.
  // Either answer will do, so the cheaper questions come first: the stepped
  // inset of a piece costs several offsets of all of it, and of a thin band
  // round the whole region (with the region's outline as its outer ring)
  // far more than reaching it from the centres does.
  bool worth_clearing(const PolygonF64& piece) const {
    // Without holes, the stepped inset of the piece falls back on its plain
    // inset by r wherever its steps fail, so a plain inset that is not empty
    // already says that the cutter fits.
    if (piece.holes.empty() && !offset_round({piece}, -r_).empty()) return true;
    if (!region_intersection(offset_round({piece}, r_), centres_).empty()) return true;
    return !inset_tool_centres({piece}, r_).empty();
  }

  // The pieces worth clearing, in order.
  Polygons worth_clearing_of(Polygons pieces) const {
    std::vector<char> worth(pieces.size(), 0);
    for_each_piece(pieces.size(), [&](std::size_t i) { worth[i] = worth_clearing(pieces[i]) ? 1 : 0; });
    Polygons kept;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (worth[i]) kept.push_back(std::move(pieces[i]));
    }
    return kept;
  }

  // Runs job(i) for every piece index i < n. The pieces of the offset
  // pocket's rest machining are independent and each costs clipping calls
  // against the whole centre region, so when there are several they are
  // spread over the worker pool; a job's exception reaches the caller, the
  // first in index order. In region mode they run on the calling thread.
  template <class Job>
  void for_each_piece(std::size_t n, Job&& job) const {
    if (region_mode_ || n < 2) {
      for (std::size_t i = 0; i < n; ++i) job(i);
      return;
    }
    const core::gcode::IndexedRun run = core::gcode::run_indexed_on_workers(n, job, true);
    for (const std::exception_ptr& fault : run.faults) {
      if (fault) std::rethrow_exception(fault);
    }
  }

  // The rings that clear the piece from the centres that reach it,
  // innermost level first; none when no centre reaches it.
  Polygons piece_rings(const PolygonF64& q) const {
    Polygons start = region_intersection({q}, overlapping(centres_, ring_box(q.exterior)));
    if (start.empty()) {
      const Polygons g = offset_round({q}, r_);
      start = region_intersection(g, overlapping(centres_, polygons_bounds(g)));
    }
    if (start.empty()) start = inset_tool_centres({q}, r_);
    if (start.empty()) return {};

    std::vector<Polygons> levels{start};
    while (static_cast<int>(levels.size()) < kMaxLevels) {
      Polygons next = offset_round(levels.back(), -step_);
      if (next.empty()) break;
      levels.push_back(std::move(next));
    }
    Polygons rings;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) append_level_rings(*level, rings);
    return rings;
  }

  Polygons leftover_pieces() const {
    const Polygons remaining = estimates_.disc.empty() ? base_ : region_difference(base_, estimates_.disc);
    if (remaining.empty()) return {};
    const double d = std::max(0.02 * e_, 0.015 * step_);
    Polygons pieces;
    if (Polygons shrunk = offset_round(remaining, -d); !shrunk.empty()) {
      pieces = offset_round(shrunk, d);
    } else {
      for (const PolygonF64& p : remaining) {
        const bool survives = region_mode_ ? !inset_tool_centres({p}, r_).empty()
                                           : !offset_round({p}, -0.015 * e_).empty();
        if (survives) pieces.push_back(p);
      }
    }
    if (region_mode_) return pieces;
    return worth_clearing_of(std::move(pieces));
  }

  // Clears the pieces in order; returns the rings of the accepted ones. The
  // rings of all pieces are planned first (see for_each_piece); the bands
  // and gains are then weighed on the calling thread, piece by piece.
  Result<Polygons> clear(const Polygons& pieces) {
    const double min_gain = 0.01 * static_cast<double>(e_) * static_cast<double>(e_);
    std::vector<Polygons> planned(pieces.size());
    for_each_piece(pieces.size(), [&](std::size_t i) { planned[i] = piece_rings(pieces[i]); });
    Polygons added;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const PolygonF64& q = pieces[i];
      const Polygons& rings = planned[i];
      if (rings.empty()) continue;

      Polygons swept;
      if (region_mode_) {
        swept = offset_round(rings, r_);
      } else {
        auto b = band_(rings, JoinType::Round, r_);
        if (!b.ok()) return Error("pocket rest disc band: " + b.message());
        swept = std::move(b.value());
      }
      const double gain = core::geometry::polygon_area(q) - total_area(region_difference({q}, swept));
      if (gain < min_gain) continue;
      for (const PolygonF64& ring : rings) {
        prior_.push_back(ring);
        added.push_back(ring);
        groups_.push_back(OffsetRingGroup{OffsetRing{0.0, ring}});
      }
    }
    return added;
  }

  Polygons prior_;
  bool region_mode_;
  double r_;
  double step_;
  double e_;
  Polygons base_;
  Polygons centres_;
  const SweptBand& band_;
  const NestedInsets* nested_;
  double thin_ = 0.0;  // how far rings are straightened for their bands
  Estimates estimates_;
  std::vector<OffsetRingGroup> groups_;
};

}  // namespace

Result<Polygons> kernel_swept_band(const Polygons& rings, JoinType join, double w) {
  return core::geometry::boolean::clipper_swept_band_joined(rings, join, w);
}

Result<std::vector<OffsetRingGroup>> pocket_rest_machining_groups_impl(const PolygonF64& region, Polygons prior,
                                                                       bool region_mode, double r, double allowance,
                                                                       double step, float unit_scale,
                                                                       const SweptBand& band,
                                                                       const NestedInsets* nested) {
  using Groups = std::vector<OffsetRingGroup>;
  if (r <= 1e-9) return Groups{};
  Polygons base = allowance > 1e-9 ? offset_round({region}, -allowance) : Polygons{region};
  Polygons centres = inset_tool_centres(base, r);
  if (centres.empty()) return Groups{};
  if (offset_round(centres, r).empty()) return Groups{};
  const double ring_step = std::max(std::min(step, r), 1e-4);
  RestPlanner planner(std::move(prior), region_mode, r, ring_step, unit_scale, std::move(base), std::move(centres),
                      band, nested);
  return planner.run();
}

std::vector<OffsetRingGroup> pocket_rest_groups_outside_filled_centres(std::vector<OffsetRingGroup> groups,
                                                                       const Polygons& filled, double r) {
  if (filled.empty() || groups.empty()) return groups;
  Polygons grown = offset_round(filled, std::max(r, 0.2 * mm_length()));
  if (grown.empty()) grown = filled;
  auto inside_grown = [&](const OffsetRing& entry) {
    auto c = core::geometry::polygon_centroid(entry.ring);
    if (!c) return false;
    return std::any_of(grown.begin(), grown.end(), [&](const PolygonF64& g) {
      return core::geometry::robust::point_polygon_position(*c, g) == core::geometry::RingPosition::Inside;
    });
  };
  std::vector<OffsetRingGroup> out;
  for (OffsetRingGroup& g : groups) {
    if (g.empty() || std::all_of(g.begin(), g.end(), inside_grown)) continue;
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace core::gcode::pocket
