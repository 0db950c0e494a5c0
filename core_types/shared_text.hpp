#pragma once
// An immutable text held by reference count. Copies share one buffer, so a
// large text (a toolpath's G-code body) costs a pointer however often its
// owner is copied, recorded in an undo step or compared. Changing the text
// means giving the holder a new one; a text once made is never changed, so
// copies may be read from any thread.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace core_types {

class SharedText {
 public:
  // The empty text.
  SharedText() = default;
  // Takes the string's buffer without copying it.
  explicit SharedText(std::string text);
  explicit SharedText(std::string_view text) : SharedText(std::string(text)) {}
  explicit SharedText(const char* text) : SharedText(std::string(text)) {}
  // Shares a text held elsewhere (a cached body) without copying it; null
  // is the empty text.
  explicit SharedText(std::shared_ptr<const std::string> text);

  // Replaces the held text by a new one; copies made before keep the old.
  SharedText& operator=(std::string text) { return *this = SharedText(std::move(text)); }

  const std::string& str() const;
  std::string_view view() const { return str(); }
  const char* data() const { return str().data(); }
  std::size_t size() const { return text_ ? text_->size() : 0; }
  bool empty() const { return size() == 0; }
  void clear() noexcept { text_.reset(); }

  // Whether the two hold one and the same buffer (copies of a non-empty text
  // do; two texts made apart do not, even when equal).
  bool shares_buffer_with(const SharedText& other) const { return text_ != nullptr && text_ == other.text_; }

  // Equal texts compare equal; the shared buffer of two copies is
  // recognised without reading it.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

  friend std::ostream& operator<<(std::ostream& out, const SharedText& text);

 private:
  std::shared_ptr<const std::string> text_;  // null for the empty text
};

}  // namespace core_types
