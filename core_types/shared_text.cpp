/*
 * Keeps one rule for the shared text: an empty string is dropped by both constructors, so the
 * empty text is a null pointer.
 */
#include "core_types/shared_text.hpp"

#include <ostream>

namespace core_types {

SharedText::SharedText(std::string text) {
  if (!text.empty()) text_ = std::make_shared<const std::string>(std::move(text));
}

SharedText::SharedText(std::shared_ptr<const std::string> text) {
  if (text && !text->empty()) text_ = std::move(text);
}

const std::string& SharedText::str() const {
  // Static, so the returned reference outlives the call.
  static const std::string empty;
  return text_ ? *text_ : empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.view(); }

}  // namespace core_types
