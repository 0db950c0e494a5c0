#pragma once
// The extension an imported file's importer is picked by.

#include <filesystem>
#include <string>

namespace app::importers {

// The lower-case extension of the path, without the point.
std::string lower_extension(const std::filesystem::path& path);

}  // namespace app::importers
