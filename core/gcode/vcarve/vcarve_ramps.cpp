/*
 * Rewrites a V-carve body line by line so that a vertical plunge into material is entered along a
 * ramp. The writer walks the lines once, keeping the tool, position and feed in force before each
 * line, and replays the cutting moves into a simulated stock, so it can ask where material begins
 * when a plunge comes. For a plunge it looks ahead along the following cut, finds the contact
 * height, writes a leg forward and a leg back, and then copies the plunge line itself. Lines and
 * motions are parallel lists with the same index.
 */
#include "core/gcode/vcarve/vcarve_ramps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/vcarve/air_cut.hpp"

namespace core::gcode::vcarve {
namespace {

using core::gcode::text::trim;

constexpr double kSqrt2 = 1.4142135623730951;

double xy_length(const SimPoint& a, const SimPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double round_to(double value, unsigned decimals) {
  const double scale = std::pow(10.0, static_cast<double>(std::min(decimals, 17u)));
  return std::round(value * scale) / scale;  // std::round goes half away from zero
}

struct RampPath {
  std::vector<SimPoint> points;
  double length = 0.0;          // XY
  std::optional<double> feed;   // F of the first following feed move with one
};

// The plunge point and the ends of the following feed moves, cut off where
// their XY length reaches `distance`.
RampPath follow_cut(const std::vector<std::string_view>& lines, const MotionList& motions,
                    std::size_t plunge, const SimPoint& start, double distance) {
  RampPath path;
  path.points.push_back(start);
  bool open = true;
  for (std::size_t n = plunge + 1; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    // Comment lines are passed over, while a rapid, an arc or a line without a motion ends the
    // cut.
    if (!line.empty() && line.front() == '(') continue;
    const auto& m = motions[n];
    if (!m || m->kind != SimMotion::Kind::Feed) break;
    if (!path.feed && m->f) path.feed = *m->f;
    // The path is complete, but the scan goes on through the feed moves until one gives an F for
    // the ramp.
    if (!open) {
      if (path.feed) break;
      continue;
    }
    const SimPoint& from = path.points.back();
    const SimPoint to{m->x.value_or(from.x), m->y.value_or(from.y), m->z.value_or(from.z)};
    const double step = xy_length(from, to);
    if (path.length + step >= distance && step > 0.0) {
      // With a distance of 10 and a first move from X0 to X20, the step is 20 and f is 0.5, so the
      // path ends at X10 with Z interpolated alike.
      const double f = (distance - path.length) / step;
      path.points.push_back({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f});
      path.length = distance;
      open = false;
      if (path.feed) break;
      continue;
    }
    path.points.push_back(to);
    path.length += step;
  }
  return path;
}

// Keeps the parameters by reference, so they must outlive the writer. One writer serves one body,
// since `run` moves the output away and leaves the stock cut.
class RampWriter {
 public:
  RampWriter(const RampParams& p, Stock stock) : p_(p), stock_(std::move(stock)) {}

  std::string run(const std::vector<std::string_view>& lines, const MotionList& motions, std::size_t size_hint) {
    out_.reserve(size_hint);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string_view raw = lines[n];
      const std::string_view line = trim(raw);
      if (!line.empty() && line.front() == '(') {
        if (auto t = parse_tool(line)) tool_ = *t;
        copy(raw);
        continue;
      }
      const auto& m = motions[n];
      if (!m) {
        copy(raw);
        continue;
      }
      const SimPoint to{m->x.value_or(at_.x), m->y.value_or(at_.y), m->z.value_or(at_.z)};
      if (m->f) {
        feed_ = *m->f;
        feed_known_ = true;
      }
      // Before the first F word there is no plunge feed to limit a ramp by, so such a plunge stays
      // plain.
      const bool plunge = m->kind == SimMotion::Kind::Feed && !m->x && !m->y && m->z && *m->z < at_.z && feed_known_;
      bool ramped = false;
      // This must come before the move is added to the stock below, or the plunge would find its
      // own material already gone.
      if (plunge) ramped = ramp(lines, motions, n, to);
      if (ramped) {
        // The plunge itself, now of zero length, follows as written.
        restate_ = !written_feed_ || *written_feed_ != plunge_feed_;
        copy(raw);
        if (m->f) written_feed_ = *m->f;
      } else {
        write_motion(raw, *m);
      }
      if (m->kind == SimMotion::Kind::Feed) {
        // Heights are asked for only around plunges.
        stock_.cut_later(at_, to, tool_);
      } else if (m->kind != SimMotion::Kind::Rapid) {
        cut_arc(stock_, at_, to, *m, m->kind == SimMotion::Kind::Clockwise, tool_);
      }
      at_ = to;
    }
    return std::move(out_);
  }

 private:
  void copy(std::string_view raw) {
    out_ += raw;
    out_ += '\n';
  }

  void write_motion(std::string_view raw, const SimMotion& m) {
    out_ += raw;
    // A ramp can leave its own F in force. The first later cutting line without an F gets the
    // body's feed appended: after a plunge at F100 ramped at F1000, "G1 X5" becomes "G1 X5
    // F100.000". Rapids leave the flag set.
    if (restate_ && m.kind != SimMotion::Kind::Rapid && !m.f) {
      out_ += " F";
      append_fixed(out_, feed_, p_.decimals);
      written_feed_ = feed_;
      restate_ = false;
    } else if (m.f) {
      written_feed_ = *m.f;
      restate_ = false;
    }
    out_ += '\n';
  }

  // Writes the ramp for the plunge on line `n` to `bottom`; false when the
  // plunge stays plain.
  bool ramp(const std::vector<std::string_view>& lines, const MotionList& motions,
            std::size_t n, const SimPoint& bottom) {
    const double u = p_.mm;
    const RampPath path = follow_cut(lines, motions, n, bottom, p_.distance);
    // This also covers a plunge followed by a rapid, whose path is the plunge point alone, and
    // keeps the divisions by the length below away from zero.
    if (path.length < 0.5 * u) return false;

    // The ramp starts no higher than the tool stands or the stock top, so
    // the search ends as soon as the contact reaches that.
    const double ceiling = std::min(at_.z, 0.0);
    double contact = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < path.points.size() && contact < ceiling; ++k) {
      const SimPoint& a = path.points[k - 1];
      const SimPoint& b = path.points[k];
      // Samples lie at most half a millimetre apart, both ends included: a 10 mm piece takes 20
      // steps. The contact found so far is handed on from sample to sample.
      const int steps = std::max(1, static_cast<int>(std::ceil(xy_length(a, b) / (0.5 * u))));
      for (int s = 0; s <= steps && contact < ceiling; ++s) {
        const double f = static_cast<double>(s) / steps;
        contact = stock_.first_contact(tool_, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, contact);
      }
    }
    const double top = std::min({contact, at_.z, 0.0});
    // On a V-bit's cone, one grid cell's diagonal sideways is worth the diagonal over tan_half in
    // height. A spacing of 0.15 and a tan_half of 0.577 give 0.37, so with mm = 1 a ramp needs
    // 0.39 of material.
    const double margin =
        tool_.kind == SimTool::Kind::VBit ? stock_.spacing() * kSqrt2 / tool_.tan_half : 0.0;
    // A contact still at minus infinity fails here, and the negated form turns a NaN away too.
    if (!(top - bottom.z >= 0.02 * u + margin)) return false;

    plunge_feed_ = feed_;
    const double cutting = path.feed.value_or(plunge_feed_);
    const double mid = (top + bottom.z) / 2.0;
    const double total = path.length;
    const std::size_t last = path.points.size() - 1;
    std::vector<SimPoint> ramp;
    double travelled = 0.0;
    for (std::size_t k = 1; k <= last; ++k) {
      travelled += xy_length(path.points[k - 1], path.points[k]);
      const SimPoint& p = path.points[k];
      // Half the descent is spent going out and half coming back: from 0 to -2 over 10 mm, the far
      // end is at -1. Taking the higher of ramp and path keeps the ramp from cutting deeper than
      // the body does where the cut rises.
      ramp.push_back({p.x, p.y, std::max(top + (mid - top) * (travelled / total), p.z)});
    }
    double back = 0.0;
    // Runs down to index 0, the plunge point, where `back` has grown to the total and the height
    // is the plunge's bottom.
    for (std::size_t k = last; k-- > 0;) {
      back += xy_length(path.points[k + 1], path.points[k]);
      const SimPoint& p = path.points[k];
      ramp.push_back({p.x, p.y, std::max(mid + (bottom.z - mid) * (back / total), p.z)});
    }

    if (top < at_.z - 1e-9) {
      out_ += "G1 Z";
      append_fixed(out_, top, p_.decimals);
      out_ += " F";
      append_fixed(out_, plunge_feed_, p_.decimals);
      out_ += '\n';
      written_feed_ = plunge_feed_;
    }
    SimPoint from{at_.x, at_.y, top};
    for (const SimPoint& p : ramp) {
      double feed = cutting;
      const double descent = from.z - p.z;
      if (descent > 1e-9) {
        const double length = std::sqrt(xy_length(from, p) * xy_length(from, p) + descent * descent);
        // Keeps the vertical part of the speed within the plunge feed. At a plunge feed of 100,
        // sinking 1 over 10 mm allows 1005, so a cutting feed of 1000 stays; sinking 2 allows
        // about 510.
        feed = std::min(feed, plunge_feed_ * length / descent);
      }
      // Rounded to the printed digits before the comparison below, so an F is left out only when
      // it would read the same.
      feed = round_to(feed, p_.decimals);
      out_ += "G1 X";
      append_fixed(out_, p.x, p_.decimals);
      out_ += " Y";
      append_fixed(out_, p.y, p_.decimals);
      out_ += " Z";
      append_fixed(out_, p.z, p_.decimals);
      if (!written_feed_ || *written_feed_ != feed) {
        out_ += " F";
        append_fixed(out_, feed, p_.decimals);
        written_feed_ = feed;
      }
      out_ += '\n';
      from = p;
    }
    return true;
  }

  const RampParams& p_;
  Stock stock_;
  SimTool tool_;
  SimPoint at_;
  double feed_ = 0.0;
  bool feed_known_ = false;
  double plunge_feed_ = 0.0;
  // The F last put into the output, while `feed_` is the one the input has in force; a ramp makes
  // the two differ.
  std::optional<double> written_feed_;
  bool restate_ = false;
  std::string out_;
};

}  // namespace

std::string ramp_into_cuts(std::string_view body, const RampParams& params) {
  if (!(params.distance > 0.0)) return std::string(body);
  const auto lines = split_body_lines(body);
  const auto motions = parse_motions(lines);
  if (!every_g_line_moves(lines, motions)) return std::string(body);
  const auto bounds = cut_bounds(lines, motions);
  if (!bounds) return std::string(body);
  RampWriter writer(params, Stock::over(*bounds, params.mm));
  // Ramps add a few lines for each plunge.
  return writer.run(lines, motions, body.size() + body.size() / 2);
}

}  // namespace core::gcode::vcarve
