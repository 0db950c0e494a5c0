#pragma once
// Machine kinds and what a laser toolpath does.

#include <array>
#include <string_view>
#include <variant>

#include "core_types/json/record_decl.hpp"

namespace core_types::machine {

enum class MachineType : unsigned char { CNCRouter, LaserCutter };

struct CutThrough {
  bool operator==(const CutThrough&) const = default;
};
struct Score {
  bool operator==(const Score&) const = default;
};
struct VectorEngrave {
  bool operator==(const VectorEngrave&) const = default;
};
struct RasterEngrave {
  float line_spacing = 0.0f;
  float angle = 0.0f;
  bool operator==(const RasterEngrave&) const = default;
};

using LaserOperation = std::variant<CutThrough, Score, VectorEngrave, RasterEngrave>;

// The stored form of a laser operation inside laser toolpath parameters,
// which also names a kind by its position (0 to 3) and takes an empty object
// as the content of a kind without data.
struct LaserOperationInParams {
  static LaserOperation read(const json::Value& v, const json::ReadContext& cx);
  static json::Value write(const LaserOperation& op);
  static void emit(const LaserOperation& op, json::TextWriter& w);
};

}  // namespace core_types::machine

template <>
struct core_types::json::EnumNames<core_types::machine::MachineType> {
  static constexpr std::array<std::string_view, 2> names{"CNCRouter", "LaserCutter"};
};

template <>
struct core_types::json::Record<core_types::machine::CutThrough> {
  static constexpr std::string_view name = "CutThrough";
  static auto fields() { return std::tuple<>(); }
};
template <>
struct core_types::json::Record<core_types::machine::Score> {
  static constexpr std::string_view name = "Score";
  static auto fields() { return std::tuple<>(); }
};
template <>
struct core_types::json::Record<core_types::machine::VectorEngrave> {
  static constexpr std::string_view name = "VectorEngrave";
  static auto fields() { return std::tuple<>(); }
};
template <>
struct core_types::json::Record<core_types::machine::RasterEngrave> {
  static constexpr std::string_view name = "RasterEngrave";
  static constexpr std::string_view label = "struct variant LaserOperation::RasterEngrave";
  static auto fields() {
    using core_types::machine::RasterEngrave;
    return std::make_tuple(json::field("line_spacing", &RasterEngrave::line_spacing),
                           json::field("angle", &RasterEngrave::angle));
  }
};
