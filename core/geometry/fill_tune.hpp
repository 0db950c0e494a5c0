#pragma once
// Fill islands switched by hand: matching a stored switch to the current
// fill again (by area and centroid, never by identity), the small ring
// functions that click handling and the pocket generator share, applying a
// toolpath's switches to a shape's fill polygons, and the hash feeds that put
// polygons and switches into cache keys.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/fill_tune_record.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::geometry::fill_tune {

// Whether two islands are the same island: exterior areas within 8% of each
// other and centroids less than 1 mm apart (in the project unit given by
// `inch`).
bool islands_match(const FillManualIsland& a, const FillManualIsland& b, bool inch);

// Absolute shoelace area of the ring in 32-bit floats, the closing edge
// included.
float ring_area_f32(const IslandRing& ring);

// An island of this area or less is none: it matches no switch and takes no
// click.
inline constexpr float kSmallestIslandArea = 0.00000001f;

// The ring closed, in 64-bit; nothing for fewer than 3 points or for 3 points
// whose last repeats the first.
std::optional<RingF64> ring_to_linestring(const IslandRing& ring);

// The island as a polygon; holes that do not form a ring are left out.
std::optional<PolygonF64> island_to_polygon(const FillManualIsland& island);

// Index of the first hole containing the point by the half-open crossing rule
// in 32-bit arithmetic: a point on a hole's lower edge is inside, on its
// upper edge outside.
std::optional<std::size_t> hole_index_containing(const std::vector<RingF64>& holes, double x, double y);

// Centroid of the area bounded by the ring (no holes), narrowed to 32-bit.
std::optional<PointF32> exterior_centroid_xy(const RingF64& ring);

// The fill polygons with every switch applied in list order, each switch
// seeing the result of the ones before it. Leave-out switches remove the
// polygon they still match (areas within 15%, centroids less than 2 mm apart)
// or else are cut out of the polygon around their centroid; clear-too
// switches fill the hole around their centroid or else are added.
std::vector<PolygonF64> apply_fill_manual_toggles(std::vector<PolygonF64> polygons,
                                                  const std::vector<FillManualIsland>& switches,
                                                  core_types::units::Unit unit);

// A hasher is anything with `write(const void* data, std::size_t size)`.
template <class H>
concept ByteHasher = requires(H& h, const void* data, std::size_t size) { h.write(data, size); };

namespace detail {
template <class H>
void write_word(H& h, std::uint64_t v) {
  h.write(&v, sizeof v);
}
template <class H>
void write_f64(H& h, double v) {
  write_word(h, std::bit_cast<std::uint64_t>(v));
}
template <class H>
void write_f32(H& h, float v) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  h.write(&bits, sizeof bits);
}
}  // namespace detail

// Feeds the polygons: their count, then per polygon the exterior's point
// count and points (x, y as 64-bit float bits), the hole count and every
// hole's point count and points. Words in the machine's byte order.
template <ByteHasher H>
void hash_geo_polygons(const std::vector<PolygonF64>& polygons, H& hasher) {
  auto ring = [&](const RingF64& r) {
    detail::write_word(hasher, r.size());
    for (const PointF64& p : r) {
      detail::write_f64(hasher, p.x);
      detail::write_f64(hasher, p.y);
    }
  };
  detail::write_word(hasher, polygons.size());
  for (const PolygonF64& p : polygons) {
    ring(p.exterior);
    detail::write_word(hasher, p.holes.size());
    for (const RingF64& h : p.holes) ring(h);
  }
}

// Feeds the switches: their count, then per switch `add` as one byte, the
// exterior's point count and points (32-bit float bits), the hole count and
// every hole's point count and points.
template <ByteHasher H>
void hash_fill_manual_islands(const std::vector<FillManualIsland>& islands, H& hasher) {
  auto ring = [&](const IslandRing& r) {
    detail::write_word(hasher, r.size());
    for (const IslandPoint& p : r) {
      detail::write_f32(hasher, p.first);
      detail::write_f32(hasher, p.second);
    }
  };
  detail::write_word(hasher, islands.size());
  for (const FillManualIsland& island : islands) {
    std::uint8_t add = island.add ? 1 : 0;
    hasher.write(&add, 1);
    ring(island.exterior);
    detail::write_word(hasher, island.holes.size());
    for (const IslandRing& h : island.holes) ring(h);
  }
}

}  // namespace core::geometry::fill_tune
