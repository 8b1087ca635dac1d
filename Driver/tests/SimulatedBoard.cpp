/*
 * Gives the tests a simulated board to work on, either directly or under a booted driver. For
 * direct use, a board's register windows are registered with the simulated kernel and mapped as a
 * driver would map them, while a watcher thread polls the chips and signals an event when one
 * reports its boot code. For tests of the whole driver, helpers write firmware files and the
 * machine description and set the boot configuration with its boards.
 */
#include "Driver/tests/SimulatedBoard.h"

#include <chrono>
#include <fstream>

#include "Driver/Logic/ModeWord.h"
#include "Driver/tests/FirmwareImages.h"
#include "Platform/Board/Machine.h"
#include "Platform/Board/MachineDescription.h"
#include "Platform/Files/SystemRoot.h"
#include "Platform/Kernel/IoWindows.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace tressil::testing {
namespace {

// Shared by the boards of a process so that their windows do not overlap. Each window takes a step
// of 0x100000: the first board gets 0xE0000000 and 0xE0100000, the next starts at 0xE0200000.
std::atomic<std::uint64_t> nextPhysical{0xE0000000};

}  // namespace

SimulatedBoard::SimulatedBoard(const board::BoardConfig& config)
    : board_(std::make_shared<board::EvaluationBoard>(config, board::DefaultChipFactory())) {
  RegisterWindow* windows[2] = {&window0_, &window1_};
  for (std::size_t w = 0; w < 2; ++w) {
    const std::uint32_t size = board_->WindowSize(w);
    physical_[w] = nextPhysical.fetch_add(0x100000);
    // The window has to be registered before MmMapIoSpace can find the board behind its address.
    ztc::kernel::AddDeviceWindow(physical_[w], size, board_, w);
    PHYSICAL_ADDRESS address{};
    address.QuadPart = static_cast<LONGLONG>(physical_[w]);
    windows[w]->base = static_cast<PUCHAR>(MmMapIoSpace(address, size, MmNonCached));
    windows[w]->length = size;
    windows[w]->mapped = windows[w]->base != nullptr;
  }
}

SimulatedBoard::~SimulatedBoard() {
  for (RegisterWindow* window : {&window0_, &window1_}) {
    if (window->mapped) MmUnmapIoSpace(window->base, window->length);
  }
  // Comes after the unmapping, so that no mapping outlives the window it refers to.
  ztc::kernel::RemoveDeviceWindows(board_.get());
}

std::vector<board::I2cAccess> SimulatedBoard::I2cLogOf(std::uint8_t device) {
  board::I2cDevice* fitted = board_->I2cDeviceAt(device);
  // An address with no device fitted gives an empty log.
  return fitted == nullptr ? std::vector<board::I2cAccess>{} : fitted->Log();
}

void SimulatedBoard::ClearI2cLogs() {
  for (std::uint8_t address : {0x88, 0x40, 0x54, 0xD4, 0x98, 0x72}) {
    if (board::I2cDevice* device = board_->I2cDeviceAt(address)) device->ClearLog();
  }
}

BootWatcher::BootWatcher(CodecChip (&chips)[2]) : chips_(chips) {
  // The events must be ready before the thread starts, since Run sets them. As synchronization
  // events they stay set until one wait takes them, so a boot that comes before the wait is not
  // lost.
  for (KEVENT& event : ready_) KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  thread_ = std::thread([this] { Run(); });
}

BootWatcher::~BootWatcher() {
  stop_ = true;
  thread_.join();
}

void BootWatcher::Synchronized(const std::function<void()>& change) {
  // The same lock that Run holds while it looks at a chip, so a change is never seen half done.
  std::lock_guard lock(interruptLock_);
  change();
}

void BootWatcher::Run() {
  while (!stop_) {
    for (int c = 0; c < 2; ++c) {
      ULONG code = 0;
      bool booted = false;
      {
        std::lock_guard lock(interruptLock_);
        if (!chips_[c].Present() || (chips_[c].PendingInterrupts() & CodecChip::kBootInterrupt) == 0)
          continue;
        // Turned off so that the next pass does not report the same boot again; another boot is
        // noticed once the interrupt is enabled again.
        chips_[c].DisableInterrupts(CodecChip::kBootInterrupt);
        code = chips_[c].SoftwareInterruptCode() & 0xFFFF;
        const ULONG function = FunctionOfChip(chips_[c].ModeWord(), static_cast<ULONG>(c));
        // With mode word 0x100F, chip 1 runs function 1 and must report 0xFF82. Another code
        // leaves the event unset, unless it is kBootCodeAny.
        booted = code == ExpectedBootCode(function) || code == kBootCodeAny;
      }
      if (booted) KeSetEvent(&ready_[c], 0, FALSE);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::filesystem::path FirmwareFolder() {
  return ztc::WindowsFolder() / "system32" / "nrw" / "Virelda" / "ESW";
}

void WriteFirmwareFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // An output stream creates the file but not its folders.
  std::filesystem::create_directories(FirmwareFolder());
  std::ofstream file(FirmwareFolder() / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteRawFirmware() {
  WriteFirmwareFile("encType2.kel", RawEncoderImage());
  WriteFirmwareFile("decType2.kel", RawDecoderImage());
}

void BootOnBoards(std::vector<board::BoardConfig> boards, const char* driverImage) {
  ztc::ks::BootConfiguration configuration;
  configuration.driverImage = ztc::testing::BinaryDir() / driverImage;
  configuration.serviceName = "TRESSIL";
  // The function object owns the list because it can be called after this function has returned.
  // Each call builds new boards, so no chip state carries over from an earlier call.
  configuration.devices = [boards = std::move(boards)] {
    std::vector<std::shared_ptr<hw::IPciDevice>> devices;
    for (const auto& config : boards)
      devices.push_back(std::make_shared<board::EvaluationBoard>(config, board::DefaultChipFactory()));
    return devices;
  };
  ztc::ks::SetBootConfiguration(std::move(configuration));
}

void BootOnBoard(board::BoardVariant variant, const char* driverImage) {
  BootOnBoards({board::BoardConfig::ForVariant(variant)}, driverImage);
}

void WriteMachineDescription(const char* text) {
  // The temporary stream closes at the end of the statement, so the text is written out when the
  // function returns.
  std::ofstream(ztc::testing::SystemRoot() / board::kMachineDescriptionFile) << text;
}

}  // namespace tressil::testing
