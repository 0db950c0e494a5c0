// Every pass of every start corner, direction and corner treatment, read back
// from its text and sampled: the moves join up into a closed path, lines run
// along the tool lines, arcs are true arcs, and the tool never reaches into
// the part beyond what a corner's relief is meant to take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/profile/rectangle/rect_cut.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::rectangle {
namespace rect_cut_gouge_tests {

using fillet::FilletType;

// Doubles keep the checker's own rounding far below kTol, so a fault it reports comes from the
// pass and not from the check.
struct P2 {
  double x = 0.0;
  double y = 0.0;
};
P2 operator+(P2 p, P2 q) { return {p.x + q.x, p.y + q.y}; }
P2 operator-(P2 p, P2 q) { return {p.x - q.x, p.y - q.y}; }
P2 operator*(double k, P2 p) { return {k * p.x, k * p.y}; }
double dot(P2 p, P2 q) { return p.x * q.x + p.y * q.y; }
double len(P2 p) { return std::hypot(p.x, p.y); }

constexpr double kPi = 3.14159265358979323846;
// Wide enough for the rounding of the written text, at most 0.000005 per coordinate with the 5
// decimals set in cut(), and for the 32-bit arithmetic behind it.
constexpr double kTol = 0.001;

// ---------------------------------------------------------------------------
// Reading a pass back
// ---------------------------------------------------------------------------

struct Move {
  int g = 1;  // 1, 2 or 3
  // Absolute, as written in X and Y.
  P2 end;
  // From the start of the arc to its centre; stays zero for a line.
  P2 offset;
};

// Takes the first letter of a word as its key and the rest as its number. Nothing is carried over
// from the line before, so a word that is missing reads as 0. A comment line would come out as a
// G1 to (0, 0), which lies on none of the tool lines and is therefore reported by check().
std::vector<Move> parse(const std::string& text) {
  std::vector<Move> moves;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Move m;
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      const double v = std::strtod(w.c_str() + 1, nullptr);
      switch (w[0]) {
        case 'G':
          m.g = static_cast<int>(v);
          break;
        case 'X':
          m.end.x = v;
          break;
        case 'Y':
          m.end.y = v;
          break;
        case 'I':
          m.offset.x = v;
          break;
        case 'J':
          m.offset.y = v;
          break;
        default:
          break;
      }
    }
    moves.push_back(m);
  }
  return moves;
}

// The point turned clockwise by `degrees` about c: back into the unturned frame.
P2 unturn(P2 p, P2 c, double degrees) {
  // The sign makes the turn clockwise: with 90 degrees about the origin, (0, 1) goes to (1, 0).
  const double a = -degrees * kPi / 180.0;
  const P2 d = p - c;
  return {c.x + std::cos(a) * d.x - std::sin(a) * d.y, c.y + std::sin(a) * d.x + std::cos(a) * d.y};
}

// ---------------------------------------------------------------------------
// The drawn rectangle
// ---------------------------------------------------------------------------

enum class CornerShape { Sharp, Round, Concave };

// Serves both for reliefs, which the tool may cut out of the part, and for lobes, which it must
// leave standing.
struct Disc {
  P2 c;
  double r;
};

// The part as drawn, without any tool radius, with the corners numbered as in the cut engine. The
// default edges have their middle at (50, 45), the pivot that cut() and check() use, so the three
// must be changed together.
struct Drawn {
  double left = 10, right = 90, bottom = 20, top = 70;
  std::array<CornerShape, 4> shape{};
  std::array<double, 4> radius{};

  P2 corner(int k) const {
    switch (k) {
      case 0:
        return {left, top};
      case 1:
        return {right, top};
      case 2:
        return {right, bottom};
      default:
        return {left, bottom};
    }
  }
  // Unit directions from corner k into the shape along its entry and its
  // exit edge (clockwise order).
  static P2 along_entry(int k) {
    // The entry edge of the top-left corner is the left side, so from there the way into the shape
    // is down.
    const P2 d[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    return d[k];
  }
  static P2 along_exit(int k) {
    const P2 d[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    return d[k];
  }

  // Starts from the plain box and takes away what the corners remove. The slack of 1e-9 counts
  // points on the outline as inside.
  bool contains(P2 q) const {
    if (q.x < left - 1e-9 || q.x > right + 1e-9 || q.y < bottom - 1e-9 || q.y > top + 1e-9) return false;
    for (int k = 0; k < 4; ++k) {
      const double r = radius[k];
      const P2 l = local(k, q);
      // Inside the r by r square at the corner, a point counts as cut off when it is farther than
      // r from (r, r). With r = 5 the local point (1, 1) is 5.66 away and outside, (2, 2) is 4.24
      // away and inside.
      if (shape[k] == CornerShape::Round && l.x < r && l.y < r && len(l - P2{r, r}) > r + 1e-9) return false;
      if (shape[k] == CornerShape::Concave && len(l) < r - 1e-9) return false;
    }
    return true;
  }

  // Distance from q to the outline.
  double distance(P2 q) const {
    // The result has no sign and is the same on both sides of the outline, so the side must be
    // settled with contains().
    double best = 1e300;
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) & 3;
      // The straight part of the edge from corner k to the next, shortened by what the two corners
      // take. With r = 5 at both ends the top edge runs from x = 15 to x = 85.
      const P2 from = corner(k) + trim(k) * along_exit(k);
      const P2 to = corner(n) + trim(n) * along_entry(n);
      best = std::min(best, segment_distance(q, from, to));
      if (shape[k] == CornerShape::Sharp) continue;
      const double r = radius[k];
      const P2 l = local(k, q);
      // Round: the quarter circle about (r, r) facing the corner; concave:
      // the quarter circle about the corner facing inwards.
      const P2 rel = shape[k] == CornerShape::Round ? P2{r, r} - l : l;
      // In the quadrant that the quarter circle spans, the nearest point lies on the ray from its
      // centre; anywhere else it is one of the two ends of the arc.
      if (rel.x >= 0 && rel.y >= 0)
        best = std::min(best, std::abs(len(rel) - r));
      else
        best = std::min({best, len(rel - P2{r, 0}), len(rel - P2{0, r})});
    }
    return best;
  }

 private:
  // Looks at the shape before the radius, because a relieved corner is stored as Sharp but keeps
  // its positive radius.
  double trim(int k) const { return shape[k] == CornerShape::Sharp ? 0.0 : radius[k]; }
  // Coordinates along the entry (x) and exit (y) edge, so that one formula serves four corners.
  // Seen from corner 1 at (90, 70), the point (85, 68) becomes (5, 2).
  P2 local(int k, P2 q) const {
    const P2 d = q - corner(k);
    return {dot(d, along_entry(k)), dot(d, along_exit(k))};
  }
  static double segment_distance(P2 q, P2 a, P2 b) {
    const P2 ab = b - a;
    // The clamp holds the foot point on the segment, and the tiny lower bound avoids 0 / 0 when
    // both ends coincide.
    const double t = std::clamp(dot(q - a, ab) / std::max(dot(ab, ab), 1e-300), 0.0, 1.0);
    return len(q - (a + t * ab));
  }
};

// ---------------------------------------------------------------------------
// The cases
// ---------------------------------------------------------------------------

enum class Side { Inside, Outside, OnLine };

// One corner as the passes receive it; bit 0 of `internal` makes it concave.
struct CornerCase {
  FilletType type;
  std::uint8_t internal;
  float radius;
};

constexpr float kR = 3.0f;  // cutter radius

struct Pass {
  Side side;
  bool anticlockwise;
  int start;
  float rotation;
  std::array<CornerCase, 4> corners;
  bool sharp_corners;
};

std::string describe(const Pass& p) {
  std::ostringstream s;
  s << (p.side == Side::Inside ? "inside" : p.side == Side::Outside ? "outside" : "on-line")
    << (p.anticlockwise ? " anticlockwise" : " clockwise") << " start " << p.start << " rotation " << p.rotation
    << (p.sharp_corners ? " sharp" : "") << " corners";
  for (const CornerCase& c : p.corners)
    s << " [" << fillet::to_str(c.type) << (c.internal ? " internal" : "") << " r " << c.radius << "]";
  return s.str();
}

// The drawn rectangle, its relief discs (cut into the part: inside only) and
// its lobes (kept with the part: outside only), as the treatments of each
// side are meant to cut them.
void drawn_geometry(const Pass& p, Drawn& d, std::vector<Disc>& reliefs, std::vector<Disc>& lobes) {
  // Works out the expected part from the case alone, without looking at the pass, so that the two
  // can be compared.
  for (int k = 0; k < 4; ++k) {
    const CornerCase& c = p.corners[k];
    float r = c.radius;
    FilletType type = c.type;
    bool internal = c.internal & 1u;
    // The drawn radius stays 0 here: the tool path rounds such a corner, but the part keeps its
    // point.
    if (p.side == Side::Outside && !p.sharp_corners && r == 0.0f) {
      type = FilletType::Regular;
      internal = false;
    }
    const bool relief_type = type != FilletType::Regular;
    // A relief needs r ≥ R inside; outside and on the line any radius.
    const bool relief = r > 0 && relief_type && (p.side != Side::Inside || r >= kR);
    d.radius[k] = r;
    // A relieved corner is sharp with a disc added below. A relief type that gets no relief stays
    // sharp too, unless the internal bit is set: inside, a dog-bone with r = 1.5 is Sharp, and
    // with the bit set it is Concave.
    if (!(r > 0) || relief || (relief_type && !internal))
      d.shape[k] = CornerShape::Sharp;
    else
      d.shape[k] = internal ? CornerShape::Concave : CornerShape::Round;
    if (!relief) continue;
    const P2 kc = d.corner(k);
    P2 centre;
    // Whichever way it is shifted, the centre lies at distance r from the corner, so the disc
    // passes through it. A dog-bone with r = 5 at corner 1 is centred on (86.464, 66.464).
    if (type == FilletType::DogBone)
      centre = kc + (r / std::sqrt(2.0)) * (Drawn::along_entry(k) + Drawn::along_exit(k));
    else if (type == FilletType::TBoneEntry)
      centre = kc + static_cast<double>(r) * Drawn::along_entry(k);
    else
      centre = kc + static_cast<double>(r) * Drawn::along_exit(k);
    (p.side == Side::Outside ? lobes : reliefs).push_back({centre, r});
  }
}

std::string cut(const Pass& p) {
  Drawn d;
  // Positive moves the edges outwards: the left edge at 10 becomes 13 inside and 7 outside.
  const float off = p.side == Side::Inside ? -kR : p.side == Side::Outside ? kR : 0.0f;
  RectCutParams q;
  q.centre_x = 50.0f;
  q.centre_y = 45.0f;
  q.width = 80.0f;
  q.height = 50.0f;
  q.left = static_cast<float>(d.left) - off;
  q.right = static_cast<float>(d.right) + off;
  q.bottom = static_cast<float>(d.bottom) - off;
  q.top = static_cast<float>(d.top) + off;
  q.rotation = p.rotation;
  q.tool_radius = p.side == Side::OnLine ? 0.0f : kR;
  for (std::size_t k = 0; k < 4; ++k) {
    q.corner_radius[k] = p.corners[k].radius;
    // Clamped as the parameters demand: inside, a radius of 1.5 gives 0; outside, a radius of 5
    // gives 8.
    q.tool_centre_radius[k] = std::max(0.0f, p.corners[k].radius + off);
    q.internal_corners[k] = p.corners[k].internal;
    q.fillet_type[k] = p.corners[k].type;
  }
  gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 5;
  c.feed_rate = 1000.0f;
  c.cutter_diameter = 2.0f * kR;
  c.start_point_index = static_cast<std::uint64_t>(p.start);
  c.sharp_corners = p.sharp_corners;
  switch (p.side) {
    case Side::Inside:
      return p.anticlockwise ? anti_clockwise_inside_cut(q, c) : clockwise_inside_cut(q, c);
    case Side::Outside:
      return p.anticlockwise ? outside_cut_anticlockwise(q, c) : outside_cut_clockwise(q, c);
    case Side::OnLine:
      return online_cut(p.anticlockwise, q, c);
  }
  return {};
}

// The faults of one pass, empty when it is sound.
std::string check(const Pass& p) {
  // Cuts the pass, reads it back, turns it into the unturned frame and then walks it move by move
  // against the drawn geometry. Sampling goes along the path of the tool centre.
  const std::string text = cut(p);
  std::vector<Move> moves = parse(text);
  if (moves.empty()) return "no moves";
  const P2 centre{50, 45};
  for (Move& m : moves) {
    const P2 end = unturn(m.end, centre, p.rotation);
    // An offset is a direction and not a place, so it turns about the origin instead of the
    // rectangle's centre.
    m.offset = unturn(m.offset, {0, 0}, p.rotation);
    m.end = end;
  }
  Drawn d;
  std::vector<Disc> reliefs, lobes;
  drawn_geometry(p, d, reliefs, lobes);
  const double off = p.side == Side::Inside ? -kR : p.side == Side::Outside ? kR : 0.0;
  // The same tool-centre edges that cut() hands to the pass.
  const double tl = d.left - off, tr = d.right + off, tb = d.bottom - off, tt = d.top + off;
  // Slightly less than the cutter radius, since a correct path touches the outline and rounding
  // may put it a hair too close.
  const double clearance = p.side == Side::OnLine ? 0.0 : kR - kTol;

  // Tests the four lines at their full length, since a relief's first line may end beyond the
  // tool-centre corner: the inside exit T-bone with r = 5 starts at x = 90, past 87.
  const auto on_tool_line = [&](P2 q) {
    return std::abs(q.x - tl) < kTol || std::abs(q.x - tr) < kTol || std::abs(q.y - tb) < kTol ||
           std::abs(q.y - tt) < kTol;
  };
  // Whether the tool at q stays out of the part, or in the part's allowance
  // for the on-line pass.
  const auto sound = [&](P2 q) -> bool {
    if (p.side == Side::OnLine) {
      if (d.distance(q) < kTol) return true;
      for (const Disc& r : reliefs)
        if (std::abs(len(q - r.c) - r.r) < kTol) return true;
      return false;
    }
    // The tool must keep its distance from the outline and from the lobes, which stand proud of
    // it.
    if (p.side == Side::Outside) {
      if (d.contains(q) || d.distance(q) < clearance) return false;
      for (const Disc& l : lobes)
        if (len(q - l.c) < l.r + clearance) return false;
      return true;
    }
    // The plain case, which spares the sampling of the rim below.
    if (d.contains(q) && d.distance(q) >= clearance) return true;
    const auto allowed = [&](P2 s) {
      if (d.contains(s)) return true;
      for (const Disc& r : reliefs)
        if (len(s - r.c) <= r.r + 1e-9) return true;
      return false;
    };
    // Within a relief: the tool's disc inside a relief disc, or inside the
    // part's outline and the relief discs together, sampled around its rim.
    for (const Disc& r : reliefs)
      if (len(q - r.c) <= r.r - clearance) return true;
    // The rim is tested at 240 points, 1.5 degrees apart, which is about 0.08 between neighbours.
    // The centre is tested separately, as the rim says nothing about it.
    if (!allowed(q)) return false;
    for (int i = 0; i < 240; ++i) {
      const double a = 2.0 * kPi * i / 240.0;
      if (!allowed(q + clearance * P2{std::cos(a), std::sin(a)})) return false;
    }
    return true;
  };

  // The pass starts where it ends.
  P2 at = moves.back().end;
  std::ostringstream faults;
  for (std::size_t n = 0; n < moves.size(); ++n) {
    const Move& m = moves[n];
    const auto fault = [&](const char* what, P2 q) {
      faults << "move " << n + 1 << " (" << what << ") at (" << q.x << ", " << q.y << ")\n";
    };
    if (m.g == 1) {
      // Both ends must lie on a tool line, and the move must run parallel to an axis; a slanting
      // line between two tool lines is a fault.
      if (!on_tool_line(at) || !on_tool_line(m.end) ||
          (std::abs(at.x - m.end.x) > kTol && std::abs(at.y - m.end.y) > kTol))
        fault("line off the tool lines", m.end);
      // Takes 65 points, both ends included, and reports the first bad one, so a long gouge gives
      // one message.
      for (int i = 0; i <= 64; ++i) {
        const P2 q = at + (i / 64.0) * (m.end - at);
        if (!sound(q)) {
          fault("line gouges", q);
          break;
        }
      }
    } else {
      const P2 c = at + m.offset;
      const double r0 = len(at - c), r1 = len(m.end - c);
      if (std::abs(r0 - r1) > kTol) fault("arc ends off its circle", m.end);
      double a0 = std::atan2(at.y - c.y, at.x - c.x), a1 = std::atan2(m.end.y - c.y, m.end.x - c.x);
      // The angle travelled in the direction of cut. A G3 from 170 to −170 degrees gives −340
      // first, and the loop below makes it 20.
      double sweep = m.g == 3 ? a1 - a0 : a0 - a1;
      while (sweep < 0) sweep += 2 * kPi;
      // When the ends coincide, rounding can leave a hair below zero, which the loop turns into
      // nearly a full circle; it is counted as no sweep.
      if (sweep >= 2 * kPi - 1e-9) sweep = 0;
      if (sweep > kPi + 1e-3) fault("arc longer than a half circle", m.end);
      for (int i = 0; i <= 64; ++i) {
        const double a = a0 + (m.g == 3 ? 1 : -1) * sweep * i / 64.0;
        const P2 q = c + r0 * P2{std::cos(a), std::sin(a)};
        if (!sound(q)) {
          fault("arc gouges", q);
          break;
        }
      }
    }
    // Moved on after faults as well, so that a bad move does not spoil the start of the next one.
    at = m.end;
  }
  // The text of the pass is added when there are faults and left out otherwise, because callers
  // take an empty string as success.
  const std::string f = faults.str();
  return f.empty() ? f : f + text;
}

std::vector<CornerCase> corner_cases() {
  std::vector<CornerCase> out;
  // The radii surround the cutter radius of 3: none, too small, equal, larger by less than kTol,
  // and clearly larger.
  for (const FilletType t : fillet::kAllFilletTypes)
    for (const std::uint8_t internal : {std::uint8_t{0}, std::uint8_t{1}})
      for (const float r : {0.0f, 1.5f, 3.0f, 3.0005f, 5.0f, 8.0f}) out.push_back({t, internal, r});
  return out;
}

void check_all(Side side) {
  int failures = 0;
  const std::vector<CornerCase> cases = corner_cases();
  for (const bool sharp : {false, true}) {
    // Only outside passes read `sharp_corners`, so the second round would repeat the first for the
    // others.
    if (sharp && side != Side::Outside) continue;
    for (const float rotation : {0.0f, 37.0f})
      for (const bool ccw : {false, true})
        for (int start = 0; start < 4; ++start) {
          // Every corner the same, then mixed neighbours.
          for (std::size_t i = 0; i < cases.size(); ++i) {
            // The offsets added to i below give the four corners different cases, and the modulo
            // lets them wrap at the end of the list.
            const CornerCase& c = cases[i];
            std::array<Pass, 2> passes{Pass{side, ccw, start, rotation, {c, c, c, c}, sharp},
                                       Pass{side, ccw, start, rotation,
                                            {c, cases[(i + 7) % cases.size()], cases[(i + 19) % cases.size()],
                                             cases[(i + 29) % cases.size()]},
                                            sharp}};
            for (const Pass& p : passes) {
              const std::string f = check(p);
              // Counts each faulty pass but prints the first three, since one mistake can show up
              // in a great many cases.
              if (!f.empty() && ++failures <= 3) ADD_FAILURE() << describe(p) << "\n" << f;
            }
          }
        }
  }
  EXPECT_EQ(failures, 0);
}

// Here the reliefs may be cut into the part, so the tool is allowed to leave the drawn outline
// within their discs.
TEST(RectanglePassGeometry, InsidePassesCloseAndLeaveThePartWhole) { check_all(Side::Inside); }
TEST(RectanglePassGeometry, OutsidePassesCloseAndLeaveThePartWhole) { check_all(Side::Outside); }
// The path itself has to stay on the outline or on the circle of a relief; the cutter radius plays
// no part.
TEST(RectanglePassGeometry, OnLinePassesCloseAndFollowTheOutline) { check_all(Side::OnLine); }

}  // namespace rect_cut_gouge_tests
}  // namespace core::gcode::profile::rectangle
