// Live capture on the simulated board through the driver's capture filter: boots the machine of the system
// root, chooses the picture kind through the capture parameters, connects the capture pin with the format
// it offers, runs it and collects samples until Ctrl-C or a limit, reporting samples per second and bytes.
//
//   ztc_live_capture [--format ntsc|pal|1080i|720p] [--seconds S] [--frames N]

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Include/DataRanges.h"
#include "Include/PictureKinds.h"
#include "Platform/Kernel/ErrorLog.h"
#include "Platform/Machine/SystemBoot.h"
#include "Platform/Streaming/DeviceControl.h"

namespace {

// Set from the signal handler and polled by the loop in Capture, which is the one link between the
// two.
std::atomic<bool> stopRequested{false};

// Does no more than store the flag, since little else is allowed inside a signal handler. The
// teardown runs in Capture once its loop sees the flag.
void OnSignal(int) {
  stopRequested = true;
}

// A limit of 0 means none. When both limits are given, the one reached first ends the run.
struct tOptions {
  const tPictureKind* kind = &kPictureKinds[0];
  double seconds = 0;  // 0: until stopped
  unsigned long frames = 0;
};

// An option given last without its value fails the hasValue test and ends in the final else, so a
// lone "--frames" returns false just as an unknown word does.
bool ParseOptions(int argc, char** argv, tOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--format" && hasValue) {
      const std::string name = argv[++i];
      // Cleared first so that a name matching no entry can be told from the default kind. Entries
      // without an optionName cannot be chosen here.
      options.kind = nullptr;
      for (const tPictureKind& kind : kPictureKinds)
        if (kind.optionName != nullptr && name == kind.optionName) options.kind = &kind;
      if (options.kind == nullptr) return false;
    } else if (arg == "--seconds" && hasValue) {
      options.seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--frames" && hasValue) {
      options.frames = std::strtoul(argv[++i], nullptr, 10);
    } else {
      return false;
    }
  }
  return true;
}

// The failed step, then what the driver wrote to the event log meanwhile (which firmware file a chip did
// not start with, for one).
int Fail(const char* what, NTSTATUS status) {
  std::fprintf(stderr, "ztc_live_capture: %s failed (status 0x%08X)\n", what, static_cast<unsigned>(status));
  for (const ztc::kernel::ErrorLogRecord& record : ztc::kernel::ErrorLogRecords()) {
    std::string text;
    // Joins the strings of a record with ": ", so "a" and "b" come out as "a: b".
    for (const std::string& part : record.strings) text += (text.empty() ? "" : ": ") + part;
    std::fprintf(stderr, "ztc_live_capture: the driver reports: %s\n", text.c_str());
  }
  // The value serves as the exit code, which lets callers write return Fail(...).
  return 1;
}

// Reading and writing the parameters use the same set and id; the flags alone tell a get from a
// set.
KSPROPERTY EncoderProperty(ULONG flags) {
  KSPROPERTY property{};
  property.Set = KSPROPSETID_CaptureBoard;
  property.Id = KSPROPERTY_BOARD_ENCODERPARAMS;
  property.Flags = flags;
  return property;
}

// The order matters: the picture kind has to be set before the pin is asked for its format, and
// the pin is created from the format that comes back. The result is the exit code of the process.
int Capture(const tOptions& options) {
  ztc::machine::UseSystemBoot();
  const auto filters = ztc::ks::EnumerateFilters();
  // Tested ahead of the empty list, so that a failed boot is reported with its status and not as a
  // machine without a board.
  if (ztc::ks::BootStatus() != STATUS_SUCCESS)
    return Fail("the boot of the board driver", ztc::ks::BootStatus());
  if (filters.empty()) {
    std::fprintf(stderr, "ztc_live_capture: the machine has no board\n");
    return 1;
  }
  ztc::ks::KsHandle filter = 0;
  NTSTATUS status = ztc::ks::OpenFilter(0, 0, &filter);
  if (status != STATUS_SUCCESS) return Fail("opening the capture filter", status);

  // The capture parameters choose the picture kind the pin offers.
  tCaptureBoardParms parms{};
  KSPROPERTY get = EncoderProperty(KSPROPERTY_TYPE_GET);
  // The whole structure is read first because the set request below sends all of it back; apart
  // from the two video modes, the fields return as they were read.
  status = ztc::ks::PropertyRequest(filter, &get, sizeof(get), &parms, sizeof(parms), nullptr);
  if (status != STATUS_SUCCESS) return Fail("reading the capture parameters", status);
  parms.encoder[0].videoMode = options.kind->chip0Mode;
  parms.encoder[1].videoMode = options.kind->chip1Mode;
  KSPROPERTY set = EncoderProperty(KSPROPERTY_TYPE_SET);
  status = ztc::ks::PropertyRequest(filter, &set, sizeof(set), &parms, sizeof(parms), nullptr);
  if (status != STATUS_SUCCESS) return Fail("setting the capture parameters", status);

  // Built from the same kind as the modes just set, so that the range asked for agrees with what
  // the board was told to capture.
  const KS_DATARANGE_VIDEO2 range = MakeDataRange(options.kind->rangeKind, eRangeCoding::Compressed);
  KS_DATAFORMAT_VIDEOINFOHEADER2 format{};
  ULONG size = 0;
  status = ztc::ks::DataIntersection(filter, 0, &range.DataRange, &format, sizeof(format), &size);
  if (status != STATUS_SUCCESS) return Fail("the capture pin's format", status);
  // The pin gets a pointer to the leading DataFormat member only; FormatSize tells how far the
  // video header behind it extends.
  format.DataFormat.FormatSize = sizeof(format);
  ztc::ks::KsHandle pin = 0;
  status = ztc::ks::CreatePin(filter, 0, &format.DataFormat, &pin);
  if (status != STATUS_SUCCESS) return Fail("connecting the capture pin", status);
  status = ztc::ks::SetPinState(pin, KSSTATE_RUN);
  if (status != STATUS_SUCCESS) return Fail("running the capture pin", status);

  // The size printed comes from the format the driver returned, not from the option.
  const BITMAPINFOHEADER& bmi = format.VideoInfoHeader2.bmiHeader;
  std::printf("Capturing %s (%ldx%ld) on board 0 through the capture filter; Ctrl-C stops.\n",
              options.kind->optionName, static_cast<long>(bmi.biWidth), static_cast<long>(bmi.biHeight));
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  // A steady clock keeps the limits and rates right when the system time is changed.
  const Clock::time_point start = Clock::now();
  Clock::time_point reported = start;
  // Two sets of counters: totals for the whole run, and those since the last report, which are
  // reset after each printed line.
  unsigned long samples = 0, empty = 0, sinceReport = 0;
  unsigned long long bytes = 0, bytesSinceReport = 0;
  std::vector<UCHAR> buffer(0x1FFFF0);
  for (;;) {
    if (stopRequested) break;
    // Tested before the next sample is awaited, so "--frames 3" passes with 0, 1 and 2 samples and
    // stops at exactly 3.
    if (options.frames != 0 && samples >= options.frames) break;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (options.seconds > 0 && elapsed >= options.seconds) break;
    ztc::ks::FrameInfo info;
    status = ztc::ks::CollectFrame(pin, buffer.data(), static_cast<ULONG>(buffer.size()), &info, 500);
    // A timeout only leads back to the checks above. This lets Ctrl-C or the time limit end a run
    // in which no samples arrive.
    if (status == STATUS_TIMEOUT) continue;
    if (status != STATUS_SUCCESS) return Fail("collecting a sample", status);
    ++samples;
    ++sinceReport;
    // Empty samples still count towards the total and the frame limit.
    if (info.dataUsed == 0) ++empty;
    bytes += info.dataUsed;
    bytesSinceReport += info.dataUsed;
    // The rates are divided by the time really passed, which may exceed one second: 45 samples in
    // a window of 1.5 s print as 30.00 samples/s.
    const double window = std::chrono::duration<double>(Clock::now() - reported).count();
    if (window >= 1.0) {
      const double now = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("%8.1f s  %6.2f samples/s  %9.0f bytes/s  %10lu samples  %12llu bytes\n", now,
                  sinceReport / window, bytesSinceReport / window, samples, bytes);
      std::fflush(stdout);
      reported = Clock::now();
      sinceReport = 0;
      bytesSinceReport = 0;
    }
  }
  // Taken before the teardown, so that stopping and closing do not lower the average rates.
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  // Undone in reverse order: the pin is stopped and closed before the filter it belongs to, and
  // the devices go last.
  ztc::ks::SetPinState(pin, KSSTATE_STOP);
  ztc::ks::CloseHandle(pin);
  ztc::ks::CloseHandle(filter);
  ztc::ks::ShutdownDevices();
  std::printf("%lu samples (%lu empty), %llu bytes in %.1f s: %.2f samples/s, %.0f bytes/s\n", samples, empty,
              bytes, total, total > 0 ? samples / total : 0.0, total > 0 ? bytes / total : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: ztc_live_capture [--format ntsc|pal|1080i|720p] [--seconds S] [--frames N]\n");
    return 2;
  }
  // Installed before the boot, so a Ctrl-C during setup is remembered and ends the loop at its
  // first check, with the normal teardown.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  return Capture(options);
}
