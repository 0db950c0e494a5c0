#include "core/document/project/file_platform.hpp"

#include "core_types/utf8.hpp"

namespace core::project_file::platform {

core_types::Status tag(const std::filesystem::path& path, std::string_view content_type) {
  if (!core_types::is_valid_utf8(path.native())) return core_types::Status::fail("Project path is not valid UTF-8");
  // The file systems this build runs on keep no content type; the extension
  // alone says what the file is.
  (void)content_type;
  return core_types::Status::success();
}

}  // namespace core::project_file::platform
