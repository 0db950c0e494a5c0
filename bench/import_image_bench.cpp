// Pictures: a generated 6000 × 4000 grey PNG decoded by libpng alone, and
// through the import's decoder with the grey conversion and the preview; a
// 2000 × 1000 two-level bitmap of 500 blobs (fixed seed) traced by potrace
// alone, and through the whole trace (thinning and shapes included). Each
// line reports both sides and their ratio; the goal is at most 2 for both.

#include <benchmark/benchmark.h>
#include <png.h>
#include <potracelib.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/model/importers/bitmap_trace.hpp"
#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/raster_laser_import.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"

namespace {

std::string generated_png(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> grey(std::size_t{w} * h);
  // Flat steps 7 pixels wide and 5 high, each 3 levels brighter than the last until the cast wraps
  // at 256: x = 700, y = 0 gives 100 * 3 = 300, stored as 44.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) grey[std::size_t{y} * w + x] = static_cast<std::uint8_t>((x / 7 + y / 5) * 3);
  png_image image;
  // libpng's simplified interface expects the structure zeroed, with only the version and the
  // picture's description filled in.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With no buffer, this call only reports the bytes needed; the second one writes them and sets
  // size to what it wrote. The row stride of 0 means rows packed without padding.
  png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, grey.data(), 0, nullptr);
  out.resize(size);
  return out;
}

app::importers::bitmap_trace::TraceImage blobs(std::uint32_t w, std::uint32_t h, int count) {
  app::importers::bitmap_trace::TraceImage picture{std::vector<std::uint8_t>(std::size_t{w} * h, 255), w, h};
  // The fixed seed repeats the same picture on every run with one standard library. The order of
  // the draws below (centre x, centre y, radius) is part of that: swapping them gives other blobs.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> px(0, static_cast<int>(w) - 1), py(0, static_cast<int>(h) - 1), pr(4, 20);
  for (int i = 0; i < count; ++i) {
    const int cx = px(random), cy = py(random), r = pr(random);
    // The bounds are clamped to the picture, so a disc near an edge is cut off there: cx = 5 with
    // r = 20 starts at x = 0. Discs may overlap and merge into one blob.
    for (int y = std::max(0, cy - r); y < std::min(static_cast<int>(h), cy + r); ++y)
      for (int x = std::max(0, cx - r); x < std::min(static_cast<int>(w), cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) picture.pixels[std::size_t(y) * w + x] = 0;
  }
  return picture;
}

void BM_PictureAgainstBareDecode(benchmark::State& state) {
  const std::string png = generated_png(6000, 4000);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_memory(&image, png.data(), png.size());
      // Reading the header sets the format to the file's own, so the wanted one is set after it,
      // and before PNG_IMAGE_SIZE, which depends on it: 6000 * 4000 * 1 = 24,000,000 bytes.
      image.format = PNG_FORMAT_GRAY;
      std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
      benchmark::DoNotOptimize(pixels.data());
    });
    state.SetIterationTime(rounds.measured([&] {
      auto decoded = app::importers::decode_image_bytes(png, app::importers::ImageFormat::Png);
      if (!decoded.ok()) state.SkipWithError(decoded.message().c_str());
      const auto gray = app::importers::luma8_on_white(*decoded);
      const auto preview = app::importers::build_laser_raster_preview_from_gray(gray);
      benchmark::DoNotOptimize(preview.pixels.data());
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_PictureAgainstBareDecode)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TraceAgainstBarePotrace(benchmark::State& state) {
  const auto picture = blobs(2000, 1000, 500);
  constexpr int bits = std::numeric_limits<potrace_word>::digits;
  potrace_bitmap_t bitmap{};
  bitmap.w = 2000;
  bitmap.h = 1000;
  // Words per row, rounded up so that the last pixels get a word of their own. With 64-bit words,
  // (2000 + 63) / 64 = 32.
  bitmap.dy = (bitmap.w + bits - 1) / bits;
  std::vector<potrace_word> words(std::size_t(bitmap.dy) * bitmap.h, 0);
  // potrace reads the leftmost pixel from the highest bit of a word. With 64-bit words, x = 65
  // lands in word 1 at bit 62. Packing happens once, before the rounds, so the baseline doesn't
  // pay for it.
  for (int y = 0; y < bitmap.h; ++y)
    for (int x = 0; x < bitmap.w; ++x)
      if (picture.pixels[std::size_t(y) * 2000 + x] < 128) words[std::size_t(y) * bitmap.dy + x / bits] |= potrace_word{1} << (bits - 1 - x % bits);
  // The bitmap only borrows this storage, so words must neither be resized nor go away while
  // potrace still uses it.
  bitmap.map = words.data();
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      potrace_param_t* param = potrace_param_default();
      // Areas of up to 15 pixels are dropped as specks, in place of potrace's default of 2.
      param->turdsize = 15;
      potrace_state_t* traced = potrace_trace(param, &bitmap);
      benchmark::DoNotOptimize(traced);
      potrace_state_free(traced);
      potrace_param_free(param);
    });
    state.SetIterationTime(rounds.measured([&] {
      auto outlines = app::importers::bitmap_trace::trace_outlines(picture, {4, 128, false, true});
      if (!outlines.ok()) state.SkipWithError(outlines.message().c_str());
      // A fresh project each round keeps the outlines of earlier rounds from piling up; creating
      // it counts towards the measured time.
      core::project_store::Project project;
      benchmark::DoNotOptimize(app::importers::bitmap_trace::add_traced_outlines(project, std::move(*outlines), "Blobs"));
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_TraceAgainstBarePotrace)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
