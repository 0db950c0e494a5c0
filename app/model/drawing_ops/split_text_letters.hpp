#pragma once
// Breaking a text shape up into its letters, so that each can be moved,
// sized or cut on its own. Each letter becomes a Region shape holding the
// letter's outline (holes and dots kept), named after the text and the
// letter, on the text's layer; the first letter takes the text's place and
// the others are appended. Toolpaths that cut the text go on cutting every
// letter. The whole split is one undo step.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/document/project/project.hpp"

namespace app::drawing_ops {

// True for a text shape whose content holds more than one character that
// is not white space (Unicode White_Space).
bool can_split_into_letters(const core::project_store::Project& project, std::size_t index);

// Splits the text at `index` on the active sheet: the indices of the letter
// shapes, the text's own first, then the appended ones in letter order; none,
// and nothing changed, for an index outside the drawing, a shape that is
// not text or a text without letter outlines.
std::optional<std::vector<std::size_t>> split_text_into_letters(core::project_store::Project& project,
                                                                std::size_t index);

}  // namespace app::drawing_ops
