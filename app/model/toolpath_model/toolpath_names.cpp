/*
 * Makes the names users see for shapes and toolpaths. Shape names combine a kind word with a count
 * over the shapes listed earlier, while text shapes show their own text. Toolpath names are
 * checked or counted against the store, which is only read here. Laser labels pass through one
 * mapping to three words, and the default laser names count by those words.
 */
#include "app/model/toolpath_model/toolpath_names.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

namespace app::toolpath_model {

namespace {

namespace d = core::drawing;

// The counting group of a shape kind; text shapes are not counted.
enum class Group { Square, Round, Polygon, Line, Arc, Raster, Model, Region, None };

// Sorts a shape into the group it is counted with. A geometry type without a branch here ends in
// None and is counted with the text shapes, so a new type needs its own branch.
Group group_of(const d::ShapeGeometry& geometry) {
  return std::visit(
      [](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) return Group::Square;
        else if constexpr (std::is_same_v<G, d::Circle> || std::is_same_v<G, d::Ellipse>) return Group::Round;
        else if constexpr (std::is_same_v<G, d::Polygon>) return Group::Polygon;
        else if constexpr (std::is_same_v<G, d::Polyline> || std::is_same_v<G, d::JoinedPath>) return Group::Line;
        else if constexpr (std::is_same_v<G, d::Arc>) return Group::Arc;
        else if constexpr (std::is_same_v<G, d::RasterImage>) return Group::Raster;
        else if constexpr (std::is_same_v<G, d::Model3d>) return Group::Model;
        else if constexpr (std::is_same_v<G, d::Region>) return Group::Region;
        else return Group::None;
      },
      geometry);
}

// The first `count` characters of UTF-8 text, or none when it has no more.
std::optional<std::string_view> cut_after_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so masking with
    // 0xC0 gives 0x80 for them and they are skipped.
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u;
    if (!starts_character) continue;
    // The cut falls where the next character starts, so no character is split. With a count of 10,
    // "0123456789A" is cut at byte 10, while "0123456789" runs out first and gives none.
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return std::nullopt;
}

std::string text_name(std::string_view text) {
  if (const auto head = cut_after_characters(text, 10)) return fmt::format("Text \"{}...\"", *head);
  return fmt::format("Text \"{}\"", text);
}

}  // namespace

std::string get_shape_name(const d::Shape& shape, std::size_t index, std::span<const d::Shape> shapes) {
  const Group group = group_of(shape.geometry);
  // Clamping keeps the end iterator inside the span when the index is past the last shape.
  const std::size_t before = std::min(index, shapes.size());
  // Counts earlier shapes of the same group and adds one for the shape itself. An ellipse after
  // one circle becomes "Ellipse 2", as both are Round.
  const auto n = 1 + std::count_if(shapes.begin(), shapes.begin() + static_cast<std::ptrdiff_t>(before),
                                   [&](const d::Shape& s) { return group_of(s.geometry) == group; });
  return std::visit(
      [&](const auto& g) -> std::string {
        using G = std::decay_t<decltype(g)>;
        // The words are finer than the groups: circle and ellipse differ here but share a number.
        // The final branch takes whatever is left and reads its components, which only suits a
        // region.
        if constexpr (std::is_same_v<G, d::Square>) return fmt::format("Square {}", n);
        else if constexpr (std::is_same_v<G, d::Circle>) return fmt::format("Circle {}", n);
        else if constexpr (std::is_same_v<G, d::Ellipse>) return fmt::format("Ellipse {}", n);
        else if constexpr (std::is_same_v<G, d::Polygon>) return fmt::format("Polygon ({}-sided) {}", g.sides, n);
        else if constexpr (std::is_same_v<G, d::Polyline>) return fmt::format("Polyline {}", n);
        else if constexpr (std::is_same_v<G, d::Arc>) return fmt::format("Arc {}", n);
        else if constexpr (std::is_same_v<G, d::JoinedPath>) return fmt::format("Joined Path {}", n);
        else if constexpr (std::is_same_v<G, d::Text>) return text_name(g.text);
        else if constexpr (std::is_same_v<G, d::RasterImage>) return fmt::format("Raster image {}", n);
        else if constexpr (std::is_same_v<G, d::Model3d>) return fmt::format("3D model {}", n);
        else return fmt::format("Region {} ({} islands)", n, g.components.size());
      },
      shape.geometry);
}

std::string generate_unique_toolpath_name(const ToolpathMap& store, std::string_view base,
                                          const std::string* allowed) {
  std::string candidate(base);
  // The allowed name is accepted at each step, not just for the base. With "X" and "X (1)" taken
  // and "X (1)" allowed, the result is "X (1)".
  for (std::uint64_t k = 1; store.contains(candidate) && !(allowed && candidate == *allowed); ++k) {
    candidate = fmt::format("{} ({})", base, k);
  }
  return candidate;
}

std::string_view canonical_laser_operation_stored(std::string_view label) {
  // The results are views of literals, so they stay valid after the label is gone.
  if (label == "Fill" || label == "Raster Engrave") return "Fill";
  if (label == "Image" || label == "Bitmap" || label == "Raster Image") return "Image";
  return "Line";
}

std::string next_default_laser_toolpath_name(const ToolpathMap& store, std::string_view label) {
  const std::string_view word = canonical_laser_operation_stored(label);
  std::uint64_t count = 0;
  for (const auto& [name, toolpath] : store) {
    if (!toolpath.is_laser()) continue;
    const std::string_view own = canonical_laser_operation_stored(toolpath.laser_ui_operation);
    if (own == word) ++count;
    // Vector toolpaths of older projects, named before the labels existed;
    // counted on top, as a toolpath of both kinds may be.
    if (word == "Line" && own != "Image" &&
        (toolpath.name.starts_with("Cut ") || toolpath.name.starts_with("Laser"))) {
      ++count;
    }
  }
  return fmt::format("{} {}", word, count + 1);
}

}  // namespace app::toolpath_model
