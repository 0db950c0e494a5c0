#pragma once
// A 2D outline as a list of path commands (glyph outlines use it). The
// builders append exactly one command each and check nothing: what a command
// out of place means is for the reader of the path to decide.

#include <variant>
#include <vector>

namespace core_types::path {

struct MoveTo {
  float x = 0, y = 0;
  bool operator==(const MoveTo&) const = default;
};
struct LineTo {
  float x = 0, y = 0;
  bool operator==(const LineTo&) const = default;
};
struct QuadTo {
  float cx = 0, cy = 0, x = 0, y = 0;
  bool operator==(const QuadTo&) const = default;
};
struct CubicTo {
  float c1x = 0, c1y = 0, c2x = 0, c2y = 0, x = 0, y = 0;
  bool operator==(const CubicTo&) const = default;
};
struct Close {
  bool operator==(const Close&) const = default;
};

using PathCommand = std::variant<MoveTo, LineTo, QuadTo, CubicTo, Close>;

class Path2D {
 public:
  Path2D& move_to(float x, float y) { return push(MoveTo{x, y}); }
  Path2D& line_to(float x, float y) { return push(LineTo{x, y}); }
  Path2D& quad_to(float cx, float cy, float x, float y) { return push(QuadTo{cx, cy, x, y}); }
  Path2D& cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    return push(CubicTo{c1x, c1y, c2x, c2y, x, y});
  }
  Path2D& close() { return push(Close{}); }

  const std::vector<PathCommand>& commands() const { return commands_; }
  bool empty() const { return commands_.empty(); }
  bool operator==(const Path2D&) const = default;

 private:
  Path2D& push(PathCommand c) {
    commands_.push_back(c);
    return *this;
  }
  std::vector<PathCommand> commands_;
};

}  // namespace core_types::path
