#pragma once
// Test support: every font test sees only the fonts it installs into a
// temporary folder, through a fontconfig configuration of its own
// (FONTCONFIG_FILE), never the fonts of the machine. Fonts are copied from
// Debian packages that scripts/setup installs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/fontconfig_source.hpp"

namespace core::fonts {

// Readable fonts in test failures.
inline void PrintTo(const OpenSansRegular&, std::ostream* os) { *os << "OpenSansRegular"; }
inline void PrintTo(const OpenSansBold&, std::ostream* os) { *os << "OpenSansBold"; }
inline void PrintTo(const SystemFont& f, std::ostream* os) {
  *os << "System{\"" << f.family << "\", " << (f.path ? f.path->string() : "no path") << ", "
      << static_cast<int>(f.face) << "}";
}

}  // namespace core::fonts

namespace core::fonts::test {

namespace fs = std::filesystem;

inline fs::path dejavu(std::string_view file) { return fs::path("/usr/share/fonts/truetype/dejavu") / file; }
inline fs::path open_sans(std::string_view file) { return fs::path("/usr/share/fonts/truetype/open-sans") / file; }

struct FixtureFont {
  fs::path source;        // a packaged font file
  std::string file_name;  // its name in the fixture folder
  std::string family;     // when set, the family fontconfig lists it under
};

inline std::vector<unsigned char> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a font collection holding the single-font files in order: each
// file is kept whole and gets a table directory of its own at the front.
inline void write_collection(const fs::path& out, const std::vector<fs::path>& fonts) {
  std::vector<std::vector<unsigned char>> files;
  for (const auto& f : fonts) files.push_back(read_bytes(f));
  auto u16 = [](const std::vector<unsigned char>& b, std::size_t at) -> std::uint32_t {
    return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]);
  };
  auto u32 = [&](const std::vector<unsigned char>& b, std::size_t at) { return u16(b, at) << 16 | u16(b, at + 2); };
  auto put32 = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  std::size_t header = 12 + 4 * files.size();
  std::vector<std::size_t> directory_at, directory_size;
  std::size_t at = header;
  for (const auto& f : files) {
    directory_at.push_back(at);
    directory_size.push_back(12 + 16 * u16(f, 4));
    at += directory_size.back();
  }
  std::vector<unsigned char> ttc(at, 0);
  ttc[0] = 't', ttc[1] = 't', ttc[2] = 'c', ttc[3] = 'f';
  put32(ttc, 4, 0x00010000);
  put32(ttc, 8, static_cast<std::uint32_t>(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    while (ttc.size() % 4) ttc.push_back(0);
    const std::size_t base = ttc.size();
    ttc.insert(ttc.end(), files[i].begin(), files[i].end());
    put32(ttc, 12 + 4 * i, static_cast<std::uint32_t>(directory_at[i]));
    std::copy_n(files[i].begin(), directory_size[i], ttc.begin() + static_cast<std::ptrdiff_t>(directory_at[i]));
    for (std::size_t t = 0; t < u16(files[i], 4); ++t) {
      const std::size_t record = directory_at[i] + 12 + 16 * t;
      put32(ttc, record + 8, static_cast<std::uint32_t>(u32(files[i], 12 + 16 * t + 8) + base));
    }
  }
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(ttc.data()),
                                             static_cast<std::streamsize>(ttc.size()));
}

class FontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("quarn-fonts-" + std::to_string(::getpid()) + "-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    use_fonts({});
  }

  void TearDown() override {
    detail::reset_font_state();
    ::unsetenv("FONTCONFIG_FILE");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Makes the installed fonts exactly these, as if the program started
  // anew: every font cache is emptied. `extra_rules` are more elements of
  // the configuration; "@FONTS@" in them stands for the fonts' folder.
  void use_fonts(const std::vector<FixtureFont>& fonts, std::string_view extra_rules = "") {
    detail::reset_font_state();
    write_configuration(fonts, extra_rules);
  }

  // Changes the installed fonts while the program runs: what the caches
  // hold stays.
  void change_fonts_keeping_caches(const std::vector<FixtureFont>& fonts) {
    write_configuration(fonts, "");
    fontconfig::detail::reload_configuration();
  }

  // A folder for files a test makes itself; fonts there are not installed.
  fs::path scratch() const { return root_ / "scratch"; }
  fs::path current_font_dir() const { return font_dir_; }

 private:
  void write_configuration(const std::vector<FixtureFont>& fonts, std::string_view extra_rules) {
    ++generation_;
    font_dir_ = root_ / ("fonts-" + std::to_string(generation_));
    const fs::path cache = root_ / ("cache-" + std::to_string(generation_));
    fs::create_directories(font_dir_);
    fs::create_directories(cache);
    fs::create_directories(scratch());
    std::string rules;
    for (const FixtureFont& f : fonts) {
      if (!fs::exists(f.source)) {
        ADD_FAILURE() << f.source << " is missing: run scripts/setup.";
        continue;
      }
      fs::copy_file(f.source, font_dir_ / f.file_name, fs::copy_options::overwrite_existing);
      if (!f.family.empty()) {
        rules += "  <match target=\"scan\">\n    <test name=\"file\"><string>" + (font_dir_ / f.file_name).string() +
                 "</string></test>\n    <edit name=\"family\" mode=\"assign_replace\"><string>" + f.family +
                 "</string></edit>\n  </match>\n";
      }
    }
    std::string extra(extra_rules);
    for (std::size_t at; (at = extra.find("@FONTS@")) != std::string::npos;) {
      extra.replace(at, 7, font_dir_.string());
    }
    const fs::path config = root_ / ("fonts-" + std::to_string(generation_) + ".conf");
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                          << "<fontconfig>\n  <dir>" << font_dir_.string() << "</dir>\n  <cachedir>" << cache.string() << "</cachedir>\n"
                          << rules << extra << "</fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }

  fs::path root_;
  fs::path font_dir_;
  int generation_ = 0;
};

}  // namespace core::fonts::test
