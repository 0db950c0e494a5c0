// The segment Voronoi diagram from Boost.Polygon, copied into the plain
// form the medial axis reads. The library's heavy headers stay in this file.

#include <exception>

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include "core/gcode/carving/medial_axis.hpp"

namespace core::gcode::vcarve::medial_axis {

namespace {

using BoostSegment = boost::polygon::segment_data<std::int32_t>;
using BoostPoint = boost::polygon::point_data<std::int32_t>;
using BoostDiagram = boost::polygon::voronoi_diagram<double>;

// The input consists of segments alone, so Boost's categories for single points have no case of
// their own and would end as Unknown.
SourceCategory category_of(boost::polygon::SourceCategory c) {
  switch (c) {
    case boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT:
      return SourceCategory::StartPoint;
    case boost::polygon::SOURCE_CATEGORY_SEGMENT_END_POINT:
      return SourceCategory::EndPoint;
    // Both directions of a segment are the segment itself.
    case boost::polygon::SOURCE_CATEGORY_INITIAL_SEGMENT:
    case boost::polygon::SOURCE_CATEGORY_REVERSE_SEGMENT:
      return SourceCategory::Segment;
    default:
      return SourceCategory::Unknown;
  }
}

}  // namespace

// Boost links cells, vertices and edges by pointer. Each list is copied whole and in order, so a
// pointer's offset from the first element of its list is the index in the copy.
std::optional<Diagram> build_voronoi(const std::vector<SiteSegment>& segments) {
  try {
    std::vector<BoostSegment> input;
    input.reserve(segments.size());
    for (const SiteSegment& s : segments) input.emplace_back(BoostPoint(s.x1, s.y1), BoostPoint(s.x2, s.y2));
    BoostDiagram vd;
    // Boost requires segments that meet at their end points at most, so crossings must be split by
    // the caller.
    boost::polygon::construct_voronoi(input.begin(), input.end(), &vd);

    Diagram out;
    out.vertices.reserve(vd.vertices().size());
    for (const auto& v : vd.vertices()) out.vertices.push_back({v.x(), v.y()});
    out.cells.reserve(vd.cells().size());
    // The source index is the place of the segment in `segments`, since the input was filled in
    // that order.
    for (const auto& c : vd.cells()) out.cells.push_back({c.source_index(), category_of(c.source_category())});
    const auto* first_edge = vd.edges().data();
    const auto* first_vertex = vd.vertices().data();
    const auto* first_cell = vd.cells().data();
    out.edges.reserve(vd.edges().size());
    for (const auto& e : vd.edges()) {
      DiagramEdge d;
      if (e.cell()) d.cell = static_cast<std::size_t>(e.cell() - first_cell);
      // An edge coming in from infinity has no vertex0 and keeps the default here. An edge's end
      // is the start vertex of its twin.
      if (e.vertex0()) d.start_vertex = static_cast<std::size_t>(e.vertex0() - first_vertex);
      if (e.twin()) d.twin = static_cast<std::size_t>(e.twin() - first_edge);
      d.primary = e.is_primary();
      d.linear = e.is_linear();
      out.edges.push_back(d);
    }
    return out;
  } catch (const std::exception&) {
    // Anything thrown as a std::exception, such as a failed allocation, gives no diagram instead
    // of a partial one.
    return std::nullopt;
  }
}

}  // namespace core::gcode::vcarve::medial_axis
