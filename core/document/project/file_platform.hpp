#pragma once
// What the operating system is told about a saved project file.
//
// On macOS a saved project carries its content type ("com.quarn.cnc.project"
// or "com.quarn.laser.project") so that the system treats it as a document of
// the program. Linux keeps no such record: there `tag` only checks the path,
// so that a path the macOS build would refuse is refused everywhere.
//
// A save writes a temporary file beside its target and renames it over the
// target. The temporary's name carries the writer's process id, so that the
// temporaries of saves that were killed can be told apart from those of saves
// still running, and removed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core_types/result.hpp"

namespace core::project_file::platform {

inline constexpr std::string_view kCncContentType = "com.quarn.cnc.project";
inline constexpr std::string_view kLaserContentType = "com.quarn.laser.project";

// Records `content_type` as the content type of the file at `path`. Fails with
// "Project path is not valid UTF-8" when the path's bytes are not UTF-8,
// before anything else is done.
core_types::Status tag(const std::filesystem::path& path, std::string_view content_type);

// The name of a temporary file for saving the file named `target_name`:
// ".{target name}.{pid}-{stamp, hex}-{counter}.tmp", where the part before the
// pid is cut to 200 bytes so that the name stays within the 255 bytes a
// folder entry may have. Only the low 24 bits of `stamp` are used.
std::string temporary_name(std::string_view target_name, std::int64_t pid, std::uint64_t stamp,
                           std::uint64_t counter);

// The writer's process id when `entry_name` is exactly a name that
// `temporary_name` forms for `target_name`; nothing otherwise.
std::optional<std::int64_t> temporary_writer(std::string_view target_name, std::string_view entry_name);

// Removes from the folder of `target` the temporary files of saves to
// `target` whose writing process no longer runs, and returns how many went.
// The temporaries of running processes (this one's included) and every file
// whose name does not match exactly stay; failures are passed over.
std::size_t remove_abandoned_temporaries(const std::filesystem::path& target);

}  // namespace core::project_file::platform
