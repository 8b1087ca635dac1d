// A driver plug-in for the transfer tests: the real descriptors and board device, with a capture filter and
// pin and a render filter and pin that do what such pins do with the board: claim and configure at stop to
// pause, open the queue at pause to run, turn every frame into a transfer request, close and drain at run
// to pause, stop and release at pause to stop. The environment sets the capture function
// (ZTC_TEST_FUNCTION), the keep-header flag (ZTC_TEST_KEEP_HEADER), a filter without parameter blocks
// (ZTC_TEST_NO_PARAMETERS), the decode output size of a request (ZTC_TEST_OUTPUT_BYTES) and a frame whose
// clone the pin keeps without submitting it (ZTC_TEST_HOLD_CLONE: it is let go once a drain has given up on
// it); the status of the last state change is kept for the tests.

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "Driver/Device/BoardDevice.h"
#include "Driver/Device/BoardDriver.h"
#include "Driver/Device/KsObjectDispatch.h"
#include "Driver/DriverDispatch.h"
#include "Driver/Filters/FilterBase.h"
#include "Driver/Filters/PinBase.h"
#include "Driver/Logic/ModeWord.h"
#include "Driver/Transfer/StreamPointerHolder.h"
#include "Driver/tests/TransferTestDriver.h"

namespace {

using tressil::BoardDevice;

tressil::testing::tTransferTestReport report;
// The held clone is the pin's newest: nothing is submitted while it is held, so that the engine, which
// completes a pin's oldest clone, never takes it. It is the third frame: the first completes once the
// second is queued (an idle capture waits for the next request).
PKSSTREAM_POINTER heldClone = nullptr;
bool cloneHeld = false;  // once per driver load
ULONG submitted = 0;

ULONG EnvironmentValue(const char* name, ULONG fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : static_cast<ULONG>(std::strtoul(text, nullptr, 0));
}

class TestFilter : public tressil::FilterBase, public tressil::ChipParameterOwner {
 public:
  NTSTATUS Initialize(PIRP) {
    parms_.keepHeader = static_cast<BYTE>(EnvironmentValue("ZTC_TEST_KEEP_HEADER", 0));
    // The two-chip captures code chroma on chip 0 and luma on chip 1.
    const bool hd = EnvironmentValue("ZTC_TEST_FUNCTION", 4) == tressil::kFunctionCapture1080;
    parms_.encoder[0] = DefaultEncoderParms(hd ? VIDEOMODE_1080I_CHROMA : VIDEOMODE_NTSC);
    parms_.encoder[1] = DefaultEncoderParms(hd ? VIDEOMODE_1080I_LUMA : VIDEOMODE_NTSC);
    return STATUS_SUCCESS;
  }
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }
  tCaptureBoardParms* CaptureParameters() override {
    return EnvironmentValue("ZTC_TEST_NO_PARAMETERS", 0) != 0 ? nullptr : &parms_;
  }
  tCodecBoardParms* CodecParameters() override { return &codec_; }
  ULONG* HostParameterBlock() override { return host_; }
  tressil::SpinLock* ParameterLock() override { return &lock_; }

 private:
  tCaptureBoardParms parms_{};
  tCodecBoardParms codec_{};
  ULONG host_[kHostBlockWords] = {};
};

class TestRenderFilter : public tressil::FilterBase, public tressil::ChipParameterOwner {
 public:
  NTSTATUS Initialize(PIRP) {
    for (tDecoderParms& decoder : parms_.decoder) decoder.fixed3 = 3;
    return STATUS_SUCCESS;
  }
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }
  tRenderBoardParms* RenderParameters() override { return &parms_; }
  tressil::SpinLock* ParameterLock() override { return &lock_; }

 private:
  tRenderBoardParms parms_{};
};

class TestPin : public tressil::PinBase {
 public:
  NTSTATUS Initialize(PIRP) { return STATUS_SUCCESS; }
  NTSTATUS Close(PIRP) { return STATUS_SUCCESS; }
};

BoardDevice* DeviceOf(PKSPIN pin) {
  return BoardDevice::FromKsDevice(KsPinGetDevice(pin));
}

LONGLONG ThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Charges the scope's processor time to the report's Process time.
class ProcessCharge {
 public:
  ProcessCharge() : start_(ThreadCpuNanoseconds()) {}
  ~ProcessCharge() { report.processNanoseconds += static_cast<ULONGLONG>(ThreadCpuNanoseconds() - start_); }
  ProcessCharge(const ProcessCharge&) = delete;
  ProcessCharge& operator=(const ProcessCharge&) = delete;

 private:
  LONGLONG start_;
};

// Capture pins fetch from the board, render pins send to it.
NTSTATUS TestPinProcess(PKSPIN pin) {
  ProcessCharge charge;
  const bool render = pin->DataFlow == KSPIN_DATAFLOW_IN;
  auto* object = static_cast<TestPin*>(pin->Context);
  BoardDevice* device = DeviceOf(pin);
  for (;;) {
    if (heldClone != nullptr) return STATUS_SUCCESS;
    tressil::StreamPointerHolder leading;
    leading.FromLeadingEdge(pin);
    if (leading.Empty()) return STATUS_SUCCESS;
    tressil::StreamPointerHolder clone;
    clone.Clone(leading.Get());
    if (clone.Empty()) {
      KsStreamPointerUnlock(leading.Get(), FALSE);
      return STATUS_SUCCESS;
    }
    if (!cloneHeld && submitted >= 2 && EnvironmentValue("ZTC_TEST_HOLD_CLONE", 0) != 0) {
      cloneHeld = true;
      heldClone = clone.Get();
      clone.Reset();
      KsStreamPointerAdvanceOffsetsAndUnlock(leading.Get(), 0, 0, TRUE);
      continue;
    }
    auto* request = static_cast<tressil::tTransferRequest*>(clone.Get()->Context);
    request->Data = clone.Get()->StreamHeader->Data;
    request->ModeWord = object->modeWord;
    request->KeepHeader = EnvironmentValue("ZTC_TEST_KEEP_HEADER", 0);
    request->Direction = render ? tressil::kDirectionHostToBoard : tressil::kDirectionBoardToHost;
    request->OutputBytes = EnvironmentValue("ZTC_TEST_OUTPUT_BYTES", 0);
    request->FrameTime = tressil::testing::kTestFrameTime;
    KsStreamPointerAdvanceOffsetsAndUnlock(leading.Get(), 0, 0, TRUE);
    PKSSTREAM_HEADER header = clone.Get()->StreamHeader;
    if (!device->SubmitRequest(pin, clone.Get())) {
      ++report.refused;
      clone.Delete();
    } else {
      clone.Reset();
      ++submitted;
      if (render) {
        report.renderHeaders[report.renderRequests % report.kRenderHeaders] = header;
        ++report.renderRequests;
      }
    }
  }
}

NTSTATUS TestPinSetState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  auto* object = static_cast<TestPin*>(pin->Context);
  BoardDevice* device = DeviceOf(pin);
  const bool render = pin->DataFlow == KSPIN_DATAFLOW_IN;
  PVOID context = KsPinGetParentFilter(pin)->Context;
  tressil::ChipParameterOwner* filter =
      render ? static_cast<tressil::ChipParameterOwner*>(static_cast<TestRenderFilter*>(context))
             : static_cast<TestFilter*>(context);
  NTSTATUS status = STATUS_SUCCESS;
  if (from == KSSTATE_STOP && to == KSSTATE_ACQUIRE) {
    const LONG word = device->ClaimFunction(render ? tressil::kFunctionRenderNtsc
                                                   : EnvironmentValue("ZTC_TEST_FUNCTION", 4));
    if (word < 0)
      status = STATUS_DEVICE_BUSY;
    else
      report.modeWord = object->modeWord = static_cast<ULONG>(word);
  } else if (from == KSSTATE_ACQUIRE && to == KSSTATE_PAUSE) {
    status = device->ConfigureChips(object->modeWord, filter);
  } else if (from == KSSTATE_PAUSE && to == KSSTATE_RUN) {
    device->EnableInterruptsOfChips(object->modeWord);
    device->EnableQueue(object->modeWord);
  } else if (from == KSSTATE_RUN && to == KSSTATE_PAUSE) {
    device->DisableQueue(object->modeWord);
    report.drainStatus = device->DrainClones(pin);
    status = report.drainStatus;
    if (status != STATUS_SUCCESS) {
      // The pin stays running.
      device->EnableQueue(object->modeWord);
      if (heldClone != nullptr) KsStreamPointerDelete(heldClone);
      heldClone = nullptr;
    }
  } else if (to == KSSTATE_STOP || (from == KSSTATE_PAUSE && to == KSSTATE_ACQUIRE)) {
    device->StopChips(object->modeWord);
    if (to == KSSTATE_STOP) device->ReleaseFunction(object->modeWord);
  }
  report.lastStateStatus = status;
  return status;
}

}  // namespace

extern "C" tressil::testing::tTransferTestReport* TransferTestReport() {
  return &report;
}

extern "C" BoardDevice* TransferTestDevice(ULONG) {
  return report.device;
}

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  // The board's device entries; the filters and pins here are the test's own.
  cloneHeld = false;
  heldClone = nullptr;
  submitted = 0;
  report.refused = 0;
  report.renderRequests = 0;
  const tressil::tDriverDispatch board = tressil::DriverDispatchTable();
  tressil::tDriverDispatch dispatch;
  dispatch.device = board.device;
  dispatch.device.PostStart = [](PKSDEVICE device) {
    report.device = BoardDevice::FromKsDevice(device);
    return STATUS_SUCCESS;
  };
  dispatch.captureFilter.Create = &tressil::FilterCreate<TestFilter>;
  dispatch.captureFilter.Close = &tressil::FilterClose<TestFilter>;
  dispatch.capturePin.Create = &tressil::PinCreate<TestPin>;
  dispatch.capturePin.Close = &tressil::PinClose<TestPin>;
  dispatch.capturePin.Process = &TestPinProcess;
  dispatch.capturePin.SetDeviceState = &TestPinSetState;
  dispatch.renderFilter.Create = &tressil::FilterCreate<TestRenderFilter>;
  dispatch.renderFilter.Close = &tressil::FilterClose<TestRenderFilter>;
  dispatch.renderPin.Create = &tressil::PinCreate<TestPin>;
  dispatch.renderPin.Close = &tressil::PinClose<TestPin>;
  dispatch.renderPin.Process = &TestPinProcess;
  dispatch.renderPin.SetDeviceState = &TestPinSetState;
  return tressil::BoardDriver::Enter(driverObject, registryPath, dispatch);
}
