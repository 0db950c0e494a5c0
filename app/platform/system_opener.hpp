#pragma once
// Handing addresses and files to the desktop: web pages and documents go to
// xdg-open; "show in folder" asks the file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems) and opens the folder itself when
// no file manager answers. Every call passes its text as one argument of a
// program started without a shell.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/platform/command_runner.hpp"
#include "core_types/result.hpp"

namespace app::system_opener {

// "file://" and the absolute path with every byte outside letters, digits,
// "/", "-", ".", "_" and "~" written as a percent escape. The path is made
// absolute against the current folder first.
std::string file_uri(const std::filesystem::path& path);

class SystemOpener {
 public:
  explicit SystemOpener(command_runner::CommandRunner& runner) : runner_(runner) {}

  // Opens a web address ("http://", "https://" or "mailto:") in the user's
  // browser. Anything else is refused unopened.
  core_types::Status open_address(std::string_view address);

  // Opens a file or folder with the application the desktop chooses.
  core_types::Status open_path(const std::filesystem::path& path);

  // Shows the file selected in its folder; without a file manager on the
  // session bus, opens the folder.
  core_types::Status reveal(const std::filesystem::path& path);

 private:
  core_types::Status xdg_open(std::string argument, std::string_view what);

  command_runner::CommandRunner& runner_;
};

}  // namespace app::system_opener
