/*
 * Builds the triangles for the tool at the simulator's target. cutter_mesh picks the move,
 * cutter_placement finds the tip on it and gives the tool's outline as pairs of radius and height,
 * and append_lathe sweeps that outline around the axis. Lengths are in project units, so the
 * minimum sizes, written in millimetres, are multiplied by unit_scale. Outline heights are
 * absolute, which is why append_lathe is told only the x and y of the axis.
 */
#include "app/model/sim/material_removal/cutter_mesh.hpp"

#include <algorithm>
#include <cmath>

namespace app::sim::material_removal {

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;

}  // namespace

CutterPlacement cutter_placement(const ToolpathSegment& segment, float fraction, float unit_scale) {
  // NaN is caught first because std::clamp would hand it back unchanged and it would spread into
  // the tip position.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  CutterPlacement out;
  float tip[3];
  for (int a = 0; a < 3; ++a) tip[a] = segment.start[a] + f * (segment.end[a] - segment.start[a]);
  out.axis[0] = tip[0];
  out.axis[1] = tip[1];
  const float zt = tip[2];
  const float s = unit_scale;
  if (segment.vbit) {
    const SimVbit& v = *segment.vbit;
    const float rt = v.tip / 2.0f;
    const float top = std::max(v.max_diameter / 2.0f, rt + 0.2f * s);
    // The cone rises by its gain in radius over the tangent of half the angle: from radius 0.25 to
    // 6 at 60 degrees that is 5.75 / 0.577, about 9.96. The floor of 0.001 keeps an angle of zero
    // from dividing by zero.
    const float height = std::max((top - rt) / std::max(std::tan(v.angle / 2.0f * kDegree), 0.001f), 0.4f * s);
    out.profile = {{rt, zt},
                   {top, zt + height},
                   {0.72f * top, zt + height},
                   {0.72f * top, zt + height + std::max(2.5f * top, 6.0f * s)}};
  } else if (segment.ball_diameter) {
    const float r = std::max(*segment.ball_diameter / 2.0f, 0.2f * s);
    const float c = zt + r;
    // Seven points, 15 degrees apart, run from the tip on the axis to the full radius at the
    // height of the centre. As the first radius is zero, a ball gets no cap.
    for (int i = 0; i <= 6; ++i) {
      const float a = static_cast<float>(15 * i) * kDegree;
      out.profile.push_back({r * std::sin(a), c - r * std::cos(a)});
    }
    out.profile.push_back({0.72f * r, c});
    out.profile.push_back({0.72f * r, c + std::max(3.0f * r, 6.0f * s)});
  } else {
    const float r = std::max(segment.tool_diameter / 2.0f, 0.2f * s);
    out.profile = {{r, zt}, {r, zt + 0.35f * r}, {0.72f * r, zt + 0.35f * r}, {0.72f * r, zt + std::max(4.0f * r, 8.0f * s)}};
  }
  return out;
}

void append_lathe(const LatheProfile& profile, std::vector<CutterVertex>& out, float cx, float cy) {
  if (profile.size() < 2) return;
  const auto at = [&](const std::array<float, 2>& p, float theta, const std::array<float, 4>& color) {
    return CutterVertex{color, {cx + p[0] * std::cos(theta), cy + p[0] * std::sin(theta), p[1]}};
  };
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    const auto& p = profile[k];
    const auto& q = profile[k + 1];
    for (int j = 0; j < kLatheSectors; ++j) {
      const float t0 = 2.0f * kPi * static_cast<float>(j) / kLatheSectors;
      const float t1 = 2.0f * kPi * static_cast<float>(j + 1) / kLatheSectors;
      // The shade depends on the sector's starting angle alone: full at 0 and 180 degrees, 0.62 of
      // that at 90 and 270.
      const float u = std::fabs(std::cos(t0)) * 0.38f + 0.62f;
      const std::array<float, 4> color{0.72f * u, 0.76f * u, 0.80f * u, 1.0f};
      out.push_back(at(p, t0, color));
      out.push_back(at(p, t1, color));
      out.push_back(at(q, t1, color));
      out.push_back(at(p, t0, color));
      out.push_back(at(q, t1, color));
      out.push_back(at(q, t0, color));
    }
  }
  const auto& first = profile.front();
  if (first[0] > 1e-4f) {
    const std::array<float, 4> cap{0.55f, 0.58f, 0.62f, 1.0f};
    for (int j = 0; j < kLatheSectors; ++j) {
      const float t0 = 2.0f * kPi * static_cast<float>(j) / kLatheSectors;
      const float t1 = 2.0f * kPi * static_cast<float>(j + 1) / kLatheSectors;
      // The rim is taken backwards here, t1 before t0, so that the cap faces down while the walls
      // face outwards.
      out.push_back(CutterVertex{cap, {cx, cy, first[1]}});
      out.push_back(at(first, t1, cap));
      out.push_back(at(first, t0, cap));
    }
  }
}

std::optional<CutterMesh> cutter_mesh(const MaterialRemovalSimulator& sim) {
  const SegmentStore& segments = *sim.segments;
  if (sim.target_index >= segments.size()) return std::nullopt;
  const CutterPlacement placed = cutter_placement(segments[sim.target_index], sim.target_fraction, sim.unit_scale);
  auto vertices = std::make_shared<std::vector<CutterVertex>>();
  vertices->reserve(kCutterMeshRoom);
  append_lathe(placed.profile, *vertices, placed.axis[0], placed.axis[1]);
  return CutterMesh(std::move(vertices));
}

}  // namespace app::sim::material_removal
