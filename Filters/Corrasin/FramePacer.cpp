#include "Filters/Corrasin/FramePacer.h"

#include <thread>

#include "Platform/Files/Clock.h"

namespace {

LONGLONG Now() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

}  // namespace

FramePacer::FramePacer() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  frequency_ = frequency.QuadPart;
}

void FramePacer::SetFrameRate(int frameRate) {
  interval_ = frameRate > 0 ? frequency_ / frameRate : 0;
}

void FramePacer::Restart() {
  started_ = false;
}

void FramePacer::Wait() {
  LONGLONG now = Now();
  if (started_) {
    // Yielding keeps the wait on the counter while leaving the processor to other threads of this core.
    while (now - last_ < interval_) {
      std::this_thread::yield();
      now = Now();
    }
  }
  last_ = now;
  started_ = true;
}
