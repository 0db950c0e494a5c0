#pragma once
// What the operating system is told about a saved project file.
//
// On macOS a saved project carries its content type ("com.quarn.cnc.project"
// or "com.quarn.laser.project") so that the system treats it as a document of
// the program. Linux keeps no such record: there `tag` only checks the path,
// so that a path the macOS build would refuse is refused everywhere.

#include <filesystem>
#include <string_view>

#include "core_types/result.hpp"

namespace core::project_file::platform {

inline constexpr std::string_view kCncContentType = "com.quarn.cnc.project";
inline constexpr std::string_view kLaserContentType = "com.quarn.laser.project";

// Records `content_type` as the content type of the file at `path`. Fails with
// "Project path is not valid UTF-8" when the path's bytes are not UTF-8,
// before anything else is done.
core_types::Status tag(const std::filesystem::path& path, std::string_view content_type);

}  // namespace core::project_file::platform
