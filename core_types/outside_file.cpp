#include "core_types/outside_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <system_error>

#include "core_types/utf8.hpp"

namespace core_types::outside_file {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string system_text(int error) { return std::generic_category().message(error); }

// Why a file that is not a regular one is refused.
std::string kind_refusal(mode_t mode) {
  if (S_ISDIR(mode)) return system_text(EISDIR);
  if (S_ISFIFO(mode)) return "not a regular file (a named pipe)";
  if (S_ISCHR(mode)) return "not a regular file (a character device)";
  if (S_ISBLK(mode)) return "not a regular file (a block device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

}  // namespace

std::string byte_size_text(std::uint64_t bytes) {
  static constexpr struct {
    std::uint64_t size;
    const char* unit;
  } kUnits[] = {{std::uint64_t{1} << 40, "TiB"}, {std::uint64_t{1} << 30, "GiB"},
                {std::uint64_t{1} << 20, "MiB"}, {std::uint64_t{1} << 10, "KiB"}};
  for (const auto& unit : kUnits) {
    if (bytes >= unit.size && bytes % unit.size == 0) return std::to_string(bytes / unit.size) + " " + unit.unit;
  }
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

Result<std::string> read(const std::filesystem::path& path, const ReadOptions& options) {
  const auto failure = [&](std::string_view reason) {
    std::string message(options.failure_prefix);
    message += reason;
    return Error(std::move(message));
  };
  const auto too_large = [&] {
    return failure("file is too large for " + std::string(options.kind) + " (more than " +
                   byte_size_text(options.max_bytes) + ")");
  };

  // Opening without waiting: opening a named pipe for reading would otherwise
  // wait for a writer. What was opened is then judged by the descriptor, so
  // the path cannot be swapped for something else in between.
  int raw = -1;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return failure(system_text(errno));
  const FileDescriptor fd(raw);

  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failure(system_text(errno));
  if (!S_ISREG(info.st_mode)) return failure(kind_refusal(info.st_mode));
  const std::uint64_t limit =
      std::min<std::uint64_t>(options.max_bytes, std::numeric_limits<std::size_t>::max() - 1);
  if (static_cast<std::uint64_t>(info.st_size) > limit) return too_large();

  // A regular file is read with ordinary, waiting reads.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failure(system_text(errno));

  // Room for the size the file reported and one byte more, so that a file
  // that has not grown is read to its end without a second allocation.
  std::string text;
  text.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (filled > limit) return too_large();
      const std::size_t grown = std::max<std::size_t>(filled * 2, filled + (std::size_t{1} << 16));
      text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(grown, limit + 1)));
    }
    const ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(system_text(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > limit) return too_large();
  text.resize(filled);

  if (options.utf8 && !is_valid_utf8(text)) return failure("stream did not contain valid UTF-8");
  return text;
}

}  // namespace core_types::outside_file
