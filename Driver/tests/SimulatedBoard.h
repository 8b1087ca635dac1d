#pragma once
// A simulated evaluation board whose register windows the kernel has mapped, for the driver's board tests;
// and the test side of a chip boot: a watcher that does what the device's interrupt and deferred procedure
// call do for the boot interrupt (mask it, compare the code, set the chip's ready event).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Driver/Board/CodecChip.h"
#include "Driver/Board/RegisterWindow.h"
#include "Platform/Board/BoardConfig.h"
#include "Platform/Board/EvaluationBoard.h"

namespace tressil::testing {

class SimulatedBoard {
 public:
  explicit SimulatedBoard(const board::BoardConfig& config);
  ~SimulatedBoard();
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  board::EvaluationBoard& Board() { return *board_; }
  const RegisterWindow* Window1() const { return &window1_; }
  // The accesses that reached one I2C device, in bus order.
  std::vector<board::I2cAccess> I2cLogOf(std::uint8_t device);
  void ClearI2cLogs();

 private:
  std::shared_ptr<board::EvaluationBoard> board_;
  std::uint64_t physical_[2] = {};
  RegisterWindow window0_;
  RegisterWindow window1_;
};

// Watches both chips for the boot interrupt while it lives. Interrupt enable changes of the driver go through
// Synchronized(), which excludes the watcher as the device's synchronized execution excludes its interrupt.
class BootWatcher {
 public:
  explicit BootWatcher(CodecChip (&chips)[2]);
  ~BootWatcher();

  PKEVENT ReadyEvent(int chip) { return &ready_[chip]; }
  void Synchronized(const std::function<void()>& change);

 private:
  void Run();

  CodecChip (&chips_)[2];
  KEVENT ready_[2];
  std::mutex interruptLock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Firmware folder of the system root: "\SystemRoot\system32\nrw\Virelda\ESW".
std::filesystem::path FirmwareFolder();
void WriteFirmwareFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
// The raw encoder and decoder images ("encType2.kel", "decType2.kel") that the chips boot from.
void WriteRawFirmware();

// Has the next boot load the driver plug-in driverImage (a file of the build's binary folder, service
// "TRESSIL") and start it on one evaluation board per entry of boards.
void BootOnBoards(std::vector<board::BoardConfig> boards, const char* driverImage = "libTressil.so");
// The same on one board of the variant.
void BootOnBoard(board::BoardVariant variant, const char* driverImage = "libTressil.so");

// Replaces the machine description ("machine.txt" under the system root) that the default boot reads; call
// before the first enumeration.
void WriteMachineDescription(const char* text);

}  // namespace tressil::testing
