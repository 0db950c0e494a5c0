/*
 * Finds the project files a user asks to open, from the command line or from items dropped on the
 * window, and queues them until the program takes them. Arguments and dropped items both go
 * through `path_from_uri_text` when they are file addresses, and through `is_project_file` before
 * they are queued. Paths and refusal messages wait in one process-wide queue behind a mutex, so
 * pushing and taking may happen on different threads. Taking empties the list, so each entry is
 * handed over once.
 */
#include "app/model/base/open_files.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

#include "core_types/ascii_case.hpp"
#include "core_types/utf8.hpp"

namespace app::open_files {
namespace {

struct PendingQueue {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
  std::vector<std::string> refusals;
};

PendingQueue& pending() {
  static PendingQueue queue;
  return queue;
}

using core_types::ascii_case::equal;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Joins part by part, dropping "." but keeping "..": "./a/../b" against "/w" gives "/w/a/../b".
// `path` must be relative, since appending an absolute part would replace `dir`.
std::filesystem::path absolute_against(const std::filesystem::path& path, const std::filesystem::path& dir) {
  std::filesystem::path out = dir;
  for (const auto& part : path) {
    if (part == ".") continue;  // "./Part.quarn-cnc" names the file in `dir`
    out /= part;
  }
  return out;
}

}  // namespace

// Judges by the name alone and does not look at the disk. Only the text after the last dot counts,
// so a further ending such as ".txt" makes it fail.
bool is_project_file(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  return core_types::is_valid_utf8(extension) && equal(extension, "quarn-cnc");
}

void push_pending(std::filesystem::path path) {
  // Anything else is dropped without a message, before the lock is taken.
  if (!is_project_file(path)) return;
  PendingQueue& queue = pending();
  std::lock_guard lock(queue.mutex);
  queue.paths.push_back(std::move(path));
}

std::vector<std::filesystem::path> take_pending() {
  PendingQueue& queue = pending();
  std::lock_guard lock(queue.mutex);
  return std::exchange(queue.paths, {});
}

void push_refusal(std::string message) {
  PendingQueue& queue = pending();
  std::lock_guard lock(queue.mutex);
  queue.refusals.push_back(std::move(message));
}

std::vector<std::string> take_refusals() {
  PendingQueue& queue = pending();
  std::lock_guard lock(queue.mutex);
  return std::exchange(queue.refusals, {});
}

std::vector<std::string> uri_list_items(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    // npos is the largest value, so the minimum is the nearer line break, or npos when there is
    // none. A "\r\n" pair yields an empty line between its two characters, which the next check
    // skips.
    const std::size_t end = std::min(text.find('\r'), text.find('\n'));
    const std::string_view line = text.substr(0, end);
    if (!line.empty() && line.front() != '#') items.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return items;
}

// Has three outcomes: a project to open, a refusal to show, or neither for items that are of no
// concern.
DropOutcome dropped_item(std::string_view item) {
  std::optional<std::string> path;
  if (item.starts_with("file://")) {
    path = path_from_uri_text(item);
  } else if (item.starts_with('/') && item.find('\0') == std::string_view::npos) {
    // A plain path is taken literally; percent signs in it are not decoded, unlike in an address.
    path = std::string(item);
  }
  if (path) {
    if (!is_project_file(*path)) return {};
    return {.project = std::filesystem::path(std::move(*path)), .refusal = std::nullopt};
  }
  // Only what claims to be a project is worth a word; other items are left
  // alone, as other kinds of file are.
  if (!is_project_file(std::filesystem::path(std::string(item)))) return {};
  return {.project = std::nullopt, .refusal = "The dropped file is not on this computer, or its address is not valid."};
}

void queue_dropped(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    DropOutcome outcome = dropped_item(item);
    if (outcome.project) push_pending(std::move(*outcome.project));
    if (outcome.refusal) push_refusal(std::move(*outcome.refusal));
  }
}

std::vector<std::filesystem::path> project_files_from_arguments(
    std::span<const std::string_view> arguments, const std::optional<std::filesystem::path>& current_dir) {
  std::vector<std::filesystem::path> out;
  for (const std::string_view argument : arguments) {
    // A leading hyphen marks an option. A file whose name starts with one can still be given as
    // "./-name".
    if (argument.empty() || argument.front() == '-') continue;
    std::filesystem::path path(argument);
    if (argument.starts_with("file://")) {
      // A desktop that hands over addresses instead of paths.
      std::optional<std::string> decoded = path_from_uri_text(argument);
      // An address that cannot be decoded is passed over without a refusal, unlike a dropped one.
      if (!decoded) continue;
      path = std::move(*decoded);
    }
    if (!is_project_file(path)) continue;
    if (path.is_relative()) {
      // Without a current directory a relative path cannot be made absolute, so it is left out;
      // absolute ones still go through.
      if (!current_dir) continue;
      path = absolute_against(path, *current_dir);
    }
    out.push_back(std::move(path));
  }
  return out;
}

void init(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
  }
  std::optional<std::filesystem::path> current_dir;
  std::error_code error;
  // The overload with an error code does not throw when the directory cannot be read, for instance
  // after it was deleted.
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (!error) current_dir = std::move(cwd);
  for (std::filesystem::path& path : project_files_from_arguments(arguments, current_dir)) {
    push_pending(std::move(path));
  }
}

// Turns a file address or path text into a decoded path, or nothing when it names another machine
// or does not decode. The order matters: the host is split off before percent-decoding, so an
// encoded slash cannot shift where the host ends.
std::optional<std::string> path_from_uri_text(std::string_view text) {
  if (text.empty() || !core_types::is_valid_utf8(text)) return std::nullopt;
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  std::string path_text;
  constexpr std::string_view kScheme = "file://";
  if (text.starts_with(kScheme)) {
    std::string_view rest = text.substr(kScheme.size());
    const std::string_view host = rest.substr(0, rest.find('/'));
    // Another machine's file cannot be opened as a local path.
    if (!host.empty() && !equal(host, "localhost")) return std::nullopt;
    rest.remove_prefix(host.size());
    path_text = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
  } else {
    path_text = std::string(text);
  }

  std::string decoded;
  decoded.reserve(path_text.size());
  for (std::size_t i = 0; i < path_text.size(); ++i) {
    const char c = path_text[i];
    // A percent sign with fewer than two characters after it stays as it is, so "50%" is kept.
    // With two that are not both hex digits the whole text is refused.
    if (c == '%' && i + 2 < path_text.size()) {
      const int high = hex_digit(path_text[i + 1]);
      const int low = hex_digit(path_text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      const int byte = high * 16 + low;
      if (byte == 0) return std::nullopt;  // a NUL would cut the path short in every system call
      decoded.push_back(static_cast<char>(byte));
      // Skips the two digits, so decoded output is not decoded again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  // A NUL would cut the path short in every system call.
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  // Checked a second time because decoding can make bytes that are not UTF-8 from valid text, as
  // "%FF" does.
  if (!core_types::is_valid_utf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace app::open_files
