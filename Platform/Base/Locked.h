#pragma once
// One field of an object's state read or written under the lock that guards all of that state.

#include <mutex>
#include <utility>

namespace ztc {

template <class Mutex, class T>
T LockedRead(Mutex& mutex, const T& field) {
  std::lock_guard lock(mutex);
  return field;
}

template <class Mutex, class T, class U>
void LockedWrite(Mutex& mutex, T& field, U&& value) {
  std::lock_guard lock(mutex);
  field = std::forward<U>(value);
}

}  // namespace ztc
