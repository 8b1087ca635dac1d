#pragma once
// Alerts for threads that poll a device's registers; part of the kernel's implementation. A thread that
// reads a register of a device watches that device until it reads another one's; when the device tells of a
// change of its own (hw::IRegisterChanges), every thread that watches it is alerted, and an alertable delay
// of such a thread ends at once. A read of the watched device clears the alert: it shows what the alert was
// about. So a poll loop that sleeps alertably between its polls wakes when it has something to see.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Hardware/DeviceModel.h"

namespace ztc::kernel {

struct ThreadAlert;

class DeviceAlerts final : public hw::IRegisterChanges {
 public:
  void Changed() override;
  void Watch(ThreadAlert* thread);
  void Unwatch(ThreadAlert* thread);

 private:
  std::mutex mutex_;  // guards watchers_
  std::vector<ThreadAlert*> watchers_;
};

// Called before each register read of the calling thread (alerts: those of the device read; may be null).
void NoteRegisterRead(const std::shared_ptr<DeviceAlerts>& alerts);

// Sleeps until the monotonic deadline (100 ns ticks) or until the calling thread is alerted; true when
// alerted (the alert is then used up).
bool SleepAlertable(std::int64_t deadline);

// Sleeps the calling thread, not alertable, until the monotonic deadline (100 ns ticks).
void SleepUntil(std::int64_t deadline);

}  // namespace ztc::kernel
