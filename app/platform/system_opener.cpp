/*
 * Hands addresses, files and folders to desktop programs through the command runner and reports
 * the outcome as a Status. Paths are first turned into file URIs by file_uri, while addresses are
 * checked for their scheme and for control characters. open_address and open_path both end in
 * xdg_open; reveal tries the file manager first and falls back to open_path on the folder.
 */
#include "app/platform/system_opener.hpp"

#include <system_error>

#include "core_types/ascii_case.hpp"

namespace app::system_opener {
namespace {

bool is_plain_uri_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the path cannot be made absolute it is used as it came. The normal form is worked out
  // from the text alone: "/a/./b/../c" becomes "/a/c" without following links.
  return error ? path : absolute.lexically_normal();
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute_path(path).string()) {
    // char may be signed, and a byte above 0x7F would then give a negative index into kHex. A
    // space (0x20) becomes "%20"; the two UTF-8 bytes of "é" become "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if (is_plain_uri_byte(byte)) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 0x0F]);
    }
  }
  return uri;
}

core_types::Status SystemOpener::xdg_open(std::string argument, std::string_view what) {
  core_types::Result<command_runner::Finished> finished = runner_.run({{"xdg-open", std::move(argument)}, {}});
  if (!finished) return core_types::Status::fail(finished.message());
  if (finished->exit_status != 0) {
    return core_types::Status::fail("The desktop could not open " + std::string(what) + ".");
  }
  return core_types::Status::success();
}

core_types::Status SystemOpener::open_address(std::string_view address) {
  using core_types::ascii_case::starts_with;
  const bool web = starts_with(address, "http://") || starts_with(address, "https://") || starts_with(address, "mailto:");
  bool clean = true;
  for (const char c : address) {
    // The cast keeps UTF-8 bytes from counting as control characters where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) clean = false;
  }
  if (!web || !clean) return core_types::Status::fail("Only web and mail addresses can be opened.");
  return xdg_open(std::string(address), "the address");
}

core_types::Status SystemOpener::open_path(const std::filesystem::path& path) {
  // A URI, so that no file name can read as an option of xdg-open.
  return xdg_open(file_uri(path), "\"" + path.filename().string() + "\"");
}

core_types::Status SystemOpener::reveal(const std::filesystem::path& path) {
  // The URI holds no "," (dbus-send's list separator): it is escaped.
  core_types::Result<command_runner::Finished> finished = runner_.run(
      {{"dbus-send", "--session", "--print-reply", "--reply-timeout=5000", "--dest=org.freedesktop.FileManager1",
        "--type=method_call", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
        "array:string:" + file_uri(path), "string:"},
       {}});
  if (finished && finished->exit_status == 0) return core_types::Status::success();
  // The path is made absolute before its parent is taken, because a bare "a.txt" has an empty
  // parent.
  return open_path(absolute_path(path).parent_path());
}

}  // namespace app::system_opener
