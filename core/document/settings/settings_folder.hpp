#pragma once
// Files of the configuration directory: the settings, the list of recent
// projects and the libraries kept beside them. Each is read through the
// capped reader of outside files, so that a named pipe or a device left at
// its path cannot hold start-up or fill memory, and a file that does not
// read is moved aside before it is replaced, so that nothing the user had
// is lost.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core_types/result.hpp"

namespace core::settings {

// No file of the configuration directory is larger than this.
inline constexpr std::uint64_t kMaxSettingsFolderFileBytes = std::uint64_t{16} << 20;

// The file's text, or why it could not be read. `kind` names the file in the
// message of one that is too large ("the settings").
core_types::Result<std::string> read_settings_folder_file(const std::filesystem::path& file,
                                                          std::string_view kind);

// Where a bad `file` is kept: "<name>.bad", or "<name>.bad-2", "<name>.bad-3"
// and so on when that name is taken, so that an earlier bad file stays.
std::filesystem::path bad_file_path(const std::filesystem::path& file);

// Before `file` is replaced: when something is at its path and `reads_well`
// does not accept what it reads as, it is renamed to bad_file_path(file) and
// a line on standard error says so. Only a failed rename fails, and then
// the caller must not write, so that the bad file is not lost. Nothing at
// the path, or a folder there, is left as it is.
core_types::Status keep_bad_file_aside(const std::filesystem::path& file, std::string_view kind,
                                       const std::function<bool(std::string_view text)>& reads_well);
// The same with the kept file's path chosen by `kept_path`, asked only when
// the file is to be moved; a path that is taken fails like a failed rename.
core_types::Status keep_bad_file_aside(const std::filesystem::path& file, std::string_view kind,
                                       const std::function<bool(std::string_view text)>& reads_well,
                                       const std::function<std::filesystem::path()>& kept_path);

}  // namespace core::settings
