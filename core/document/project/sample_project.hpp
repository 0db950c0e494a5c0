#pragma once
// A project holding every kind of content the project file stores: shapes of
// all eleven kinds (long polylines, curved text, joined paths, regions with
// holes, a 3D model, a raster image), QR-code and material-test groups,
// toolpaths of every kind with G-code bodies, laser images, inlays and manual
// tabs, guidelines, layer settings and a stored sheet beside the active one.
// The file format's tests compare its saved forms, and the benchmarks save
// and open it at sizes of tens of megabytes.

#include <cstddef>

#include "core/document/project/project.hpp"

namespace core::project_store {

// `scale` multiplies the amount of content: 1 gives a few dozen shapes and
// short bodies, 100 a file of about 20 MB. Built the same way every time.
Project sample_project(std::size_t scale);

}  // namespace core::project_store
