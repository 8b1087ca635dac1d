// Property requests to the driver's filters and a claimed capture pin through the class driver, with any
// set, id, flags, request length (the KSPROPERTY and its instance data) and data length. Every request is
// answered with a status; nothing is read or written outside the buffers given.
//
// Input: object (capture, render, codec filter or capture pin), flags, set, id, request length, data length
// (one byte each, the lengths scaled), then the bytes of the instance data and of the property data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Include/BoardProperties.h"
#include "Include/DataRanges.h"
#include "Platform/Board/BoardConfig.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Board/Machine.h"
#include "Platform/Machine/SystemBoot.h"
#include "Platform/Streaming/DeviceControl.h"

namespace {

constexpr ULONG kObjects = 4;

struct tMachine {
  ztc::ks::KsHandle objects[kObjects] = {};
};

// The run's own system root, removed when the run ends.
std::string& SystemRoot() {
  static std::string root;
  return root;
}

tMachine* BootMachine() {
  char root[] = "/tmp/ztc-property-fuzz-XXXXXX";
  if (mkdtemp(root) == nullptr) std::abort();
  SystemRoot() = root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(SystemRoot(), ignored);
  });
  setenv("ZTC_SYSTEM_ROOT", root, 1);
  ztc::ks::BootConfiguration configuration = ztc::machine::SystemBootConfiguration();
  configuration.devices = [] {
    return std::vector<std::shared_ptr<hw::IPciDevice>>{std::make_shared<board::EvaluationBoard>(
        board::BoardConfig::ForVariant(board::BoardVariant::TwoChipSd), board::DefaultChipFactory())};
  };
  ztc::ks::SetBootConfiguration(configuration);
  if (ztc::ks::EnumerateFilters().size() != 3) std::abort();
  auto* machine = new tMachine;
  for (ULONG filter = 0; filter < 3; ++filter) {
    if (ztc::ks::OpenFilter(0, filter, &machine->objects[filter]) != STATUS_SUCCESS) std::abort();
  }
  // A capture pin that holds its chips (claimed, not booted), so that the requests that look at the pin's
  // chips take that path.
  const KS_DATAFORMAT_VIDEOINFOHEADER2 format =
      FormatOfRange(MakeDataRange(eRangeKind::NtscField, eRangeCoding::Compressed));
  if (ztc::ks::CreatePin(machine->objects[0], 0, &format.DataFormat, &machine->objects[3]) !=
          STATUS_SUCCESS ||
      ztc::ks::SetPinState(machine->objects[3], KSSTATE_ACQUIRE) != STATUS_SUCCESS) {
    std::abort();
  }
  return machine;
}

GUID SetOf(std::uint8_t choice) {
  switch (choice % 4) {
    case 0:
      return KSPROPSETID_CaptureBoard;
    case 1:
      return KSPROPSETID_RenderBoard;
    case 2:
      return KSPROPSETID_CodecBoard;
    default:
      return GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  }
}

ULONG FlagsOf(std::uint8_t choice) {
  constexpr ULONG kFlags[] = {KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_BASICSUPPORT,
                              KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET, 0};
  return kFlags[choice % (sizeof(kFlags) / sizeof(kFlags[0]))];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tMachine* machine = BootMachine();
  constexpr std::size_t kHeader = 6;
  if (size < kHeader) return 0;
  const ztc::ks::KsHandle object = machine->objects[data[0] % kObjects];
  KSPROPERTY property{};
  property.Set = SetOf(data[2]);
  property.Flags = FlagsOf(data[1]);
  property.Id = data[3] < 0xF0 ? data[3] % 12 : 0xFFFFFF00u | data[3];
  // Request lengths around the KSPROPERTY and the 568-byte register request, data lengths around the
  // records (0 to 1020 bytes, in steps that hit every record size's neighbours).
  const std::size_t requestLength = data[4] < 16 ? data[4] : sizeof(KSPROPERTY) + 4 * (data[4] - 16);
  const std::size_t dataLength = 4 * data[5] + (data[1] >> 4) % 4;
  const std::uint8_t* rest = data + kHeader;
  std::size_t left = size - kHeader;

  // Exact-size copies, so that a read or write past either buffer is caught.
  std::vector<std::uint8_t> request(requestLength);
  std::memcpy(request.data(), &property, std::min(requestLength, sizeof(property)));
  if (requestLength > sizeof(property)) {
    const std::size_t instance = std::min(requestLength - sizeof(property), left);
    std::memcpy(request.data() + sizeof(property), rest, instance);
    rest += instance;
    left -= instance;
  }
  std::unique_ptr<std::uint8_t[]> buffer(dataLength == 0 ? nullptr : new std::uint8_t[dataLength]());
  if (dataLength > 0) std::memcpy(buffer.get(), rest, std::min(dataLength, left));
  ULONG returned = 0;
  ztc::ks::PropertyRequest(object, reinterpret_cast<const KSPROPERTY*>(request.data()),
                           static_cast<ULONG>(requestLength), buffer.get(), static_cast<ULONG>(dataLength),
                           &returned);
  // The size a request reports never exceeds what a property answers here.
  if (returned > 4096) __builtin_trap();
  return 0;
}
