// The rings of a polygon as integer segment sites for the Voronoi diagram,
// and the exact test that only sites meeting at shared endpoints reach it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gcode/carving/medial_axis.hpp"

namespace core::gcode::vcarve::medial_axis {

namespace {

// Centred on the exterior's box, its points lie within ±2^27, well inside 32 bits. An extent of
// 100 gives a scale of 2684354.56 site units per polygon unit.
constexpr double kSiteSpan = 268435456.0;  // 2^28 site units on the longer side

using Wide = __int128;

// The pair of integers nearest to scale × (p − centre), halves away from
// zero, saturated; none when not finite.
std::optional<SitePoint> site_point(const PointF64& p, const PointF64& centre, double scale) {
  const double x = std::round(scale * (p.x - centre.x));
  const double y = std::round(scale * (p.y - centre.y));
  // Has to precede the clamp, which would let NaN through to an undefined integer cast.
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  auto saturate = [](double v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
  };
  return SitePoint{saturate(x), saturate(y)};
}

// Site coordinates widened to 64 bits, so that differences between two 32-bit values can't
// overflow.
struct P64 {
  std::int64_t x, y;
  bool operator==(const P64&) const = default;
};

int sign_of(Wide v) { return (v > 0) - (v < 0); }

// Sign of (b − a) × (c − a), exactly.
int orientation(const P64& a, const P64& b, const P64& c) {
  // A difference can need 33 bits and a product of two more than 64, hence the widening before
  // multiplying.
  return sign_of(static_cast<Wide>(b.x - a.x) * (c.y - a.y) - static_cast<Wide>(b.y - a.y) * (c.x - a.x));
}

// Means that p lies on the segment only if p is already known to be collinear with it.
bool in_box(const P64& p, const P64& a, const P64& b) {
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

bool lex_less(const P64& a, const P64& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

}  // namespace

// Scale and centre come from the exterior alone and must be set before add_ring, which uses them.
// Gives none without a finite exterior point, for a zero or overflowing extent, or when fewer than
// three segments remain.
std::optional<Sites> Sites::make(const PolygonF64& polygon) {
  double minx = std::numeric_limits<double>::infinity(), miny = minx;
  double maxx = -minx, maxy = -minx;
  bool any = false;
  for (const PointF64& p : polygon.exterior) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // skipped like the site point
    any = true;
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  if (!any) return std::nullopt;
  const double extent = std::max(maxx - minx, maxy - miny);
  if (!std::isfinite(extent) || !(extent > 0.0)) return std::nullopt;
  Sites sites;
  sites.centre = {(minx + maxx) / 2.0, (miny + maxy) / 2.0};
  sites.scale = kSiteSpan / extent;
  if (!std::isfinite(sites.scale)) return std::nullopt;
  // Shared by all rings, so a hole meeting the exterior or another hole at a vertex is noticed as
  // well as a ring meeting itself.
  SitePointSet seen;
  sites.add_ring(polygon.exterior, false, seen);
  for (const RingF64& hole : polygon.holes) sites.add_ring(hole, true, seen);
  if (sites.segments.size() < 3) return std::nullopt;
  return sites;
}

void Sites::add_ring(const RingF64& ring, bool is_hole, SitePointSet& seen) {
  std::vector<SitePoint> points;
  points.reserve(ring.size());
  for (const PointF64& p : ring) {
    const std::optional<SitePoint> s = site_point(p, centre, scale);
    if (!s) continue;
    // Distinct points can round to the same site, and keeping both would create a segment of zero
    // length.
    if (!points.empty() && points.back() == *s) continue;
    points.push_back(*s);
  }
  while (points.size() >= 2 && points.front() == points.back()) points.pop_back();
  // A ring collapsed by rounding is left out without failing the polygon.
  if (points.size() < 3) return;

  const std::size_t n = points.size();
  Wide twice_area = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const SitePoint a = points[j];
    const SitePoint b = points[(j + 1) % n];
    twice_area += static_cast<Wide>(static_cast<std::int64_t>(a.x) * b.y - static_cast<std::int64_t>(b.x) * a.y);
  }
  // Makes exteriors counterclockwise and holes clockwise, so the filled side is on the left of
  // every segment, as the axis code expects. The square (0,0), (2,0), (2,2), (0,2) sums to 8: it
  // stays as it is for an exterior and is reversed for a hole.
  if ((!is_hole && twice_area <= 0) || (is_hole && twice_area > 0)) std::reverse(points.begin(), points.end());

  // Turns positions within the ring into indices over all segments. With base 4 and three points,
  // segment 4 has 6 before it and 5 after it.
  const auto base = static_cast<std::uint32_t>(segments.size());
  for (std::size_t k = 0; k < n; ++k) {
    const SitePoint start = points[k];
    const SitePoint end = points[(k + 1) % n];
    // A second visit to the same start point marks a place where the boundary meets itself.
    if (!seen.insert(start).second) touches.insert(start);
    segments.push_back({start.x, start.y, end.x, end.y});
    prev_segment.push_back(base + static_cast<std::uint32_t>((k + n - 1) % n));
    next_segment.push_back(base + static_cast<std::uint32_t>((k + 1) % n));
  }
}

// Sweeps the segments from left to right and compares each with those still overlapping it in x.
// It stops at the first true crossing or overlap; otherwise it collects the endpoints that lie
// inside another segment.
SiteCrossings Sites::crossings(const std::vector<SiteSegment>& segments) {
  struct Record {
    P64 lo, hi;
    std::uint32_t index;
  };
  std::vector<Record> records;
  records.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const SiteSegment& s = segments[i];
    P64 a{s.x1, s.y1}, b{s.x2, s.y2};
    if (lex_less(b, a)) std::swap(a, b);
    records.push_back({a, b, static_cast<std::uint32_t>(i)});
  }
  std::sort(records.begin(), records.end(), [](const Record& l, const Record& r) {
    if (l.lo.x != r.lo.x) return l.lo.x < r.lo.x;
    if (l.lo.y != r.lo.y) return l.lo.y < r.lo.y;
    if (l.hi.x != r.hi.x) return l.hi.x < r.hi.x;
    return l.hi.y < r.hi.y;
  });

  SiteCrossings result;
  std::vector<const Record*> active;
  for (const Record& s : records) {
    const P64 a = s.lo, b = s.hi;
    // The records are sorted by left end, so a segment ending before this one starts can't meet
    // any later one either.
    std::erase_if(active, [&](const Record* t) { return t->hi.x < a.x; });
    for (const Record* t : active) {
      const P64 c = t->lo, d = t->hi;
      const int oc = orientation(a, b, c);
      const int od = orientation(a, b, d);
      const int oa = orientation(c, d, a);
      const int ob = orientation(c, d, b);
      // Each segment has its ends strictly on opposite sides of the other, so they cross at an
      // interior point.
      if (oa * ob < 0 && oc * od < 0) return {SiteCrossings::Kind::Crossing, {}};
      // Both on one line: sharing an endpoint is fine, overlapping is not. (0,0)–(4,0) passes with
      // (4,0)–(8,0) but counts as a crossing with (3,0)–(8,0).
      if (oc == 0 && od == 0) {
        const bool same = (a == c && b == d) || (a == d && b == c);
        auto inner = [](const P64& p, const P64& e0, const P64& e1) { return in_box(p, e0, e1) && !(p == e0) && !(p == e1); };
        if (same || inner(c, a, b) || inner(d, a, b) || inner(a, c, d) || inner(b, c, d)) {
          return {SiteCrossings::Kind::Crossing, {}};
        }
        continue;
      }
      // The touch is recorded against the segment to be split, not the one whose endpoint lies on
      // it. Shared endpoints are excluded, as they need no split.
      if (oc == 0 && !(c == a) && !(c == b) && in_box(c, a, b)) result.touches.push_back({s.index, c.x, c.y});
      if (od == 0 && oc != 0 && !(d == a) && !(d == b) && in_box(d, a, b)) result.touches.push_back({s.index, d.x, d.y});
      if (oa == 0 && !(a == c) && !(a == d) && in_box(a, c, d)) result.touches.push_back({t->index, a.x, a.y});
      if (ob == 0 && !(b == c) && !(b == d) && in_box(b, c, d)) result.touches.push_back({t->index, b.x, b.y});
    }
    active.push_back(&s);
  }
  result.kind = result.touches.empty() ? SiteCrossings::Kind::Clean : SiteCrossings::Kind::Touches;
  return result;
}

// Splits segments at the points where others touch them, so contacts become shared endpoints.
// Crossings and overlaps can't be mended this way and give none.
std::optional<Sites> Sites::without_touches(Sites sites) {
  SiteCrossings found = crossings(sites.segments);
  if (found.kind == SiteCrossings::Kind::Clean) return sites;
  if (found.kind == SiteCrossings::Kind::Crossing) return std::nullopt;

  std::vector<SiteTouch>& touches = found.touches;
  std::sort(touches.begin(), touches.end(), [](const SiteTouch& l, const SiteTouch& r) {
    if (l.segment != r.segment) return l.segment < r.segment;
    if (l.x != r.x) return l.x < r.x;
    return l.y < r.y;
  });
  // Two neighbouring segments both report the vertex they share, and a repeated split point would
  // produce a piece of zero length. The sort also groups touches by segment for the single cursor
  // t below.
  touches.erase(std::unique(touches.begin(), touches.end()), touches.end());

  const std::size_t old_count = sites.segments.size();
  std::vector<SiteSegment> pieces;
  std::vector<std::uint32_t> old_of;  // old segment of each piece
  std::vector<std::uint32_t> first_piece(old_count), last_piece(old_count);
  pieces.reserve(old_count + touches.size());
  std::size_t t = 0;
  for (std::size_t i = 0; i < old_count; ++i) {
    const SiteSegment& s = sites.segments[i];
    std::vector<SitePoint> inner;
    for (; t < touches.size() && touches[t].segment == i; ++t) {
      inner.push_back({static_cast<std::int32_t>(touches[t].x), static_cast<std::int32_t>(touches[t].y)});
    }
    auto squared = [&](const SitePoint& p) {
      const std::int64_t dx = static_cast<std::int64_t>(p.x) - s.x1, dy = static_cast<std::int64_t>(p.y) - s.y1;
      return static_cast<Wide>(dx) * dx + static_cast<Wide>(dy) * dy;
    };
    // Split points must follow the segment's own direction, which may oppose the sort by x. From
    // (10,0) to (0,0), touches at x = 4 and 7 have squared distances 36 and 9, so 7 comes first.
    std::stable_sort(inner.begin(), inner.end(),
                     [&](const SitePoint& l, const SitePoint& r) { return squared(l) < squared(r); });
    first_piece[i] = static_cast<std::uint32_t>(pieces.size());
    SitePoint from{s.x1, s.y1};
    for (const SitePoint& p : inner) {
      // Marks the contact so that the axis code decides inside or outside there from the polygon.
      sites.touches.insert(p);
      pieces.push_back({from.x, from.y, p.x, p.y});
      old_of.push_back(static_cast<std::uint32_t>(i));
      from = p;
    }
    pieces.push_back({from.x, from.y, s.x2, s.y2});
    old_of.push_back(static_cast<std::uint32_t>(i));
    last_piece[i] = static_cast<std::uint32_t>(pieces.size() - 1);
  }

  // Pieces of one segment link to each other, and the outer ones to the last or first piece of the
  // neighbouring segment. If segment 0 becomes pieces 0 and 1 and segment 1 becomes piece 2,
  // next[1] is 2. This needs first_piece and last_piece complete and the old links still in place.
  std::vector<std::uint32_t> prev(pieces.size()), next(pieces.size());
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const std::uint32_t i = old_of[j];
    prev[j] = j == first_piece[i] ? last_piece[sites.prev_segment[i]] : static_cast<std::uint32_t>(j - 1);
    next[j] = j == last_piece[i] ? first_piece[sites.next_segment[i]] : static_cast<std::uint32_t>(j + 1);
  }
  sites.segments = std::move(pieces);
  sites.prev_segment = std::move(prev);
  sites.next_segment = std::move(next);
  // The split result is tested again, so a returned value has segments that meet at shared
  // endpoints alone.
  if (crossings(sites.segments).kind != SiteCrossings::Kind::Clean) return std::nullopt;
  return sites;
}

}  // namespace core::gcode::vcarve::medial_axis
