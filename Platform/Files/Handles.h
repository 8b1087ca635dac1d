#pragma once
// Win32 handles: one table per process for every kind of object a HANDLE names (files here; other
// platform parts may add their own kinds by deriving from HandleObject), so that one CloseHandle serves all.

#include <memory>

#include "Platform/Base/WinTypes.h"

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

namespace ztc::win32 {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// A new handle for object (never null or INVALID_HANDLE_VALUE).
HANDLE AddHandle(std::shared_ptr<HandleObject> object);
// The object of a handle, null for an unknown or closed handle. The object stays alive while the caller
// holds it, even when another thread closes the handle meanwhile.
std::shared_ptr<HandleObject> FindHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> FindHandleOf(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}
// Removes the handle; false when unknown.
bool RemoveHandle(HANDLE handle);

}  // namespace ztc::win32

// ERROR_INVALID_HANDLE (FALSE) for an unknown handle.
BOOL CloseHandle(HANDLE handle);
