#pragma once
// The JSON form of a shared text: a plain string, read and written exactly as
// a std::string is.

#include "core_types/json/record_decl.hpp"
#include "core_types/shared_text.hpp"

template <>
struct core_types::json::Codec<core_types::SharedText> {
  static core_types::SharedText read(const Value& v, const ReadContext& cx);
  static Value write(const core_types::SharedText& text);
  static void emit(const core_types::SharedText& text, TextWriter& w);
};
