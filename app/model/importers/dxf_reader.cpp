#include "app/model/importers/dxf_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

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

// The lines of a text, whole or coming a piece at a time. A line handed
// out stays valid until the next call; a piece is asked for only when no
// whole line is left, so that no more than about one piece is held.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  explicit Lines(const TextPieces& pieces) : pieces_(&pieces) { more(); }

  bool next(std::string_view& line) {
    std::size_t end = text_.find('\n', pos_);
    while (end == std::string_view::npos && pieces_ != nullptr && !ended_) {
      const std::size_t searched = text_.size() - pos_;
      more();
      end = text_.find('\n', searched);
    }
    if (!fault_.empty() || pos_ >= text_.size()) return false;
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }
  // The start of the text as far as it has come (at least `n` bytes when
  // the text holds them), before any line is taken.
  std::string_view head(std::size_t n) {
    bool coming = pieces_ != nullptr && !ended_;
    while (text_.size() < n && coming) coming = more();
    return text_.substr(0, n);
  }
  // Passes over the first `n` bytes before any line is taken.
  void skip(std::size_t n) { pos_ = std::min(n, text_.size()); }
  // Why the pieces stopped coming; empty when they did not fail.
  const std::string& fault() const { return fault_; }

 private:
  // Drops the lines taken and appends the next piece; false at the end or
  // on a failure.
  bool more() {
    buffer_.erase(0, pos_);
    pos_ = 0;
    core_types::Result<bool> got = (*pieces_)(buffer_);
    text_ = buffer_;
    if (!got.ok()) fault_ = got.message();
    if (!got.ok() || !*got) ended_ = true;
    return got.ok() && *got;
  }

  std::string_view text_;
  const TextPieces* pieces_ = nullptr;
  std::string buffer_;
  bool ended_ = false;
  std::string fault_;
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

namespace {

// The groups of the text one by one, as two lines each: blank lines before
// the first group are passed over, and the group (0, EOF) or the text's end
// ends them.
class GroupReader {
 public:
  explicit GroupReader(Lines& lines) : lines_(lines) {}

  // The next group's code, trimmed value and value line; false at the end
  // or on a fault, which `fault` then holds.
  bool next(int& code, std::string_view& value, std::size_t& line) {
    std::string_view code_line;
    while (lines_.next(code_line)) {
      const std::string_view code_text = trim(code_line);
      if (code_text.empty() && count_ == 0) continue;
      const auto [end, ec] = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
      if (code_text.empty() || ec != std::errc() || end != code_text.data() + code_text.size()) {
        fault_ = "line " + std::to_string(lines_.number()) + " should hold a group code but reads \"" +
                 std::string(code_text.substr(0, 40)) + "\"";
        return false;
      }
      std::string_view raw;
      if (!lines_.next(raw)) {
        fault_ = "the file ends after group code " + std::to_string(code) + " without its value";
        return false;
      }
      value = trim(raw);
      if (code == 0 && value == "EOF") return false;
      line = lines_.number();
      ++count_;
      return true;
    }
    return false;
  }
  // Why the groups ended early; empty when they did not.
  const std::string& fault() const { return lines_.fault().empty() ? fault_ : lines_.fault(); }
  std::size_t count() const { return count_; }

 private:
  Lines& lines_;
  std::size_t count_ = 0;
  std::string fault_;
};

// Whether the text is a binary DXF; passes over a byte order mark.
bool begin_text(Lines& lines) {
  if (lines.head(18) == "AutoCAD Binary DXF") return false;
  if (lines.head(3) == "\xEF\xBB\xBF") lines.skip(3);
  return true;
}

constexpr std::string_view kBinary = "binary DXF files are not supported; save the drawing as ASCII DXF";
constexpr std::string_view kNoGroups = "the file holds no DXF groups";

// Follows the sections of a stream of groups: which one a group is in, and
// the units the header sets. A section's name is the group right after its
// (0, SECTION) when that group's code is 2; the units are the first code 70
// after $INSUNITS before the next code 9 or 0.
class SectionTracker {
 public:
  // Takes the next group; true when it starts an entity of the ENTITIES
  // section (code 0 there, other than a section's start or end).
  bool take(int code, std::string_view value) {
    if (naming_) {
      naming_ = false;
      if (code == 2) section_.assign(value);
    }
    if (reading_units_) {
      if (code == 9 || code == 0) {
        reading_units_ = false;
      } else if (code == 70) {
        reading_units_ = false;
        if (const auto v = parse_number(value); v && std::fabs(*v) < 2e9) insunits_ = static_cast<long>(*v);
      }
    }
    if (code == 0 && value == "SECTION") {
      section_.clear();
      naming_ = true;
      return false;
    }
    if (code == 0 && value == "ENDSEC") {
      section_.clear();
      return false;
    }
    if (section_ == "HEADER" && code == 9 && value == "$INSUNITS") {
      reading_units_ = true;
      return false;
    }
    return section_ == "ENTITIES" && code == 0;
  }
  const std::optional<long>& insunits() const { return insunits_; }

 private:
  std::string section_;
  bool naming_ = false;
  bool reading_units_ = false;
  std::optional<long> insunits_;
};

}  // namespace

namespace {

core_types::Result<DxfOutline> outline_of(Lines& lines) {
  if (!begin_text(lines)) return core_types::Error(std::string(kBinary));
  GroupReader groups(lines);
  SectionTracker sections;
  DxfOutline outline;
  int code = 0;
  std::string_view value;
  std::size_t line = 0;
  while (groups.next(code, value, line)) {
    if (sections.take(code, value) && value != "VERTEX" && value != "SEQEND") ++outline.entities;
  }
  if (!groups.fault().empty()) return core_types::Error(groups.fault());
  if (groups.count() == 0) return core_types::Error(std::string(kNoGroups));
  outline.insunits = sections.insunits();
  return outline;
}

core_types::Status each_entity(Lines& lines, const std::function<void(const Entity&)>& take) {
  if (!begin_text(lines)) return core_types::Status::fail(std::string(kBinary));
  GroupReader groups(lines);
  SectionTracker sections;
  // The entity being read, and the one before it, held back while
  // vertices may still join it.
  Entity reading;
  bool is_reading = false;
  Entity held;
  bool is_held = false;
  const auto finish = [&] {
    if (!is_reading) return;
    is_reading = false;
    if (is_held && reading.kind == "VERTEX" && held.kind == "POLYLINE") {
      held.vertices.push_back(std::move(reading));
      return;
    }
    if (is_held) take(held);
    held = std::move(reading);
    is_held = true;
  };
  int code = 0;
  std::string_view value;
  std::size_t line = 0;
  while (groups.next(code, value, line)) {
    if (code == 0) finish();
    if (sections.take(code, value)) {
      reading = Entity{};
      reading.kind.assign(value);
      is_reading = true;
    } else if (is_reading) {
      reading.groups.push_back({code, std::string(value), line});
    }
  }
  if (!groups.fault().empty()) return core_types::Status::fail(groups.fault());
  if (groups.count() == 0) return core_types::Status::fail(std::string(kNoGroups));
  finish();
  if (is_held) take(held);
  return {};
}

}  // namespace

core_types::Result<DxfOutline> outline_dxf_text(std::string_view text) {
  Lines lines(text);
  return outline_of(lines);
}

core_types::Result<DxfOutline> outline_dxf_text(const TextPieces& pieces) {
  Lines lines(pieces);
  return outline_of(lines);
}

core_types::Status for_each_dxf_entity(std::string_view text, const std::function<void(const Entity&)>& take) {
  Lines lines(text);
  return each_entity(lines, take);
}

core_types::Status for_each_dxf_entity(const TextPieces& pieces, const std::function<void(const Entity&)>& take) {
  Lines lines(pieces);
  return each_entity(lines, take);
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
