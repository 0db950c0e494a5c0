#pragma once
// What the Offset and Boolean panels share: their interface-memory keys, the
// reading of a typed length and the numbering of the shapes they add.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

// The text with blanks trimmed read as a 64-bit number (a leading plus
// allowed), when it is finite and above 0.
std::optional<double> positive_length(std::string_view text);

// One plus the largest n among the shapes named `prefix` followed by n,
// where n is the rest of the name with blanks trimmed read as an unsigned
// 32-bit number (a leading plus allowed); 1 when there is none. `prefix`
// ends in the blank that must follow the word.
std::uint64_t next_name_number(std::span<const core::drawing::Shape> shapes, std::string_view prefix);

// The list kept in `slot` (empty when absent), ascending without
// duplicates, written back.
std::vector<std::size_t> sorted_list_in_memory(ui_memory::UiMemory& memory,
                                               const ui_memory::TypedId<std::vector<std::size_t>>& slot);

}  // namespace app::drawing_ops
