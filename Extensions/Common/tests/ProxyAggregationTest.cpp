// The extension's handler inside the real proxy of a board filter: the proxy finds it under MediaInterfaces,
// aggregates it, and its methods reach a kernel-streaming driver through the proxy's property requests.

#include <atomic>
#include <memory>
#include <thread>

#include "Extensions/Common/tests/BoardExtensionTest.h"
#include "Extensions/Common/tests/BoardTestDriver.h"
#include "Include/BoardProperties.h"
#include "Include/BoardRecords.h"
#include "Platform/Kernel/tests/FakePciDevice.h"
#include "Platform/Streaming/Proxy/KsProxy.h"
#include "Platform/Testing/TestEnvironment.h"

namespace boardtest {
namespace {

const GUID* const kBoardSets[] = {&KSPROPSETID_CaptureBoard, &KSPROPSETID_CodecBoard,
                                  &KSPROPSETID_RenderBoard};

// Boots the test driver on one simulated device and takes the devices down again at the end.
class BootedTestDriver {
 public:
  BootedTestDriver() {
    ztc::ks::BootConfiguration configuration;
    configuration.driverImage = ztc::testing::BinaryDir() / "libztc_board_extension_test_driver.so";
    configuration.serviceName = "ZTCBOARDEXT";
    auto device = std::make_shared<ztc::testing::FakePciDevice>();
    configuration.devices = [device] { return std::vector<std::shared_ptr<hw::IPciDevice>>{device}; };
    ztc::ks::SetBootConfiguration(configuration);
  }
  ~BootedTestDriver() { ztc::ks::ShutdownDevices(); }
  BootedTestDriver(const BootedTestDriver&) = delete;
  BootedTestDriver& operator=(const BootedTestDriver&) = delete;

  // A new proxy on the filter whose automation table lists set, one reference for the caller.
  IBaseFilter* ProxyFor(const GUID& set) {
    for (const ztc::ks::FilterInfo& info : ztc::ks::EnumerateFilters()) {
      if (info.propertySets.size() != 1 || info.propertySets[0] != set) continue;
      HRESULT hr = S_OK;
      ksproxy::CKsProxyFilter* proxy = ksproxy::CKsProxyFilter::Create(info, &hr);
      if (proxy == nullptr) return nullptr;
      IBaseFilter* filter = nullptr;
      proxy->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
      return filter;
    }
    return nullptr;
  }
};

}  // namespace

TEST_P(BoardExtensionTest, ProxyOfTheBoardFilterAnswersTheInterfaceAndCarriesItsRequests) {
  BootedTestDriver driver;
  IBaseFilter* filter = driver.ProxyFor(GetParam().propertySet);
  ASSERT_NE(filter, nullptr);

  IUnknown* settings = nullptr;
  for (const GUID* set : kBoardSets) {
    void* other = nullptr;
    if (*set == GetParam().propertySet) continue;
    EXPECT_EQ(filter->QueryInterface(*set, &other), E_NOINTERFACE);
  }
  ASSERT_EQ(filter->QueryInterface(GetParam().propertySet, reinterpret_cast<void**>(&settings)), S_OK);
  IBaseFilter* same = nullptr;
  ASSERT_EQ(settings->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, filter);
  same->Release();

  for (const MethodCase& method : GetParam().methods) {
    SCOPED_TRACE(method.name);
    std::vector<BYTE> buffer = BufferFor(method, 0x21);
    EXPECT_EQ(method.call(settings, buffer.data()), S_OK);
  }
  for (DWORD id :
       {KSPROPERTY_BOARD_ENCODERPARAMS, KSPROPERTY_BOARD_DECODERPARAMS, KSPROPERTY_BOARD_CODECPARAMS}) {
    const auto set = Method(id, true);
    const auto get = Method(id, false);
    if (!set || !get) continue;
    std::vector<BYTE> record = BufferFor(*set, 0x43);
    ASSERT_EQ(set->call(settings, record.data()), S_OK);
    std::vector<BYTE> back(get->size, 0);
    ASSERT_EQ(get->call(settings, back.data()), S_OK);
    EXPECT_EQ(back, record);
  }
  // The window addresses travel in the request's instance data.
  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = 0x00020000;
  block.chip[1].memoryAddress = 0xFFFF1400;
  ASSERT_EQ(Method(KSPROPERTY_BOARD_CHIPREGISTERS, false)->call(settings, &block), S_OK);
  EXPECT_EQ(block.chip[0].memory[1], 0x00020004u);
  EXPECT_EQ(block.chip[1].memory[63], 0xFFFF1400u + 4 * 63);

  settings->Release();
  filter->Release();
}

// The handler keeps no state of its own: threads calling at once each get the answer to their own request.
TEST_P(BoardExtensionTest, ThreadsCallingAtOnceEachGetTheirOwnAnswer) {
  BootedTestDriver driver;
  IBaseFilter* filter = driver.ProxyFor(GetParam().propertySet);
  ASSERT_NE(filter, nullptr);
  IUnknown* settings = nullptr;
  ASSERT_EQ(filter->QueryInterface(GetParam().propertySet, reinterpret_cast<void**>(&settings)), S_OK);
  const auto get = Method(KSPROPERTY_BOARD_CHIPREGISTERS, false);
  ASSERT_TRUE(get.has_value());

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (DWORD t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (DWORD call = 0; call < 50; ++call) {
        tChipRegisterBlock block{};
        const DWORD address = 0x00100000 * (t + 1) + 0x100 * call;
        block.chip[0].memoryAddress = address;
        block.chip[1].memoryAddress = address + 0x40;
        if (get->call(settings, &block) != S_OK || block.chip[0].memory[5] != address + 20 ||
            block.chip[1].memory[0] != address + 0x40) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  settings->Release();
  filter->Release();
}

}  // namespace boardtest
