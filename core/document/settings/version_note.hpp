#pragma once
// The note shown after opening a project that a newer version of the
// program wrote: what was left out, and what saving here would do; and after
// opening a damaged project, what was put right or left out, one line each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/document/project/project.hpp"

namespace core::settings {

inline constexpr std::string_view kProgramVersion = "1.8.2";
inline constexpr std::uint32_t kProgramMajor = 1;

// None when the open left nothing out, repaired nothing and the file asks for
// no newer reader.
std::optional<std::string> version_note(const core::project_store::ProjectLoadReport& report,
                                        std::uint32_t program_major = kProgramMajor);

}  // namespace core::settings
