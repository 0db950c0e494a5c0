#pragma once
// Something costly to make that a run may never need (the welcome
// animation's shader when a project is opened from the command line): made
// the first time it is asked for instead of at start-up. A failure to make
// it is kept, so that it is reported once and not tried again every frame.

#include <functional>
#include <memory>
#include <utility>

namespace app {

template <class T>
class MadeOnFirstUse {
 public:
  // `make` returns the thing, or null when it cannot be made (it reports
  // why itself).
  explicit MadeOnFirstUse(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}

  // The thing, made now if this is the first call; null when it could not
  // be made.
  T* get() {
    if (make_) {
      made_ = make_();
      make_ = nullptr;
    }
    return made_.get();
  }

 private:
  std::function<std::unique_ptr<T>()> make_;
  std::unique_ptr<T> made_;
};

}  // namespace app
