/*
 * Delegates to the std::string codec for reading and writes the text as a plain JSON string,
 * either as a Value or straight into a TextWriter.
 */
#include "core_types/json/shared_text_codec.hpp"

#include "core_types/json/record.hpp"

namespace core_types::json {

core_types::SharedText Codec<core_types::SharedText>::read(const Value& v, const ReadContext& cx) {
  return core_types::SharedText(Codec<std::string>::read(v, cx));
}

Value Codec<core_types::SharedText>::write(const core_types::SharedText& text) { return Value::string(text.str()); }

void Codec<core_types::SharedText>::emit(const core_types::SharedText& text, TextWriter& w) { w.string(text.view()); }

}  // namespace core_types::json
