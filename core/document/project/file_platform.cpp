#include "core/document/project/file_platform.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "core_types/utf8.hpp"

namespace core::project_file::platform {

core_types::Status tag(const std::filesystem::path& path, std::string_view content_type) {
  if (!core_types::is_valid_utf8(path.native())) return core_types::Status::fail("Project path is not valid UTF-8");
  // The file systems this build runs on keep no content type; the extension
  // alone says what the file is.
  (void)content_type;
  return core_types::Status::success();
}

// --- temporary files of saves ----------------------------------------------------

namespace {

// The longest start of a temporary's name taken from the target's name.
constexpr std::size_t kTemporaryBaseLength = 200;

std::string temporary_base(std::string_view target_name) {
  std::string base = "." + std::string(target_name);
  if (base.size() > kTemporaryBaseLength) base.resize(kTemporaryBaseLength);
  return base;
}

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_decimal(c) || (c >= 'a' && c <= 'f'); }

// A number as `fmt` writes it: one digit or more of `digit`, no leading zero
// unless the number is zero, at most `longest` digits.
template <class Digit>
bool is_written_number(std::string_view text, Digit digit, std::size_t longest) {
  if (text.empty() || text.size() > longest) return false;
  if (text.size() > 1 && text.front() == '0') return false;
  for (char c : text) {
    if (!digit(c)) return false;
  }
  return true;
}

// Whether process `pid` is known to be gone. A process that runs but may not
// be signalled by this one (EPERM) is alive.
bool process_is_gone(std::int64_t pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

}  // namespace

std::string temporary_name(std::string_view target_name, std::int64_t pid, std::uint64_t stamp,
                           std::uint64_t counter) {
  return fmt::format("{}.{}-{:x}-{}.tmp", temporary_base(target_name), pid, stamp & 0xFFFFFF, counter);
}

std::optional<std::int64_t> temporary_writer(std::string_view target_name, std::string_view entry_name) {
  const std::string base = temporary_base(target_name) + ".";
  constexpr std::string_view kEnd = ".tmp";
  if (entry_name.size() < base.size() + kEnd.size() || !entry_name.starts_with(base) || !entry_name.ends_with(kEnd)) {
    return std::nullopt;
  }
  std::string_view rest = entry_name.substr(base.size(), entry_name.size() - base.size() - kEnd.size());
  // pid-stamp-counter
  const std::size_t first = rest.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = rest.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view pid = rest.substr(0, first);
  const std::string_view stamp = rest.substr(first + 1, second - first - 1);
  const std::string_view counter = rest.substr(second + 1);
  if (!is_written_number(pid, is_decimal, 10) || !is_written_number(stamp, is_lower_hex, 6) ||
      !is_written_number(counter, is_decimal, 20)) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  if (value == 0) return std::nullopt;
  return value;
}

std::size_t remove_abandoned_temporaries(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string target_name = target.filename().string();
  if (target_name.empty()) return 0;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::size_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto writer = temporary_writer(target_name, it->path().filename().string());
    if (!writer) continue;
    std::error_code kind_error;
    if (!it->is_regular_file(kind_error) || it->is_symlink(kind_error)) continue;
    if (!process_is_gone(*writer)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace core::project_file::platform
