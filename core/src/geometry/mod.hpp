#pragma once
// The geometry kernel: polygon values, the per-thread precision multiplier,
// the clipping binding and conversions, set operations and offsets, path
// flattening and ring moves.

#include "core/src/geometry/boolean.hpp"
#include "core/src/geometry/clipper_binding.hpp"
#include "core/src/geometry/convert.hpp"
#include "core/src/geometry/path_flatten.hpp"
#include "core/src/geometry/polygon.hpp"
#include "core/src/geometry/precision.hpp"
#include "core/src/geometry/ring_moves.hpp"
#include "core/src/geometry/boolean_shapes.hpp"
#include "core/src/geometry/fill_tune.hpp"
