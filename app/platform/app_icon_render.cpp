// The SVG renderer (librsvg on a cairo image surface) is used by this file
// only.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/platform/app_icon.hpp"

namespace app::app_icon {
namespace {

// These three deleters let unique_ptr release the C objects on every return path, including the
// early failures.
struct GObjectRelease {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The document's own size in pixels: its view box, else its width and
// height as the renderer resolves them.
bool document_size(RsvgHandle* handle, double* width, double* height) {
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength length_w{};
  RsvgLength length_h{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &length_w, &has_height, &length_h, &has_viewbox, &viewbox);
  // The view box wins over width and height: a 16 x 8 view box shown at 32 x 16 gives 16 x 8.
  if (has_viewbox) {
    *width = viewbox.width;
    *height = viewbox.height;
    return true;
  }
  // Reports FALSE when the lengths have no pixel size of their own, as with percentages.
  return rsvg_handle_get_intrinsic_size_in_pixels(handle, width, height) != FALSE;
}

// Cairo's ARGB32 (one native premultiplied word per pixel) to straight RGBA.
IconImage surface_pixels(cairo_surface_t* surface, std::uint32_t w, std::uint32_t h) {
  IconImage image;
  image.width = w;
  image.height = h;
  // Widening the first factor makes the whole product a size_t calculation.
  image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // A cairo row may be padded beyond w * 4 bytes, so source rows advance by the stride while the
  // output rows are packed tightly.
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t word = 0;
      // Reading a whole native word makes the shifts below pick the same channels on either byte
      // order; memcpy avoids an aliased pointer read.
      std::memcpy(&word, data + static_cast<std::size_t>(y) * stride + x * 4u, sizeof word);
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      out[0] = static_cast<std::uint8_t>(word >> 16);
      out[1] = static_cast<std::uint8_t>(word >> 8);
      out[2] = static_cast<std::uint8_t>(word);
      out[3] = static_cast<std::uint8_t>(word >> 24);
    }
  }
  // Needs the bytes already in red, green, blue, alpha order, since it takes every fourth byte as
  // the divisor.
  unpremultiply_rgba(image.rgba);
  return image;
}

}  // namespace

core_types::Result<IconImage> render_svg_fitted(std::span<const std::uint8_t> svg, std::uint32_t side) {
  // Checked before anything is allocated; the upper bound also keeps the casts to int below in
  // range.
  if (side == 0 || side > 4096) return core_types::Result<IconImage>::fail("The preview size is out of range.");
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectRelease> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  // A failed parse shows as a null handle, so the error's text is dropped. On success error is
  // still null, which the render call below requires of it.
  if (error) g_error_free(error);
  if (!handle) return core_types::Result<IconImage>::fail("The icon SVG is invalid.");
  double width = 0.0;
  double height = 0.0;
  // An infinite or not-a-number size would spoil the scale and the offsets computed from it.
  if (!document_size(handle.get(), &width, &height) || !std::isfinite(width) || !std::isfinite(height)) {
    return core_types::Result<IconImage>::fail("The icon SVG is invalid.");
  }
  // A document below one unit is drawn at its size, as if it were one unit.
  const double fit_w = std::max(width, 1.0);
  // Both fitted sides are at least 1, so the division that gives the scale cannot be by zero.
  const double fit_h = std::max(height, 1.0);
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(side), static_cast<int>(side)));
  // Cairo reports a failed creation through the status of the surface it returns, not through a
  // null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return core_types::Result<IconImage>::fail("The icon could not be drawn: out of memory.");
  }
  {
    // The inner scope destroys the context before the surface is flushed and its pixels are read.
    std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
    const double s = static_cast<double>(side) / std::max(fit_w, fit_h);
    // Translating before scaling keeps the offsets in canvas pixels. A 200 x 100 document at side
    // 120 has s = 0.6 and offsets 0 and 30.
    cairo_translate(context.get(), (side - fit_w * s) / 2.0, (side - fit_h * s) / 2.0);
    cairo_scale(context.get(), s, s);
    // Uses the document's real size, not the fitted one, so a 0.5 unit document is not stretched
    // to a full unit.
    const RsvgRectangle viewport{0.0, 0.0, width, height};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
      if (error) g_error_free(error);
      return core_types::Result<IconImage>::fail("The icon SVG is invalid.");
    }
  }
  // Cairo must finish pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface.get());
  return surface_pixels(surface.get(), side, side);
}

core_types::Result<IconImage> rasterize_svg(std::span<const std::uint8_t> svg, float scale) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectRelease> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (error) g_error_free(error);
  if (!handle) return core_types::Result<IconImage>::fail("The app icon SVG is invalid.");

  double width = 0.0;
  double height = 0.0;
  // No separate test for finite values is needed here, because the range check below turns them
  // away too.
  if (!document_size(handle.get(), &width, &height)) {
    return core_types::Result<IconImage>::fail("The app icon SVG is invalid.");
  }
  const double rounded_w = std::round(width);
  const double rounded_h = std::round(height);
  // Far beyond any icon: keeps the canvas's byte count in range.
  constexpr double kMaxSide = 16384.0;
  // Written as a negated "in range" test so that not-a-number, which fails every comparison, is
  // rejected as well. A side of 0.2 rounds to 0 and fails; 0.5 rounds to 1 and passes.
  if (!(rounded_w >= 1.0 && rounded_h >= 1.0 && rounded_w <= kMaxSide && rounded_h <= kMaxSide)) {
    return core_types::Result<IconImage>::fail("The app icon SVG has invalid dimensions.");
  }
  const auto w = static_cast<std::uint32_t>(rounded_w);
  const auto h = static_cast<std::uint32_t>(rounded_h);

  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return core_types::Result<IconImage>::fail("The app icon could not be drawn: out of memory.");
  }
  {
    std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
    // Works from the rounded canvas size, so the margins are equal on the canvas actually created.
    const Placement placement = centred_placement(w, h, scale);
    cairo_translate(context.get(), placement.offset_x, placement.offset_y);
    // Applied after the translation, so the offsets stay unscaled: 16 x 8 at scale 0.5 starts at
    // 4,2.
    cairo_scale(context.get(), placement.scale, placement.scale);
    // The viewport is the rounded size: a view box 15.6 wide is laid out in a width of 16.
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
      if (error) g_error_free(error);
      return core_types::Result<IconImage>::fail("The app icon SVG is invalid.");
    }
  }
  cairo_surface_flush(surface.get());

  return surface_pixels(surface.get(), w, h);
}

}  // namespace app::app_icon
