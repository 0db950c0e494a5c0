/*
 * Turns export shapes into complete SVG and DXF documents, built in memory as strings. Both
 * builders first run over the sampled points of every item to get the bounds, then write the
 * shapes layer by layer (SVG) or in their given order with a layer name on each entity (DXF). SVG
 * shifts and flips the coordinates so that the drawing starts at 0,0 with y down, while DXF keeps
 * them as they are. Both take their layer colour from the same function and pass numbers through a
 * formatter that never yields exponents, "nan" or "inf".
 */
#include "app/model/vector_export/vector_writers.hpp"

// Sections: numbers and names · layers and colours · SVG · DXF.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace app::vector_export {

namespace {

// --- numbers and names -----------------------------------------------------------

std::string fixed(double value, int digits) {
  // std::to_chars ignores the locale, so the decimal separator is a point everywhere. Even the
  // largest float has 39 integer digits and fits the 64 characters; a double too long for them
  // gives "0".
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, digits);
  if (ec != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

// Text without a point is left alone, or "100" would shrink to "1". The point itself stays, as in
// "5." from "5.0000", and num and dxf_num each finish that case in their own way.
void strip_zeros(std::string& text) {
  if (text.find('.') == std::string::npos) return;
  while (!text.empty() && text.back() == '0') text.pop_back();
}

// The code points of UTF-8 text; a byte that starts no valid sequence counts
// as one character.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The length comes from the lead byte alone: 0xC3 starts a pair, and a stray continuation byte
    // such as 0xA9 stands by itself.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    // A sequence cut off by the end of the text is taken as far as it goes, which keeps i from
    // passing the end.
    length = std::min(length, text.size() - i);
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// --- SVG -----------------------------------------------------------------------------

struct Bounds {
  // The empty box is inverted, so the first point sets all four sides, and a minimum above its
  // maximum later tells build_svg that no point was added.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  // The current side is the first argument on purpose: a comparison with NaN is false, so std::min
  // and std::max then return that side and a NaN coordinate leaves the box unchanged.
  void add(Point p) {
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
};

// Maps world coordinates with y up to SVG coordinates with y down, putting the top left corner of
// the bounds at 0,0. With x from 10 to 30 and y from 5 to 25, the point (10, 25) becomes "0,0" and
// (30, 5) becomes "20,20". Lengths such as radii need no mapping and go straight to num.
class SvgCoordinates {
 public:
  explicit SvgCoordinates(const Bounds& b) : bounds_(b) {}
  std::string point(Point p) const { return num(p.x - bounds_.min_x) + "," + num(bounds_.max_y - p.y); }
  std::string x(float v) const { return num(v - bounds_.min_x); }
  std::string y(float v) const { return num(bounds_.max_y - v); }

 private:
  Bounds bounds_;
};

// Each command draws from the end of the one before, so the segments must be written in order and
// only their ends are given.
std::string path_data(const PathItem& path, const SvgCoordinates& at) {
  std::string d = "M" + at.point(path.start);
  for (const ExportSegment& segment : path.segments) {
    if (const auto* line = std::get_if<LineSeg>(&segment)) {
      d += " L" + at.point(line->end);
    } else if (const auto* arc = std::get_if<ArcSeg>(&segment)) {
      const std::string r = num(arc->radius);
      // The first flag picks the larger arc for sweeps beyond half a turn. The second is 1 for
      // negative sweeps because the flip of y leaves a counter-clockwise arc running against SVG's
      // positive direction.
      d += " A" + r + "," + r + " 0 " + (std::fabs(arc->sweep) > 3.1415927f ? "1" : "0") + " " +
           (arc->sweep < 0.0f ? "1" : "0") + " " + at.point(arc->end);
    } else if (const auto* quad = std::get_if<QuadSeg>(&segment)) {
      d += " Q" + at.point(quad->control) + " " + at.point(quad->end);
    } else {
      const auto& cubic = std::get<CubicSeg>(segment);
      d += " C" + at.point(cubic.control1) + " " + at.point(cubic.control2) + " " + at.point(cubic.end);
    }
  }
  if (path.closed) d += " Z";
  return d;
}

// Draws the ellipse as two half turns between the opposite ends of its x axis, since an SVG arc
// whose start and end coincide draws nothing. Both halves turn the same way, so the second returns
// along the other side.
std::string ellipse_data(const EllipseItem& e, const SvgCoordinates& at) {
  const Point along{e.radius_x * std::cos(e.rotation), e.radius_x * std::sin(e.rotation)};
  const Point p0{e.center.x + along.x, e.center.y + along.y};
  const Point p1{e.center.x - along.x, e.center.y - along.y};
  const std::string radii = num(e.radius_x) + "," + num(e.radius_y);
  // Radians to degrees, negated because flipping y reverses the sense of rotation.
  const std::string degrees = num(-e.rotation * 57.29578f);
  return "M" + at.point(p0) + " A" + radii + " " + degrees + " 0 1 " + at.point(p1) + " A" + radii + " " + degrees +
         " 0 1 " + at.point(p0) + " Z";
}

// High digit first and always two digits: 200 is 12 * 16 + 8 and gives "c8", while 10 gives "0a".
std::string hex2(std::uint8_t v) {
  constexpr char digits[] = "0123456789abcdef";
  return {digits[v >> 4], digits[v & 15]};
}

// --- DXF --------------------------------------------------------------------------

class DxfText {
 public:
  // Writes one DXF pair, the code on one line and the value on the next, with short codes
  // right-aligned to three columns: 0 becomes "  0". The value must not contain a line break, or
  // the pairs after it would be misread.
  void group(int code, std::string_view value) {
    std::string c = std::to_string(code);
    // The test also keeps the unsigned subtraction from wrapping for longer codes.
    if (c.size() < 3) text_.append(3 - c.size(), ' ');
    text_ += c;
    text_ += '\n';
    text_ += value;
    text_ += '\n';
  }
  void number(int code, double value) { group(code, dxf_num(value)); }
  // Callable only on an expiring object, because it moves the text out instead of copying it.
  std::string take() && { return std::move(text_); }

 private:
  std::string text_;
};

// The bulge describes the edge that leaves this vertex, not the one that arrives; 0 is a straight
// edge.
struct Vertex {
  Point point;
  double bulge = 0.0;
};

// Flattens a path to polyline vertices: lines and arcs add one vertex each, and curves are
// sampled. `c` follows the end of the last segment, because curves do not store their own start.
std::vector<Vertex> path_vertices(const PathItem& path) {
  std::vector<Vertex> vertices{{path.start, 0.0}};
  Point c = path.start;
  for (const ExportSegment& segment : path.segments) {
    if (const auto* line = std::get_if<LineSeg>(&segment)) {
      vertices.push_back({line->end, 0.0});
      c = line->end;
    } else if (const auto* arc = std::get_if<ArcSeg>(&segment)) {
      // The bulge is the tangent of a quarter of the sweep and goes on the arc's start, so it must
      // be set before the end is pushed. A quarter turn gives tan(pi / 8), about 0.414. Pieces of
      // at most kMaxArcPieceSweep stay just below 1, whereas a full turn in one piece would have
      // no usable value.
      vertices.back().bulge = std::tan(static_cast<double>(arc->sweep) / 4.0);
      vertices.push_back({arc->end, 0.0});
      c = arc->end;
    } else if (const auto* quad = std::get_if<QuadSeg>(&segment)) {
      const std::size_t n = quad_sample_count(c, quad->control, quad->end);
      // Starts at 1 because the curve's start is already a vertex; at i = n, t is exactly 1 and u
      // is 0, so the last sample is the exact end.
      for (std::size_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        vertices.push_back({{u * u * c.x + 2.0f * u * t * quad->control.x + t * t * quad->end.x,
                             u * u * c.y + 2.0f * u * t * quad->control.y + t * t * quad->end.y},
                            0.0});
      }
      c = quad->end;
    } else {
      const auto& cubic = std::get<CubicSeg>(segment);
      const std::size_t n = cubic_sample_count(c, cubic.control1, cubic.control2, cubic.end);
      for (std::size_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        vertices.push_back({{u * u * u * c.x + 3.0f * u * u * t * cubic.control1.x +
                                 3.0f * u * t * t * cubic.control2.x + t * t * t * cubic.end.x,
                             u * u * u * c.y + 3.0f * u * u * t * cubic.control1.y +
                                 3.0f * u * t * t * cubic.control2.y + t * t * t * cubic.end.y},
                            0.0});
      }
      c = cubic.end;
    }
  }
  // The closed flag already draws the edge back to the start, so a last vertex lying on it would
  // add an edge of zero length. If the final segment is an arc, its bulge sits on the vertex
  // before and now shapes that closing edge.
  if (path.closed && vertices.size() > 1) {
    const Point last = vertices.back().point;
    if (std::fabs(last.x - path.start.x) <= 1e-6f && std::fabs(last.y - path.start.y) <= 1e-6f) vertices.pop_back();
  }
  return vertices;
}

// Writes the header, the vertices and the SEQEND that ends them, in the order DXF requires. Fewer
// than two vertices write nothing, as for a closed path whose only line ends on its start.
void write_polyline(DxfText& out, const std::string& layer, const std::vector<Vertex>& vertices, bool closed) {
  if (vertices.size() < 2) return;
  out.group(0, "POLYLINE");
  out.group(8, layer);
  out.group(66, "1");
  out.group(10, "0.0");
  out.group(20, "0.0");
  out.group(30, "0.0");
  out.group(70, closed ? "1" : "0");
  for (const Vertex& v : vertices) {
    out.group(0, "VERTEX");
    out.group(8, layer);
    out.number(10, v.point.x);
    out.number(20, v.point.y);
    out.group(30, "0.0");
    // A missing bulge reads as 0, so straight edges can leave it out.
    if (v.bulge != 0.0) out.number(42, v.bulge);
  }
  out.group(0, "SEQEND");
  out.group(8, layer);
}

}  // namespace

// The sign check comes last because it needs the shortened text: -0.00001 goes from "-0.0000"
// through "-0." and "-0" to "0". Whole numbers lose their point, so 5 gives "5".
std::string num(float value) {
  if (!std::isfinite(value)) return "0";
  std::string text = fixed(static_cast<double>(value), 4);
  strip_zeros(text);
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") return "0";
  return text;
}

// Unlike num, this keeps a decimal so that the value reads as a real number: 5 gives "5.0". Tiny
// negatives end as "-0.0" and lose their sign.
std::string dxf_num(double value) {
  if (!std::isfinite(value)) return "0.0";
  std::string text = fixed(value, 6);
  strip_zeros(text);
  if (!text.empty() && text.back() == '.') text += '0';
  if (text == "-0.0") return "0.0";
  return text;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      default:
        // Control characters other than tab are dropped, line breaks included. Without the
        // unsigned cast, bytes from 0x80 up could compare as negative and UTF-8 text would lose
        // them.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
        out += c;
    }
  }
  return out;
}

// Black for a layer without a colour of its own, and also in place of very light colours.
std::array<std::uint8_t, 3> layer_stroke_colour(const core::project_store::Project& project, std::uint64_t layer) {
  std::array<std::uint8_t, 3> colour{0, 0, 0};
  if (layer < project.layer_colors.size()) {
    const auto& c = project.layer_colors[static_cast<std::size_t>(layer)];
    colour = {c[0], c[1], c[2]};
  }
  // The weights add up to 1, so the result runs from 0 to 255. Pure yellow reaches 236.6 and turns
  // black, while pure cyan at 200.8 stays as it is.
  const float luminance = 0.2126f * colour[0] + 0.7152f * colour[1] + 0.0722f * colour[2];
  if (luminance > 230.0f) colour = {0, 0, 0};
  return colour;
}

int dxf_colour_number(std::array<std::uint8_t, 3> colour) {
  // The position plus one is the DXF colour number, so the order must not change: black in seventh
  // place gives 7.
  static constexpr std::array<std::array<int, 3>, 9> kReference{{{255, 0, 0},
                                                                 {255, 255, 0},
                                                                 {0, 255, 0},
                                                                 {0, 255, 255},
                                                                 {0, 0, 255},
                                                                 {255, 0, 255},
                                                                 {0, 0, 0},
                                                                 {128, 128, 128},
                                                                 {192, 192, 192}}};
  int best = 1;
  long best_distance = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i < kReference.size(); ++i) {
    long distance = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const long d = static_cast<long>(colour[k]) - kReference[i][k];
      distance += d * d;
    }
    // Squared RGB distance; the strict comparison lets the lower number win a tie.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i) + 1;
    }
  }
  return best;
}

// Gives each used layer a DXF name of at most 31 characters from A-Z, 0-9, "$", "-" and "_",
// unique within the file because entities refer to their layer by name alone.
std::vector<DxfLayer> dxf_layers(const core::project_store::Project& project, const std::vector<ExportShape>& shapes) {
  std::vector<DxfLayer> out;
  for (const std::uint64_t index : used_layers(shapes)) {
    std::vector<std::string> chars = characters(layer_name(project.layers, index));
    // Cutting whole code points before the mapping keeps the limit exact, as each one becomes a
    // single character below.
    if (chars.size() > 31) chars.resize(31);
    std::string base;
    for (const std::string& ch : chars) {
      // A multi-byte character turns into '\0', which matches no permitted range and so becomes
      // one underscore, however many bytes it had.
      const char c = ch.size() == 1 ? ch[0] : '\0';
      if (c >= 'a' && c <= 'z') base += static_cast<char>(c - 'a' + 'A');
      else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '-' || c == '_') base += c;
      else base += '_';
    }
    // Layer "0" is DXF's built-in default layer, so a user layer must not take that name.
    if (base.empty() || base == "0") base = "QUARN";
    const auto taken = [&out](const std::string& name) {
      return std::any_of(out.begin(), out.end(), [&name](const DxfLayer& l) { return l.name == name; });
    };
    // Different names can become equal, as "Cut" and "cut" both give "CUT"; the second is then
    // named "CUT_2". The base is shortened to make room, so one of 31 characters keeps 29 before
    // "_2".
    std::string name = base;
    for (int n = 2; taken(name); ++n) {
      const std::string suffix = "_" + std::to_string(n);
      name = base.substr(0, std::min(base.size(), 31 - suffix.size())) + suffix;
    }
    out.push_back({name, index, dxf_colour_number(layer_stroke_colour(project, index))});
  }
  return out;
}

std::string build_svg(const core::project_store::Project& project, const std::vector<ExportShape>& shapes) {
  // The bounds must be complete before any coordinate is written, since each one is relative to
  // them.
  Bounds bounds;
  for (const ExportShape& shape : shapes) {
    for (const ExportItem& item : shape.items) {
      for (const Point& p : item_bounds_points(item)) bounds.add(p);
    }
  }
  // Without any point the box is still inverted, and the result is an empty string instead of a
  // document.
  if (!(bounds.min_x <= bounds.max_x) || !(bounds.min_y <= bounds.max_y)) return {};
  const SvgCoordinates at(bounds);
  // A straight horizontal or vertical line has no extent in one direction; the minimum keeps the
  // size and the viewBox above zero. Both use the same numbers, which makes one user unit one
  // millimetre.
  const std::string w = num(std::max(bounds.max_x - bounds.min_x, 0.001f));
  const std::string h = num(std::max(bounds.max_y - bounds.min_y, 0.001f));
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
         "version=\"1.1\" width=\"" + w + "mm\" height=\"" + h + "mm\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  svg += "<!-- Exported from Quarn. Units: millimetres. -->\n";
  // The ids count the layers written, from 1, and are independent of the layer's index in the
  // project.
  std::size_t k = 0;
  for (const std::uint64_t layer : used_layers(shapes)) {
    ++k;
    const auto colour = layer_stroke_colour(project, layer);
    svg += "<g id=\"layer" + std::to_string(k) + "\" inkscape:groupmode=\"layer\" inkscape:label=\"" +
           xml_escape(layer_name(project.layers, layer)) + "\" fill=\"none\" stroke=\"#" + hex2(colour[0]) +
           hex2(colour[1]) + hex2(colour[2]) + "\" stroke-width=\"" + num(0.1f) +
           "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    for (const ExportShape& shape : shapes) {
      if (shape.layer_index != layer) continue;
      // Gathers all paths and ellipses of the shape into one path element, so an outline and its
      // holes stay a single object.
      std::string d;
      for (const ExportItem& item : shape.items) {
        // Circles are written at once as elements of their own, ahead of the shape's combined
        // path.
        if (const auto* circle = std::get_if<CircleItem>(&item)) {
          svg += "<circle cx=\"" + at.x(circle->center.x) + "\" cy=\"" + at.y(circle->center.y) + "\" r=\"" +
                 num(circle->radius) + "\" />\n";
          continue;
        }
        const std::string part = std::holds_alternative<EllipseItem>(item)
                                     ? ellipse_data(std::get<EllipseItem>(item), at)
                                     : path_data(std::get<PathItem>(item), at);
        if (!d.empty()) d += ' ';
        d += part;
      }
      if (!d.empty()) svg += "<path d=\"" + d + "\" />\n";
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::string build_dxf(const core::project_store::Project& project, const std::vector<ExportShape>& shapes) {
  const std::vector<DxfLayer> layers = dxf_layers(project, shapes);
  float min_x = std::numeric_limits<float>::max();
  float min_y = std::numeric_limits<float>::max();
  float max_x = -std::numeric_limits<float>::max();
  float max_y = -std::numeric_limits<float>::max();
  for (const ExportShape& shape : shapes) {
    for (const ExportItem& item : shape.items) {
      for (const Point& p : item_bounds_points(item)) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
      }
    }
  }
  // With no points the extents become zero. The document is still written, unlike in build_svg.
  if (max_x < min_x) min_x = min_y = max_x = max_y = 0.0f;

  DxfText out;
  out.group(999, "Exported from Quarn. Units: millimetres.");
  out.group(0, "SECTION");
  out.group(2, "HEADER");
  out.group(9, "$ACADVER");
  // AC1009 is the R12 format, which has no ellipse or lightweight polyline entity; hence the
  // POLYLINE and VERTEX records and the sampled ellipses.
  out.group(1, "AC1009");
  out.group(9, "$INSBASE");
  out.number(10, 0.0);
  out.number(20, 0.0);
  out.number(30, 0.0);
  out.group(9, "$EXTMIN");
  out.number(10, min_x);
  out.number(20, min_y);
  out.number(30, 0.0);
  out.group(9, "$EXTMAX");
  out.number(10, max_x);
  out.number(20, max_y);
  out.number(30, 0.0);
  // Value 4 declares millimetres and the measurement value 1 metric, matching the items' unit.
  out.group(9, "$INSUNITS");
  out.group(70, "4");
  out.group(9, "$MEASUREMENT");
  out.group(70, "1");
  out.group(0, "ENDSEC");
  out.group(0, "SECTION");
  out.group(2, "TABLES");
  // The line type table comes first because each layer below refers to CONTINUOUS by name.
  out.group(0, "TABLE");
  out.group(2, "LTYPE");
  out.group(70, "1");
  out.group(0, "LTYPE");
  out.group(2, "CONTINUOUS");
  out.group(70, "0");
  out.group(3, "Solid line");
  out.group(72, "65");
  out.group(73, "0");
  out.number(40, 0.0);
  out.group(0, "ENDTAB");
  out.group(0, "TABLE");
  out.group(2, "LAYER");
  out.group(70, std::to_string(layers.size()));
  for (const DxfLayer& layer : layers) {
    out.group(0, "LAYER");
    out.group(2, layer.name);
    out.group(70, "0");
    out.group(62, std::to_string(layer.colour));
    out.group(6, "CONTINUOUS");
  }
  out.group(0, "ENDTAB");
  out.group(0, "ENDSEC");
  out.group(0, "SECTION");
  out.group(2, "ENTITIES");
  for (const ExportShape& shape : shapes) {
    const auto layer = std::find_if(layers.begin(), layers.end(),
                                    [&shape](const DxfLayer& l) { return l.layer_index == shape.layer_index; });
    // A shape without items may be on a layer that was never listed; it has nothing to draw.
    if (layer == layers.end()) continue;
    for (const ExportItem& item : shape.items) {
      if (const auto* circle = std::get_if<CircleItem>(&item)) {
        out.group(0, "CIRCLE");
        out.group(8, layer->name);
        out.number(10, circle->center.x);
        out.number(20, circle->center.y);
        out.group(30, "0.0");
        out.number(40, circle->radius);
      } else if (std::holds_alternative<EllipseItem>(item)) {
        // The sampled points become straight edges, and the closed flag joins the last to the
        // first.
        std::vector<Vertex> vertices;
        for (const Point& p : item_bounds_points(item)) vertices.push_back({p, 0.0});
        write_polyline(out, layer->name, vertices, true);
      } else {
        const auto& path = std::get<PathItem>(item);
        write_polyline(out, layer->name, path_vertices(path), path.closed);
      }
    }
  }
  out.group(0, "ENDSEC");
  out.group(0, "EOF");
  return std::move(out).take();
}

}  // namespace app::vector_export
