/*
 * Builds importer test inputs on disk and in memory. A TempFolder owns a directory under the
 * system's temporary path for its lifetime, and its write and read move raw bytes in and out of
 * it. Separately, png_image_element wraps the bytes from png_header as a base64 data URI, giving
 * image markup with a chosen embedded pixel size.
 */
#pragma once
// For the importer tests: a folder of their own removed afterwards, files
// written into it, and the bytes of embedded pictures.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace app::importers::testing {

class TempFolder {
 public:
  explicit TempFolder(std::string_view name)
      : path_(std::filesystem::temp_directory_path() /
              ("quarn-import-" + std::string(name) + "-" + std::to_string(::getpid()))) {
    // Process ids get reused, so a leftover folder with the same name is cleared first. Two live
    // objects with one name in one process would share a path, and the second would wipe the
    // first's files.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    // Binary mode keeps line endings unchanged; the stream closes on return, so the file can be
    // read straight away.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

inline std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Casting to uint8_t first stops bytes above 0x7F from sign-extending into the other bits.
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left over: "M" (0x4D) gives digits 19 and 16, so "TQ==".
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The start of a PNG file declaring a picture of `width` × `height`: the
// signature and the header chunk, which is all its size takes.
inline std::string png_header(std::uint32_t width, std::uint32_t height) {
  // Explicit lengths here and below keep the NUL bytes, where a plain literal would stop.
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  bytes += std::string("\0\0\0\x0d", 4);
  bytes += "IHDR";
  for (const std::uint32_t v : {width, height}) {
    // Big-endian, as PNG requires: 800 becomes 00 00 03 20.
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xFF);
  }
  bytes += std::string("\x08\x02\0\0\0", 5);
  return bytes;
}

inline std::string png_image_element(std::uint32_t width, std::uint32_t height) {
  return "<image width=\"10\" height=\"10\" href=\"data:image/png;base64," + base64(png_header(width, height)) +
         "\"/>";
}

}  // namespace app::importers::testing
