#pragma once
// An SVG document read into the little the importer needs: groups, paths,
// images and text, where every path already carries its absolute transform
// and is made of move, line, quadratic, cubic and close steps (elliptical
// arcs become cubics, basic shapes become paths), and the document's size
// in user units (1 user unit = 1/96 in). They are handed to a sink one by
// one as a walk over the parsed document meets them (SvgSource), or
// gathered into a tree (read_svg_document).
//
// Read with the XML parser's default settings, which neither read a DOCTYPE
// nor expand entities. Images are taken only from `data:` addresses; any
// other address is never opened. Elements nested deeper than
// `kMaxElementDepth` (the sink is told of each) and SVG images nested deeper
// than `kMaxImageDepth` are left out.
//
// A <use> is drawn as a group holding the element it refers to; only
// references within the document ("#id") are followed. Those that cannot
// be resolved, that refer back to what holds them, or that would draw more
// than `kMaxUseElements` are left out, and the sink is told of each.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace pugi {
struct xml_parse_result;
}

namespace app::importers::svg_document {

using core::drawing::Point;

inline constexpr int kMaxElementDepth = 256;
inline constexpr int kMaxImageDepth = 8;

// The most elements <use>s may draw in one walk, counting those they draw
// through other uses: enough for any drawing, and a bound for a file of
// uses of uses, whose count grows as a power of its size.
inline constexpr std::size_t kMaxUseElements = 1000000;

// Why a <use> drew nothing or less than it refers to.
enum class UseLeftOut : std::uint8_t {
  unresolved,  // no reference, one to another file, or to no element with that id
  circular,    // it refers to itself or to an element holding it
  too_large,   // it would draw more than kMaxUseElements with what uses drew before
  cut_short,   // it drew kMaxUseElements and the rest was left out
};

enum class StepKind : std::uint8_t { move, line, quad, cubic, close };

// `points` holds the step's points in order (controls, then the end); how
// many are used follows from the kind: move/line 1, quad 2, cubic 3.
struct PathStep {
  StepKind kind = StepKind::move;
  Point points[3];
};

struct SvgPath {
  std::vector<PathStep> steps;  // absolute user units, y down
  bool visible = true;
};

struct SvgDocumentData;

struct SvgImage {
  bool visible = true;
  std::string media_type;  // from the data address, lower case
  std::string bytes;       // decoded raster data (empty for a nested SVG)
  std::shared_ptr<const SvgDocumentData> nested;  // an SVG image, read
};

struct SvgText {};

struct SvgNode;
struct SvgGroup {
  std::vector<SvgNode> children;
};

struct SvgNode {
  std::variant<SvgGroup, SvgPath, SvgImage, SvgText> value;
};

struct SvgDocumentData {
  double width = 0.0;   // user units
  double height = 0.0;  // user units
  std::vector<SvgNode> nodes;
};

// Takes what a walk over a document finds, in document order. A path's
// steps are lent for the call only.
class SvgSink {
 public:
  virtual ~SvgSink() = default;
  // Without them, paths that are not visible are passed over unread.
  virtual bool wants_hidden_paths() const { return true; }
  virtual void group_begin() {}
  virtual void group_end() {}
  virtual void path(std::span<const PathStep> steps, bool visible) = 0;
  virtual void image(SvgImage image) = 0;
  virtual void text() {}
  // An element nested deeper than kMaxElementDepth, left out with all it
  // holds.
  virtual void too_deep() {}
  // A path whose data stopped at an elliptical arc too large to work out
  // (its centre, radii or sweep overflow): the arc and the rest of the data
  // were left out, the steps before it are handed on as the path's.
  virtual void arc_overflow() {}
  // A <use> that was left out, or cut short, and why.
  virtual void use_left_out(UseLeftOut) {}
};

// A document parsed but not yet walked: its size is known, and each walk
// hands its elements to a sink as it meets them, without keeping a tree.
class SvgSource {
 public:
  // The parsed document, or the parser's reason (without any prefix) why not.
  static core_types::Result<SvgSource> read(std::string_view bytes, int image_depth = 0);
  // The same for text handed over, which is parsed where it lies instead
  // of in a copy, and kept as long as the source.
  static core_types::Result<SvgSource> read_owned(std::string text);

  SvgSource(SvgSource&&) noexcept;
  SvgSource& operator=(SvgSource&&) noexcept;
  ~SvgSource();

  double width() const;   // user units
  double height() const;  // user units
  void walk(SvgSink& sink) const;

 private:
  struct Parsed;
  explicit SvgSource(std::unique_ptr<Parsed> parsed);
  static core_types::Result<SvgSource> finish_reading(std::unique_ptr<Parsed> parsed,
                                                      const pugi::xml_parse_result& result, int image_depth);
  std::unique_ptr<Parsed> parsed_;
};

// How many tags of the text open a path or a basic shape: at least as many
// as such elements in the document read from it, since each was read from
// one (tags within comments or character data count too); room to keep
// for the shapes a walk will give.
std::size_t count_drawing_tags(std::string_view bytes);

// The document as a tree, or the parser's reason (without any prefix) why not.
core_types::Result<SvgDocumentData> read_svg_document(std::string_view bytes);

// Nested documents read while reading `bytes` count from `image_depth`.
core_types::Result<SvgDocumentData> read_svg_document(std::string_view bytes, int image_depth);

// Path data ("M0 0 L10 0 A5 5 0 0 1 20 0 Z") as steps in the path's own
// coordinates. Reading stops at the first error, keeping what came before;
// an arc whose centre, radii or sweep overflow double range is one.
std::vector<PathStep> parse_path_data(std::string_view data);

// The bytes of a `data:` address and its media type; none for any other
// address or malformed data.
struct DataUrl {
  std::string media_type;
  std::string bytes;
};
std::optional<DataUrl> decode_data_url(std::string_view href);

}  // namespace app::importers::svg_document
