#pragma once
// Kernel objects behind handles and counted references; part of the kernel's implementation, not for drivers.

#include <memory>

#include "Platform/Kernel/Threads.h"

namespace ztc::kernel {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual POBJECT_TYPE Type() const = 0;
  // The record a driver holds a pointer to (the KTHREAD of a thread ...).
  virtual PVOID Body() = 0;
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// False for an unknown handle.
bool RemoveHandle(HANDLE handle);

}  // namespace ztc::kernel
