#pragma once
// Sections shared by the shape editors and draft panels of the right
// column: a heading over two labelled number fields side by side.

#include <string>
#include <string_view>

#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

enum class DecimalField { signed_number, unsigned_number };

// Where the two fields of a paired row were placed.
struct PairedRowPlaces {
  widgets::Rect left_field;
  widgets::Rect right_field;
};

// A heading (none when empty), then two columns each holding its label
// (wrapped in the column, both labels given the same height so the fields
// line up) above its field. The labels are templates whose "{}" takes the
// unit. Typed text is filtered as a signed or unsigned decimal. Returns
// whether either text changed.
bool paired_field_row(widgets::Region& ui, std::string_view heading, std::string_view left_label,
                      std::string_view right_label, std::string& left_text, std::string& right_text,
                      DecimalField kind, std::string_view unit, PairedRowPlaces* places = nullptr);

}  // namespace app::drawing_ops
