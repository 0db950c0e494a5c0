// A folder of the fuzzing process's own under the temporary folder, made on
// first use and removed with everything in it when the process exits
// normally. A crash leaves it behind next to the saved input.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz {

class ScratchFolder {
 public:
  // `prefix` names the folder; six random characters follow it.
  explicit ScratchFolder(const char* prefix) {
    std::string made = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(made.data()) == nullptr) std::abort();
    folder_ = made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace fuzz
