/*
 * Links the rings of successive offset levels into chains, then lays the chains out as cutting
 * groups. The first function climbs from the innermost level outward, giving each ring a chain id
 * taken from its children or newly counted. The second splits merged chains so that private rings
 * come before shared ones. Both rely on innermost-first order.
 */
#include "core/gcode/pocket/offset_chains.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/gcode/pocket/offset_levels.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket {

namespace {

struct Entry {
  std::size_t level = 0;
  ChainRing ring;
};

PointF64 ring_centre(const PolygonF64& ring) { return polygon_centre(ring).value_or(PointF64{}); }

// A centroid on the ring's edge does not count as held; if no other ring holds it, the nearest
// centroid decides.
bool strictly_contains(const PolygonF64& ring, const PointF64& c) {
  return core::geometry::robust::point_polygon_position(c, ring) == core::geometry::RingPosition::Inside;
}

}  // namespace

std::vector<RingChain> group_offset_contours_by_seed(const std::vector<OffsetLevel>& levels) {
  if (levels.empty()) return {};
  std::vector<std::vector<Entry>> chains;
  std::vector<std::size_t> inner_ids;
  for (const PolygonF64& ring : levels[0].rings) {
    inner_ids.push_back(chains.size());
    chains.push_back({Entry{0, ChainRing{levels[0].offset, ring, false}}});
  }
  // Ids double as indices into chains: innermost rings have those below this count, and outer
  // rings without children take the next ones.
  std::size_t next_id = chains.size();

  for (std::size_t L = 1; L < levels.size(); ++L) {
    const Polygons& inner = levels[L - 1].rings;
    const Polygons& outer = levels[L].rings;
    std::vector<PointF64> outer_centres;
    std::vector<double> outer_areas;
    for (const PolygonF64& o : outer) {
      outer_centres.push_back(ring_centre(o));
      outer_areas.push_back(ring_region_area(o));
    }
    std::vector<std::vector<std::size_t>> children(outer.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const PointF64 c = ring_centre(inner[i]);
      std::optional<std::size_t> parent;
      for (std::size_t j = 0; j < outer.size(); ++j) {
        if (!strictly_contains(outer[j], c)) continue;
        // Among nested holders the smallest area wins; equal areas keep the ring listed first.
        if (!parent || outer_areas[j] < outer_areas[*parent]) parent = j;
      }
      if (!parent) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < outer.size(); ++j) {
          const double dx = outer_centres[j].x - c.x, dy = outer_centres[j].y - c.y;
          const double d = dx * dx + dy * dy;
          // Testing for a missing parent first accepts ring 0 whatever its distance, so an inner
          // ring lacks a parent only when the outer level is empty.
          if (!parent || d < best) {
            best = d;
            parent = j;
          }
        }
      }
      if (parent) children[*parent].push_back(i);
    }
    std::vector<std::size_t> outer_ids(outer.size());
    for (std::size_t j = 0; j < outer.size(); ++j) {
      if (children[j].empty()) {
        outer_ids[j] = next_id++;
      } else {
        std::size_t id = std::numeric_limits<std::size_t>::max();
        // Chains 0 and 1 meeting here continue as chain 0, and chain 1 ends. An inner ring has one
        // parent at most, so two rings of a level never share an id.
        for (std::size_t i : children[j]) id = std::min(id, inner_ids[i]);
        outer_ids[j] = id;
      }
      // A fresh id equals chains.size() here, so this adds one empty chain for the push below.
      if (outer_ids[j] >= chains.size()) chains.resize(outer_ids[j] + 1);
      chains[outer_ids[j]].push_back(Entry{L, ChainRing{levels[L].offset, outer[j], children[j].size() >= 2}});
    }
    inner_ids = std::move(outer_ids);
  }

  std::vector<RingChain> out;
  for (std::vector<Entry>& chain : chains) {
    if (chain.empty()) continue;
    std::stable_sort(chain.begin(), chain.end(), [](const Entry& a, const Entry& b) {
      if (a.level != b.level) return a.level < b.level;
      return ring_region_area(a.ring.ring) < ring_region_area(b.ring.ring);
    });
    RingChain rc;
    rc.reserve(chain.size());
    for (Entry& e : chain) rc.push_back(std::move(e.ring));
    out.push_back(std::move(rc));
  }
  return out;
}

OffsetGroups reorder_offset_groups_for_shared_loops(const std::vector<RingChain>& chains) {
  OffsetGroups out;
  out.several = chains.size() >= 2;
  auto group_of = [](RingChain::const_iterator from, RingChain::const_iterator to) {
    OffsetRingGroup g;
    for (auto it = from; it != to; ++it) g.push_back(OffsetRing{it->offset, it->ring});
    return g;
  };
  const bool any_merge = std::any_of(chains.begin(), chains.end(), [](const RingChain& c) {
    return std::any_of(c.begin(), c.end(), [](const ChainRing& r) { return r.merge_ring; });
  });
  // A lone chain has no other to wait for, so it stays whole even with a merge ring.
  if (!any_merge || chains.size() < 2) {
    for (const RingChain& c : chains) out.groups.push_back(group_of(c.begin(), c.end()));
    return out;
  }
  // Gives end() for a chain without a merge ring, which puts the whole chain in the first pass and
  // leaves nothing for the second.
  auto first_merge = [](const RingChain& c) {
    return std::find_if(c.begin(), c.end(), [](const ChainRing& r) { return r.merge_ring; });
  };
  for (const RingChain& c : chains) {
    if (OffsetRingGroup g = group_of(c.begin(), first_merge(c)); !g.empty()) out.groups.push_back(std::move(g));
  }
  // Taken between the passes, so it is also the index of the first shared group.
  out.prefixes = out.groups.size();
  for (const RingChain& c : chains) {
    if (OffsetRingGroup g = group_of(first_merge(c), c.end()); !g.empty()) out.groups.push_back(std::move(g));
  }
  out.reordered = true;
  return out;
}

}  // namespace core::gcode::pocket
