/*
 * Turns grey pixels into rings of points in three stages: two_tone packs the picture into a
 * one-bit bitmap, potrace traces it, and segments_of with collect_outlines flattens each traced
 * path. A large picture can be shrunk first with TraceImage::fit, which runs triangle_pass once
 * for each axis. Storing is a separate call: add_traced_outlines takes the rings as they are and
 * does no scaling, so the caller must first bring them from picture pixels to project units.
 * Tracing itself touches no project.
 */
#include "app/model/importers/bitmap_trace.hpp"

#include <potracelib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/model/importers/import_steps.hpp"

namespace app::importers::bitmap_trace {

namespace {

using Segments = std::vector<PathSegment>;

// The three weights add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25.
Point lerp_quad(Point s, Point c, Point e, float t) {
  const float u = 1.0f - t;
  return {u * u * s.x + 2.0f * t * u * c.x + t * t * e.x, u * u * s.y + 2.0f * t * u * c.y + t * t * e.y};
}

Point lerp_cubic(Point s, Point c1, Point c2, Point e, float t) {
  const float u = 1.0f - t;
  const float a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
  return {a * s.x + b * c1.x + c * c2.x + d * e.x, a * s.y + b * c1.y + c * c2.y + d * e.y};
}

// The repeated first point goes before the size is tested, so a, b, a counts as two points and is
// dropped. The final clear makes the moved-from vector usable for the next subpath.
void finish(Outline& current, std::vector<Outline>& out) {
  if (current.size() >= 2 && current.front() == current.back()) current.pop_back();
  if (current.size() >= 3) out.push_back(std::move(current));
  current.clear();
}

// Resamples `count` lines of `stride` apart along one axis with a triangle
// filter, from `old_size` samples to `new_size`.
void triangle_pass(const std::vector<float>& in, std::vector<float>& out, std::uint32_t old_size,
                   std::uint32_t new_size, std::uint32_t lines, bool along_rows) {
  const float r = static_cast<float>(old_size) / static_cast<float>(new_size);
  // The filter's half width in source samples. Shrinking 4 to 2 gives 2, so that every source
  // sample counts; it stays at least 1, as a narrower triangle could fall between samples when
  // enlarging.
  const float h = std::max(r, 1.0f);
  std::vector<float> weights;
  for (std::uint32_t o = 0; o < new_size; ++o) {
    // The centre of output sample o on the source axis. Source sample i has its centre at i + 0.5,
    // hence the c - 0.5 in the weight below.
    const float c = (static_cast<float>(o) + 0.5f) * r;
    const auto first = static_cast<std::int64_t>(std::clamp<float>(std::floor(c - h), 0.0f, static_cast<float>(old_size - 1)));
    // Clamping to at least first + 1 keeps one or more samples in the window and all of them
    // inside the source.
    const auto last = static_cast<std::int64_t>(
        std::clamp<float>(std::ceil(c + h), static_cast<float>(first + 1), static_cast<float>(old_size)));
    weights.assign(static_cast<std::size_t>(last - first), 0.0f);
    float sum = 0.0f;
    for (std::int64_t i = first; i < last; ++i) {
      const float w = std::max(0.0f, 1.0f - std::fabs((static_cast<float>(i) - (c - 0.5f)) / h));
      weights[static_cast<std::size_t>(i - first)] = w;
      sum += w;
    }
    // Dividing by the sum keeps a flat picture flat at the borders, where part of the triangle is
    // cut off; a zero sum must not reach that division.
    if (sum <= 0.0f) sum = 1.0f;
    for (std::uint32_t line = 0; line < lines; ++line) {
      float v = 0.0f;
      for (std::int64_t i = first; i < last; ++i) {
        // With along_rows the lines are the columns, so neighbouring samples lie `lines` apart;
        // otherwise each line is one row of old_size samples in sequence.
        const std::size_t at = along_rows ? static_cast<std::size_t>(i) * lines + line
                                          : static_cast<std::size_t>(line) * old_size + static_cast<std::size_t>(i);
        v += in[at] * weights[static_cast<std::size_t>(i - first)];
      }
      const std::size_t to = along_rows ? static_cast<std::size_t>(o) * lines + line
                                        : static_cast<std::size_t>(line) * new_size + o;
      out[to] = v / sum;
    }
  }
}

// bitmap.map points into `words`, so the two must stay together. Moving the struct keeps the
// vector's buffer and the pointer good; a copy would still point at the first one's words.
struct PotraceBitmap {
  potrace_bitmap_t bitmap{};
  std::vector<potrace_word> words;
};

constexpr int kWordBits = std::numeric_limits<potrace_word>::digits;

// Dark pixels (light under invert) set; picture row r on bitmap line r, so
// the tracer's y grows downwards like the picture's.
PotraceBitmap two_tone(const TraceImage& picture, const TraceSettings& settings) {
  PotraceBitmap b;
  b.bitmap.w = static_cast<int>(picture.width);
  b.bitmap.h = static_cast<int>(picture.height);
  // Words a row, rounded up: with 64-bit words a row of 65 pixels takes 2.
  b.bitmap.dy = (b.bitmap.w + kWordBits - 1) / kWordBits;
  b.words.assign(static_cast<std::size_t>(b.bitmap.dy) * picture.height, 0);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    potrace_word* line = b.words.data() + static_cast<std::size_t>(y) * b.bitmap.dy;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // Invert swaps the two sides: at threshold 128 a grey of 128 is light, and under invert it
      // counts as dark and gets its bit set.
      const bool light = (row[x] >= settings.threshold) != settings.invert;
      // potrace reads the leftmost pixel from the highest bit of a word, so x = 0 is shifted by
      // kWordBits - 1.
      if (!light) line[x / kWordBits] |= potrace_word{1} << (kWordBits - 1 - static_cast<int>(x % kWordBits));
    }
  }
  b.bitmap.map = b.words.data();
  return b;
}

Point point_of(const potrace_dpoint_t& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// A potrace curve is closed and stores no start point: it begins where its last segment ends, so
// the Move goes there. A corner has its vertex in c[1] and its end in c[2], with c[0] unused; a
// curve has two controls and an end.
Segments segments_of(const potrace_curve_t& curve) {
  Segments out;
  if (curve.n <= 0) return out;
  out.push_back({PathSegment::Kind::Move, point_of(curve.c[curve.n - 1][2]), {}, {}});
  for (int i = 0; i < curve.n; ++i) {
    if (curve.tag[i] == POTRACE_CORNER) {
      out.push_back({PathSegment::Kind::Line, point_of(curve.c[i][1]), {}, {}});
      out.push_back({PathSegment::Kind::Line, point_of(curve.c[i][2]), {}, {}});
    } else {
      out.push_back({PathSegment::Kind::Cubic, point_of(curve.c[i][0]), point_of(curve.c[i][1]), point_of(curve.c[i][2])});
    }
  }
  out.push_back({PathSegment::Kind::Close, {}, {}, {}});
  return out;
}

// The shoelace sum: positive for a counter-clockwise ring with y up, so the corners (0,0), (10,0),
// (10,10), (0,10) give 100. The index wraps because the ring does not repeat its first point.
double signed_area(const Outline& ring) {
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % ring.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return twice / 2.0;
}

}  // namespace

TraceImage TraceImage::from_bottom_up(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bytes) {
  TraceImage out{{}, width, height};
  // A width of 0 is read as 1 to avoid dividing by zero. The rows are counted from the bytes, not
  // from `height`, so the pixels may not fill the stated size; fit and trace_outlines test for
  // that.
  const std::size_t row = width == 0 ? 1 : width;
  const std::size_t rows = bytes.size() / row;
  out.pixels.reserve(rows * row);
  for (std::size_t r = rows; r-- > 0;) {
    out.pixels.insert(out.pixels.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r * row),
                      bytes.begin() + static_cast<std::ptrdiff_t>((r + 1) * row));
  }
  return out;
}

TraceImage TraceImage::fit(const TraceImage& picture, std::uint32_t largest_side) {
  const std::uint32_t longer = std::max(picture.width, picture.height);
  if (longer <= largest_side) return picture;
  // Must come before the copy into `source`, which reads width × height bytes.
  if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height) return picture;
  const float s = static_cast<float>(largest_side) / static_cast<float>(longer);
  const auto side = [&](std::uint32_t v) {
    // A thin side must not vanish: 3000 × 1 fitted to 480 has a scale of 0.16, which rounds to 0
    // and is raised to 1.
    return static_cast<std::uint32_t>(std::max(1.0f, std::round(s * static_cast<float>(v))));
  };
  const std::uint32_t w = side(picture.width);
  const std::uint32_t h = side(picture.height);
  std::vector<float> source(picture.pixels.begin(),
                            picture.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{picture.width} * picture.height));
  // After the first pass the picture has its old width and its new height; the second pass takes
  // those h rows as its lines.
  std::vector<float> vertical(static_cast<std::size_t>(picture.width) * h);
  triangle_pass(source, vertical, picture.height, h, picture.width, true);
  std::vector<float> both(static_cast<std::size_t>(w) * h);
  triangle_pass(vertical, both, picture.width, w, h, false);
  TraceImage out{std::vector<std::uint8_t>(both.size()), w, h};
  for (std::size_t i = 0; i < both.size(); ++i) {
    out.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::round(both[i]), 0.0f, 255.0f));
  }
  return out;
}

void collect_outlines(std::span<const PathSegment> segments, std::vector<Outline>& out) {
  Outline current;
  for (const PathSegment& s : segments) {
    switch (s.kind) {
      case PathSegment::Kind::Move:
        finish(current, out);
        current.push_back(s.a);
        break;
      case PathSegment::Kind::Line: current.push_back(s.a); break;
      case PathSegment::Kind::Quad:
        // A curve needs a start point, so one with nothing before it is skipped.
        if (current.empty()) break;
        {
          const Point start = current.back();
          // The eighth point is the end itself, not a computed one. Rounding could otherwise leave
          // it slightly off the start of the ring, and the exact comparison in finish would miss
          // the repeat.
          for (int k = 1; k <= 8; ++k) current.push_back(k == 8 ? s.b : lerp_quad(start, s.a, s.b, k / 8.0f));
        }
        break;
      case PathSegment::Kind::Cubic:
        if (current.empty()) break;
        {
          const Point start = current.back();
          for (int k = 1; k <= 8; ++k) current.push_back(k == 8 ? s.c : lerp_cubic(start, s.a, s.b, s.c, k / 8.0f));
        }
        break;
      case PathSegment::Kind::Close: finish(current, out); break;
    }
  }
  // A subpath that ends without a Close is still kept; after a Close this finds nothing to add.
  finish(current, out);
}

core_types::Result<std::vector<Outline>> trace_outlines(const TraceImage& picture, const TraceSettings& settings,
                                                        const std::atomic<bool>* cancel) {
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height) {
    return core_types::make_error(std::string(kEmptyPicture));
  }
  // The bitmap's width and height are ints, so larger values would not survive the casts in
  // two_tone.
  if (picture.width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      picture.height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    return core_types::make_error("Trace failed (the picture is too large).");
  }
  PotraceBitmap bitmap = two_tone(picture, settings);
  if (cancelled()) return core_types::make_error(std::string(kTraceStopped));
  // The deleters free potrace's parameters and state on each way out, including the early returns.
  std::unique_ptr<potrace_param_t, void (*)(potrace_param_t*)> param(potrace_param_default(), potrace_param_free);
  if (!param) return core_types::make_error(std::string("Trace failed (") + std::strerror(errno) + ").");
  // potrace drops areas up to and including turdsize, hence the minus 1: speckle 4 gives 15, so 16
  // pixels stay. Speckle 0 acts as 1 and drops nothing. The square is taken in 64 bits and capped
  // to fit an int.
  const std::uint64_t speck = std::max<std::uint32_t>(1, settings.speckle);
  param->turdsize = static_cast<int>(std::min<std::uint64_t>(speck * speck - 1, std::numeric_limits<int>::max()));
  // At alphamax 0 potrace makes every vertex a corner, so the paths hold straight lines alone.
  param->alphamax = settings.smooth ? 1.0 : 0.0;
  param->opticurve = settings.smooth ? 1 : 0;
  std::unique_ptr<potrace_state_t, void (*)(potrace_state_t*)> state(potrace_trace(param.get(), &bitmap.bitmap),
                                                                     potrace_state_free);
  if (!state) return core_types::make_error(std::string("Trace failed (") + std::strerror(errno) + ").");
  if (state->status != POTRACE_STATUS_OK) return core_types::make_error("Trace failed (the trace was not completed).");
  std::vector<Outline> out;
  // Holes are in this list as paths of their own, so a ring gives two outlines.
  for (const potrace_path_t* path = state->plist; path != nullptr; path = path->next) {
    if (cancelled()) return core_types::make_error(std::string(kTraceStopped));
    const Segments segments = segments_of(path->curve);
    collect_outlines(segments, out);
  }
  return out;
}

std::size_t add_traced_outlines(core::project_store::Project& project, std::vector<Outline> outlines,
                                const std::string& name) {
  core::drawing::Drawing& drawing = project.drawing();
  const std::uint32_t group = drawing.next_vector_group_id() == 0 ? 1 : drawing.next_vector_group_id();
  std::vector<core::drawing::Shape> shapes;
  for (Outline& outline : outlines) {
    // The stored ring repeats its first point, so room is kept for it.
    if (outline.size() + 1 > kMaxTracedPoints) outline = decimate_polyline_uniform(outline, kMaxTracedPoints - 1);
    if (outline.size() < 3) continue;
    core::drawing::Polyline polyline;
    // Has to be worked out before the points are moved away on the next line.
    polyline.clockwise = signed_area(outline) < 0.0;
    polyline.points = std::move(outline);
    polyline.points.push_back(polyline.points.front());
    core::drawing::Shape shape(name, project.current_layer, std::move(polyline));
    shape.vector_group_id = group;
    shapes.push_back(std::move(shape));
  }
  // The group id is taken and the undo step opened only once a shape is ready, so a call without
  // usable outlines uses up no id and leaves no empty step.
  if (shapes.empty()) return 0;
  drawing.take_vector_group_id();
  {
    ImportHistory history(project);
    for (core::drawing::Shape& shape : shapes) drawing.add_shape_as_built(std::move(shape), project.undo_manager());
  }
  return shapes.size();
}

}  // namespace app::importers::bitmap_trace
