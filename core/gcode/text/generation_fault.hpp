#pragma once
// Generators report ordinary problems as comment lines and go on. A
// programming fault inside one (a broken internal expectation, an index out
// of range) throws instead; the guard here runs one piece of generation
// work, catches whatever it throws and hands back the fault's text, so that
// a faulty generator costs one toolpath, never the program.

#include <exception>
#include <span>
#include <string>
#include <type_traits>

#include "core_types/result.hpp"

namespace core::gcode::generation_fault {

// The text of the exception being handled: what() of a std::exception, a
// thrown C string or std::string itself, or the empty text for anything
// else. Call only inside a catch block.
std::string current_fault_text();

// Runs `work` and returns its result, or, when it throws, a failure whose
// message is the fault's text (possibly empty). Nothing escapes.
template <class F>
auto catch_generation_panic(F&& work) noexcept -> core_types::Result<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  try {
    if constexpr (std::is_void_v<T>) {
      work();
      return core_types::Result<void>();
    } else {
      return core_types::Result<T>(work());
    }
  } catch (...) {
    try {
      return core_types::Result<T>(core_types::Error(current_fault_text()));
    } catch (...) {
      return core_types::Result<T>(core_types::Error());
    }
  }
}

// The text the user reads when toolpaths could not be generated:
// `Toolpath "A" could not be generated, so no G-code was made for it. ` for
// one name, `One of these toolpaths could not be generated, so no G-code was
// made: "A", "B". ` otherwise, each followed by the same request to report
// the fault.
std::string toolpaths_generation_failed_message(std::span<const std::string> names);

}  // namespace core::gcode::generation_fault
