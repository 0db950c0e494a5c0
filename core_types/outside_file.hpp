#pragma once
// Reading a whole file that comes from outside the program: a project, the
// settings, the tool library, a post-processor definition, a drawing to
// import. Its path is whatever the user typed or a folder listing gave, so
// only a regular file is read: a named pipe would hold the program for as
// long as nobody writes to it, and a device such as /dev/zero never ends.
// The caller says how large its kind of file may be; that limit is checked
// against the size of the opened file before anything is read, and again
// while reading, for a file that grows meanwhile or that reports no size.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core_types/result.hpp"

namespace core_types::outside_file {

struct ReadOptions {
  // Files of more bytes than this are refused.
  std::uint64_t max_bytes = 0;
  // What the file is meant to be, as the message of a file that is too large
  // names it: "a project", "a post-processor definition".
  std::string_view kind = "this kind of file";
  // Whether bytes that are not UTF-8 are refused.
  bool utf8 = true;
  // The start of every failure's message; the reason follows.
  std::string_view failure_prefix = "Failed to read file: ";
};

// The file's bytes. A failure's message is the prefix followed by the reason:
// the system's description when opening or reading fails ("No such file or
// directory"), "Is a directory", "not a regular file (a named pipe)" or the
// like for other kinds of file, "file is too large for {kind} (more than
// {max_bytes as byte_size_text})", or "stream did not contain valid UTF-8".
Result<std::string> read(const std::filesystem::path& path, const ReadOptions& options);

// A file from outside read a piece at a time, for a reader that needs no
// more of it at once than it is working on. Opening makes the checks
// `read` makes (no UTF-8 check: a piece may end inside a character); the
// limit holds for the bytes read in all.
class PieceReader {
 public:
  static Result<PieceReader> open(const std::filesystem::path& path, const ReadOptions& options);
  PieceReader(PieceReader&& other) noexcept;
  PieceReader& operator=(PieceReader&& other) noexcept;
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  ~PieceReader();

  // Appends up to `most` further bytes to `out`; how many, 0 at the end.
  // Fails as `read` does when reading fails or the file has grown past the
  // limit.
  Result<std::size_t> read_more(std::string& out, std::size_t most);

 private:
  PieceReader() = default;
  int fd_ = -1;
  std::uint64_t read_ = 0;
  ReadOptions options_;
};

// A byte count the way a person reads it: "1 MiB", "2 GiB", "64 KiB" for
// whole multiples, else "1500 bytes".
std::string byte_size_text(std::uint64_t bytes);

}  // namespace core_types::outside_file
