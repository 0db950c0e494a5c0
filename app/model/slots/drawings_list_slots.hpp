#pragma once
// Interface-memory slots of the Drawings tab's lists.

#include <memory>
#include <string>

#include "app/model/base/ui_memory.hpp"

namespace app::drawings_list {
class VectorListCache;
}

namespace app::slots {

// The vector list's rows and groups, kept between frames.
inline constexpr ui_memory::Slot<std::shared_ptr<drawings_list::VectorListCache>> vector_list_cache{
    "vector_list_cache"};
// How far apart the vector list's rows stood when last drawn (0: not yet).
inline constexpr ui_memory::Slot<float> vector_row_pitch{"vector_row_pitch"};

// The keep-out zone height as typed, while its field has the focus.
inline constexpr ui_memory::Slot<std::string> keep_out_clearance_text{"keep_out_clearance_text"};

}  // namespace app::slots
