#include "app/model/importers/dxf_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace app::importers::dxf_reader {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A group value as a finite number, or why it is none.
struct ReadNumber {
  std::optional<double> value;
  std::string_view problem;
};

ReadNumber read_number(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* const first = text.data();
  const char* const last = first + text.size();
  double value = 0.0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) return {{}, "is not a number"};
  if (ec == std::errc::result_out_of_range) {
    // Too far from 1 for a double: too small a value reads as 0.
    long double wide = 0.0L;
    const auto [wide_end, wide_ec] = std::from_chars(first, last, wide);
    const bool tiny = wide_ec == std::errc() && wide_end == last
                          ? std::fabs(wide) < 1.0L
                          : text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    if (tiny) return {0.0, {}};
    return {{}, "is too large to be read"};
  }
  if (std::isnan(value)) return {{}, "is not a number"};
  if (std::isinf(value)) return {{}, "is infinite"};
  return {value, {}};
}

std::optional<double> parse_number(std::string_view text) { return read_number(text).value; }

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

}  // namespace

std::optional<std::string_view> number_problem(std::string_view text) {
  const ReadNumber read = read_number(text);
  if (read.value) return std::nullopt;
  return read.problem;
}

double Entity::number(int code, double fallback) const {
  for (const Group& g : groups) {
    if (g.code == code) return parse_number(g.value).value_or(fallback);
  }
  return fallback;
}

std::vector<double> Entity::numbers(int code) const {
  std::vector<double> out;
  for (const Group& g : groups) {
    if (g.code == code) out.push_back(parse_number(g.value).value_or(0.0));
  }
  return out;
}

long Entity::integer(int code, long fallback) const {
  const double value = number(code, static_cast<double>(fallback));
  if (!(std::fabs(value) < 2e9)) return fallback;
  return static_cast<long>(value);
}

bool Entity::has(int code) const {
  return std::any_of(groups.begin(), groups.end(), [code](const Group& g) { return g.code == code; });
}

core_types::Result<DxfDrawing> read_dxf_text(std::string_view text) {
  if (text.substr(0, 18) == "AutoCAD Binary DXF") {
    return core_types::Error("binary DXF files are not supported; save the drawing as ASCII DXF");
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Group> groups;
  Lines lines(text);
  std::string_view code_line;
  while (lines.next(code_line)) {
    if (trim(code_line).empty() && groups.empty()) continue;
    const std::string_view code_text = trim(code_line);
    int code = 0;
    const auto [end, ec] = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
    if (code_text.empty() || ec != std::errc() || end != code_text.data() + code_text.size()) {
      return core_types::Error("line " + std::to_string(lines.number()) + " should hold a group code but reads \"" +
                               std::string(code_text.substr(0, 40)) + "\"");
    }
    std::string_view value;
    if (!lines.next(value)) {
      return core_types::Error("the file ends after group code " + std::to_string(code) + " without its value");
    }
    if (code == 0 && trim(value) == "EOF") break;
    groups.push_back({code, std::string(trim(value)), lines.number()});
  }
  if (groups.empty()) return core_types::Error("the file holds no DXF groups");

  DxfDrawing drawing;
  std::string section;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    if (g.code == 0 && g.value == "SECTION") {
      section = (i + 1 < groups.size() && groups[i + 1].code == 2) ? groups[i + 1].value : std::string();
      continue;
    }
    if (g.code == 0 && g.value == "ENDSEC") {
      section.clear();
      continue;
    }
    if (section == "HEADER" && g.code == 9 && g.value == "$INSUNITS") {
      for (std::size_t j = i + 1; j < groups.size() && groups[j].code != 9 && groups[j].code != 0; ++j) {
        if (groups[j].code == 70) {
          if (const auto v = parse_number(groups[j].value); v && std::fabs(*v) < 2e9) {
            drawing.insunits = static_cast<long>(*v);
          }
          break;
        }
      }
      continue;
    }
    if (section != "ENTITIES" || g.code != 0) continue;
    Entity entity;
    entity.kind = g.value;
    std::size_t j = i + 1;
    for (; j < groups.size() && groups[j].code != 0; ++j) entity.groups.push_back(groups[j]);
    i = j - 1;
    if (entity.kind == "VERTEX" && !drawing.entities.empty() && drawing.entities.back().kind == "POLYLINE") {
      // Vertices belong to the open polyline until its SEQEND.
      drawing.entities.back().vertices.push_back(std::move(entity));
      continue;
    }
    if (entity.kind == "SEQEND") {
      // Closes the polyline; an extra marker keeps later VERTEX entities
      // from joining it.
      drawing.entities.push_back(std::move(entity));
      continue;
    }
    drawing.entities.push_back(std::move(entity));
  }
  return drawing;
}

double de_boor(int degree, const std::vector<double>& knots, const std::vector<double>& control, double t) {
  const int n = static_cast<int>(control.size());
  const int p = degree;
  // The knot span holding t, kept inside the valid range so the right end
  // evaluates to the last point.
  int k = p;
  const int last_span = n - 1;
  while (k < last_span && t >= knots[static_cast<std::size_t>(k + 1)]) ++k;
  std::vector<double> d(static_cast<std::size_t>(p + 1));
  for (int j = 0; j <= p; ++j) d[static_cast<std::size_t>(j)] = control[static_cast<std::size_t>(j + k - p)];
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      const double left = knots[static_cast<std::size_t>(j + k - p)];
      const double right = knots[static_cast<std::size_t>(j + 1 + k - r)];
      const double denom = right - left;
      const double alpha = denom != 0.0 ? (t - left) / denom : 0.0;
      d[static_cast<std::size_t>(j)] =
          (1.0 - alpha) * d[static_cast<std::size_t>(j - 1)] + alpha * d[static_cast<std::size_t>(j)];
    }
  }
  return d[static_cast<std::size_t>(p)];
}

}  // namespace app::importers::dxf_reader
