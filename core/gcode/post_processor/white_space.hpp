#pragma once
// White space in definition texts, job names and body lines: the blanks of
// core_types/blank_text.hpp.

#include "core_types/blank_text.hpp"

namespace core::gcode::post_processor::white_space {

// `text` without white space at either end.
using core_types::blank_text::trim;

// Whether `text` is empty or white space only.
using core_types::blank_text::is_blank;

// The pieces of `text` between runs of white space, none empty.
using core_types::blank_text::split;

}  // namespace core::gcode::post_processor::white_space
