/*
 * Holds the operations that need no value type and so can stay outside the header's templates.
 */
#include "app/model/base/ui_memory.hpp"

namespace app::ui_memory {
void UiMemory::remove(Id id) {
  std::lock_guard lock(mutex_);
  values_.erase(id.value());
}

bool UiMemory::contains(Id id) const {
  std::lock_guard lock(mutex_);
  return values_.contains(id.value());
}

}  // namespace app::ui_memory
