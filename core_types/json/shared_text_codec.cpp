#include "core_types/json/shared_text_codec.hpp"

namespace core_types::json {

core_types::SharedText Codec<core_types::SharedText>::read(const Value& v, const ReadContext& cx) {
  return core_types::SharedText(Codec<std::string>::read(v, cx));
}

Value Codec<core_types::SharedText>::write(const core_types::SharedText& text) { return Value::string(text.str()); }

}  // namespace core_types::json
