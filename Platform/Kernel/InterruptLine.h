#pragma once
// A device's interrupt line and the thread that services it; part of the kernel's implementation. The PnP
// manager makes one per started device; IoConnectInterrupt finds it by its vector.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Hardware/DeviceModel.h"
#include "Platform/Kernel/Interrupts.h"

namespace ztc::kernel {

class InterruptLine final : public hw::IInterruptLine {
 public:
  InterruptLine(ULONG vector, KIRQL irql);
  ~InterruptLine() override;  // stops the interrupt thread
  InterruptLine(const InterruptLine&) = delete;
  InterruptLine& operator=(const InterruptLine&) = delete;

  // Any thread, any lock held: it only records the level and wakes the interrupt thread.
  void SetAsserted(bool asserted) override;

  ULONG Vector() const { return vector_; }
  KIRQL Irql() const { return irql_; }

  NTSTATUS Connect(PKINTERRUPT interrupt, bool share);
  void Disconnect(PKINTERRUPT interrupt);

  // The line with the vector, or null.
  static std::shared_ptr<InterruptLine> Find(ULONG vector);
  static std::shared_ptr<InterruptLine> Create(ULONG vector, KIRQL irql);
  static void Destroy(ULONG vector);

 private:
  void Run();
  bool Service();  // calls the connected routines; true when one claimed the interrupt

  const ULONG vector_;
  const KIRQL irql_;

  std::mutex levelMutex_;  // guards asserted_, generation_, stop_; never held while a routine runs
  std::condition_variable levelChanged_;
  bool asserted_ = false;
  unsigned long generation_ = 0;  // counts level changes
  bool stop_ = false;

  std::mutex serviceMutex_;  // held while the routines run and while the connection list changes
  std::vector<PKINTERRUPT> connected_;

  std::thread thread_;  // started last, after every member above
};

}  // namespace ztc::kernel
