#pragma once
// Wrapping a text around another shape: the host's outline as the text's
// curve path, in the text's own frame, and where along it the text starts.

#include <optional>
#include <utility>

#include "core/shapes/shape.hpp"

namespace core::fonts {
class FontManager;
}

namespace core::fonts::text_on_path {

// The curve path (`flipped` off) and the start distance that put the text on
// the outside of a closed host, reading left to right along its top, centred
// on the outline point nearest the text's centre. A closed outline runs
// clockwise and an open one turning right overall; a line of two points
// keeps its direction. None for a geometry that is not text and for hosts
// without an outline of at least 2 points.
std::optional<std::pair<core::drawing::TextCurvePath, float>> wrap_text_around_shape(
    FontManager& fonts, const core::drawing::ShapeGeometry& text, const core::drawing::Shape& host);

}  // namespace core::fonts::text_on_path
