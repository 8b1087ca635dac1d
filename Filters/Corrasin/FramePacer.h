#pragma once
// Paces deliveries on the performance counter: each Wait returns no earlier than one interval after the
// previous one. A busy wait, not a sleep, so that the rate holds to the counter's resolution; a slow
// consumer lowers the rate, a fast one cannot raise it.

#include "Platform/Base/WinTypes.h"

class FramePacer {
 public:
  FramePacer();

  // Interval := counter frequency / frame rate (integer division); a rate of 0 or less paces nothing.
  void SetFrameRate(int frameRate);
  LONGLONG Interval() const { return interval_; }
  LONGLONG Frequency() const { return frequency_; }

  // Forgets the last delivery, so that the next Wait returns at once.
  void Restart();
  // Waits until the interval has passed since the last delivery and makes now the last delivery.
  void Wait();

 private:
  LONGLONG frequency_ = 0;
  LONGLONG interval_ = 0;
  LONGLONG last_ = 0;
  bool started_ = false;
};
