/*
 * Reads files of the configuration directory under a size cap and moves one that does not read out
 * of the way before a caller replaces it. The shorter keep_bad_file_aside only supplies
 * bad_file_path as the choice of name. The longer one looks at the path, reads the text, asks
 * reads_well, and only then picks a name and renames.
 */
#include "core/document/settings/settings_folder.hpp"

#include <iostream>
#include <system_error>

#include "core_types/outside_file.hpp"

namespace core::settings {

namespace fs = std::filesystem;

core_types::Result<std::string> read_settings_folder_file(const fs::path& file, std::string_view kind) {
  return core_types::outside_file::read(file, {.max_bytes = kMaxSettingsFolderFileBytes, .kind = kind});
}

fs::path bad_file_path(const fs::path& file) {
  const std::string name = file.filename().string() + ".bad";
  fs::path kept = file.parent_path() / name;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a taken name. The
  // search ends at "-999" and returns that name even when it is taken, which is why
  // keep_bad_file_aside checks it again.
  for (int n = 2; fs::exists(fs::symlink_status(kept, ec)) && n < 1000; ++n) {
    kept = file.parent_path() / (name + "-" + std::to_string(n));
  }
  return kept;
}

core_types::Status keep_bad_file_aside(const fs::path& file, std::string_view kind,
                                       const std::function<bool(std::string_view text)>& reads_well) {
  return keep_bad_file_aside(file, kind, reads_well, [&file] { return bad_file_path(file); });
}

core_types::Status keep_bad_file_aside(const fs::path& file, std::string_view kind,
                                       const std::function<bool(std::string_view text)>& reads_well,
                                       const std::function<fs::path()>& kept_path) {
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (!fs::exists(status) || fs::is_directory(status)) return core_types::Status::success();
  auto text = read_settings_folder_file(file, kind);
  if (text && reads_well(*text)) return core_types::Status::success();

  const fs::path kept = kept_path();
  // On POSIX a rename silently replaces an existing file, so a taken name is turned into an error
  // first. Both branches set ec afresh.
  if (fs::exists(fs::symlink_status(kept, ec))) {
    ec = std::make_error_code(std::errc::file_exists);
  } else {
    fs::rename(file, kept, ec);
  }
  if (ec) {
    std::cerr << "Not saved: " << file.string() << " could not be read and could not be kept aside ("
              << ec.message() << ").\n";
    return core_types::Status::fail("The file " + file.filename().string() +
                                    " could not be read and could not be kept aside: " + ec.message() + ".");
  }
  std::cerr << file.string() << " could not be read"
            << (text ? std::string() : " (" + text.message() + ")") << " and was kept as " << kept.string()
            << ".\n";
  return core_types::Status::success();
}

}  // namespace core::settings
