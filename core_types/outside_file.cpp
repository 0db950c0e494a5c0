#include "core_types/outside_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <system_error>
#include <utility>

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
  int release() { return std::exchange(fd_, -1); }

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

namespace {

Error failure_of(const ReadOptions& options, std::string_view reason) {
  std::string message(options.failure_prefix);
  message += reason;
  return Error(std::move(message));
}

Error too_large_for(const ReadOptions& options) {
  return failure_of(options, "file is too large for " + std::string(options.kind) + " (more than " +
                                 byte_size_text(options.max_bytes) + ")");
}

std::uint64_t limit_of(const ReadOptions& options) {
  return std::min<std::uint64_t>(options.max_bytes, std::numeric_limits<std::size_t>::max() - 1);
}

// The file opened for ordinary, waiting reads once it is known to be a
// regular file within the limit; its size as reported.
struct Opened {
  int fd = -1;
  std::uint64_t size = 0;
};

Result<Opened> open_checked(const std::filesystem::path& path, const ReadOptions& options) {
  // Opening without waiting: opening a named pipe for reading would otherwise
  // wait for a writer. What was opened is then judged by the descriptor, so
  // the path cannot be swapped for something else in between.
  int raw = -1;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return failure_of(options, system_text(errno));
  FileDescriptor fd(raw);

  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failure_of(options, system_text(errno));
  if (!S_ISREG(info.st_mode)) return failure_of(options, kind_refusal(info.st_mode));
  if (static_cast<std::uint64_t>(info.st_size) > limit_of(options)) return too_large_for(options);

  // A regular file is read with ordinary, waiting reads.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return failure_of(options, system_text(errno));
  }
  return Opened{fd.release(), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

Result<std::string> read(const std::filesystem::path& path, const ReadOptions& options) {
  Result<Opened> opened = open_checked(path, options);
  if (!opened.ok()) return opened.error();
  const FileDescriptor fd(opened->fd);
  const std::uint64_t limit = limit_of(options);

  // Room for the size the file reported and one byte more, so that a file
  // that has not grown is read to its end without a second allocation.
  std::string text;
  text.resize(static_cast<std::size_t>(opened->size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (filled > limit) return too_large_for(options);
      const std::size_t grown = std::max<std::size_t>(filled * 2, filled + (std::size_t{1} << 16));
      text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(grown, limit + 1)));
    }
    const ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure_of(options, system_text(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > limit) return too_large_for(options);
  text.resize(filled);

  if (options.utf8 && !is_valid_utf8(text)) return failure_of(options, "stream did not contain valid UTF-8");
  return text;
}

Result<PieceReader> PieceReader::open(const std::filesystem::path& path, const ReadOptions& options) {
  Result<Opened> opened = open_checked(path, options);
  if (!opened.ok()) return opened.error();
  PieceReader reader;
  reader.fd_ = opened->fd;
  reader.options_ = options;
  return reader;
}

PieceReader::PieceReader(PieceReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), read_(other.read_), options_(other.options_) {}

PieceReader& PieceReader::operator=(PieceReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    read_ = other.read_;
    options_ = other.options_;
  }
  return *this;
}

PieceReader::~PieceReader() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> PieceReader::read_more(std::string& out, std::size_t most) {
  if (fd_ < 0 || most == 0) return std::size_t{0};
  const std::uint64_t limit = limit_of(options_);
  // One byte past the limit may be read, to learn that the file grew past it.
  const std::uint64_t room = read_ <= limit ? limit + 1 - read_ : 0;
  const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(most, room));
  const std::size_t at = out.size();
  out.resize(at + asked);
  ssize_t n = 0;
  do {
    n = ::read(fd_, out.data() + at, asked);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int error = errno;
    out.resize(at);
    return failure_of(options_, system_text(error));
  }
  out.resize(at + static_cast<std::size_t>(n));
  read_ += static_cast<std::uint64_t>(n);
  if (read_ > limit) return too_large_for(options_);
  return static_cast<std::size_t>(n);
}

}  // namespace core_types::outside_file
