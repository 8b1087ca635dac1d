/*
 * Runs the proxy filter on a test stream driver with two fake PCI devices and checks it through
 * the COM interfaces an application would use. The fixture sets the boot configuration, registers
 * a property handler and a page, and creates the device enumerator; TearDown shuts the devices
 * down again. Each test looks up monikers by category and binds one to a filter. It then queries
 * that filter directly or runs it in a filter graph, where the numbers in the samples show whether
 * any were lost, reordered or altered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/MonikerInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/DirectShow/tests/TestFilters.h"
#include "Platform/Kernel/tests/FakePciDevice.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Streaming/Proxy/KsProxy.h"
#include "Platform/Streaming/tests/TestStreamDriver.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

// {C3D4E5F6-0718-4A2B-9C3D-4E5F60718293}: the interface that the test set's handler offers.
constexpr IID IID_ITestBoardSettings = {
    0xC3D4E5F6, 0x0718, 0x4A2B, {0x9C, 0x3D, 0x4E, 0x5F, 0x60, 0x71, 0x82, 0x93}};
// {D4E5F607-1829-4B3C-AD4E-5F6071829304}
constexpr CLSID CLSID_TestBoardPage = {
    0xD4E5F607, 0x1829, 0x4B3C, {0xAD, 0x4E, 0x5F, 0x60, 0x71, 0x82, 0x93, 0x04}};

// Unknown to the filter at compile time: it can be reached only through the registry entries and
// the class made in RegisterHandlerAndPage.
struct ITestBoardSettings : IUnknown {
  virtual HRESULT GetRecordValue(ULONG* value) = 0;
};

// An interface handler as the proxy extensions write them: aggregated, each method one property request
// through the outer object's IKsPropertySet.
class TestHandler final : public CUnknown, public ITestBoardSettings {
 public:
  explicit TestHandler(IUnknown* outer) : CUnknown("TestHandler", outer) {}
  // Sends AddRef, Release and QueryInterface to the outer object, so a client holding
  // ITestBoardSettings in fact holds the filter.
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    // Reached when the outer object asks the inner unknown. Interfaces the handler lacks are left
    // to the base class.
    if (iid == IID_ITestBoardSettings) return GetInterface(static_cast<ITestBoardSettings*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  // The property set is fetched from the outer object for each call and released at once. Keeping
  // the reference would make the filter and its handler hold each other alive.
  HRESULT GetRecordValue(ULONG* value) override {
    IKsPropertySet* set = nullptr;
    HRESULT hr = GetOwner()->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set));
    if (FAILED(hr)) return hr;
    tTestRecord record{};
    DWORD returned = 0;
    hr = set->Get(KSPROPSETID_TestBoard, KSPROPERTY_TEST_RECORD, nullptr, 0, &record, sizeof(record),
                  &returned);
    set->Release();
    *value = record.value;
    return hr;
  }
};

// COM aggregation requires the outer object to ask for IUnknown, because only the inner unknown
// bypasses delegation. Creation without an outer object is refused as well, since GetRecordValue
// depends on one.
HRESULT CreateTestHandler(IUnknown* outer, REFIID iid, void** object) {
  if (outer == nullptr || iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto* handler = new TestHandler(outer);
  *object = handler->GetInnerUnknown();
  // A new CUnknown starts at a count of zero, so this gives the creator its reference. A plain
  // AddRef would count on the outer object instead.
  handler->NonDelegatingAddRef();
  return S_OK;
}

// Registers two things under the property set's GUID: a MediaInterfaces key whose IID value names
// the handler's interface, and a MediaSets key whose PropertyPages subkey names the page. The page
// needs no value, as the key name carries its class identifier.
void RegisterHandlerAndPage() {
  const std::string set = com::GuidToString(KSPROPSETID_TestBoard);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                           ("System\\CurrentControlSet\\Control\\MediaInterfaces\\" + set).c_str(), 0,
                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Stored as the 16 raw bytes of the IID, not as text.
  RegSetValueEx(key, "IID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&IID_ITestBoardSettings),
                sizeof(IID));
  RegCloseKey(key);
  const std::string page = "System\\CurrentControlSet\\Control\\MediaSets\\" + set + "\\PropertyPages\\" +
                           com::GuidToString(CLSID_TestBoardPage);
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, page.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(key);
  // The property set's GUID doubles as the handler's class identifier, so it must be the same GUID
  // as in the key above.
  com::RegisterBuiltInClass(KSPROPSETID_TestBoard, CreateTestHandler);
}

class KsProxyTest : public ::testing::Test {
 protected:
  // The boot configuration and the registry entries are in place before the device enumerator is
  // created, so lookups in the tests find both boards and the handler.
  void SetUp() override {
    ztc::ks::BootConfiguration configuration;
    configuration.driverImage = ztc::testing::BinaryDir() / "libztc_streaming_test_driver.so";
    configuration.serviceName = "ZTCSTREAM";
    for (auto& device : devices_) device = std::make_shared<ztc::testing::FakePciDevice>();
    // For an array, auto gives a pointer to its first element. The callback therefore reads the
    // fixture's own devices_ and depends on the fixture being alive.
    auto devices = devices_;
    configuration.devices = [devices] {
      return std::vector<std::shared_ptr<hw::IPciDevice>>{devices[0], devices[1]};
    };
    ztc::ks::SetBootConfiguration(configuration);
    RegisterHandlerAndPage();
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devEnum_)),
              S_OK);
  }
  // Also runs after a fatal failure in SetUp, when devEnum_ may still be null. The enumerator is
  // released before the devices are shut down.
  void TearDown() override {
    if (devEnum_ != nullptr) devEnum_->Release();
    ztc::ks::ShutdownDevices();
  }

  // The caller owns one reference to each moniker returned. A category without devices answers
  // S_FALSE, which gives an empty vector rather than a failure.
  std::vector<IMoniker*> Monikers(const GUID& category) {
    std::vector<IMoniker*> monikers;
    IEnumMoniker* enumerator = nullptr;
    if (devEnum_->CreateClassEnumerator(category, &enumerator, 0) != S_OK) return monikers;
    IMoniker* moniker = nullptr;
    while (enumerator->Next(1, &moniker, nullptr) == S_OK) monikers.push_back(moniker);
    enumerator->Release();
    return monikers;
  }
  // The name is allocated by the moniker and owned by the caller, so it is copied before
  // CoTaskMemFree.
  static std::u16string NameOf(IMoniker* moniker) {
    LPOLESTR name = nullptr;
    EXPECT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
    std::u16string text(name);
    CoTaskMemFree(name);
    return text;
  }
  // A failed bind is recorded but does not end the test; the filter is then null unless the call
  // set it. Otherwise the caller must release it.
  static IBaseFilter* Bind(IMoniker* moniker) {
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
              S_OK);
    return filter;
  }

  std::shared_ptr<ztc::testing::FakePciDevice> devices_[2];
  ICreateDevEnum* devEnum_ = nullptr;
};

TEST_F(KsProxyTest, EnumeratorFindsEachBoardByCategoryAndEveryBindMakesANewFilter) {
  IEnumMoniker* none = nullptr;
  // An empty category is reported as S_FALSE with a null enumerator, so a caller testing only for
  // failure would go on with a null pointer.
  EXPECT_EQ(devEnum_->CreateClassEnumerator(MEDIATYPE_Audio, &none, 0), S_FALSE);
  EXPECT_EQ(none, nullptr);

  auto monikers = Monikers(KSDATAFORMAT_TYPE_VIDEO);
  ASSERT_EQ(monikers.size(), 2u);
  const std::u16string first = NameOf(monikers[0]);
  const std::u16string second = NameOf(monikers[1]);
  // Makes sure that indexes 74 and 75 exist before they are read.
  ASSERT_GE(first.size(), 76u);
  ASSERT_GE(second.size(), 76u);
  EXPECT_TRUE(first[74] != second[74] || first[75] != second[75]);  // boards differ in characters 74 and 75
  EXPECT_EQ(first.substr(0, 74), second.substr(0, 74));
  EXPECT_EQ(monikers[0]->IsEqual(monikers[1]), S_FALSE);

  // Both binds use the same moniker, yet they must give separate filter objects.
  IBaseFilter* a = Bind(monikers[0]);
  IBaseFilter* b = Bind(monikers[0]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  IKsPin* ksPin = nullptr;
  IPin* pin = nullptr;
  ASSERT_EQ(a->FindPin(u"Pin 0", &pin), S_OK);
  EXPECT_EQ(pin->QueryInterface(IID_IKsPin, reinterpret_cast<void**>(&ksPin)), S_OK);
  ksPin->Release();
  pin->Release();
  a->Release();
  b->Release();
  for (IMoniker* moniker : monikers) moniker->Release();
}

TEST_F(KsProxyTest, PropertySetAnswersWithHresultsAndHandlersArePartOfTheFilter) {
  auto monikers = Monikers(KSDATAFORMAT_TYPE_VIDEO);
  ASSERT_FALSE(monikers.empty());
  IBaseFilter* filter = Bind(monikers[0]);
  for (IMoniker* moniker : monikers) moniker->Release();
  IKsPropertySet* set = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);

  DWORD returned = 0;
  // With no buffer the call is a size query: 0x800700EA is ERROR_MORE_DATA as an HRESULT, and
  // returned holds the size needed.
  EXPECT_EQ(set->Get(KSPROPSETID_TestBoard, KSPROPERTY_TEST_RECORD, nullptr, 0, nullptr, 0, &returned),
            static_cast<HRESULT>(0x800700EA));
  EXPECT_EQ(returned, sizeof(tTestRecord));
  tTestRecord record{7, {}};
  // Four bytes are too few for the record, which has a second member after the value. This gives
  // ERROR_INSUFFICIENT_BUFFER, not the size-query answer above.
  EXPECT_EQ(set->Get(KSPROPSETID_TestBoard, KSPROPERTY_TEST_RECORD, nullptr, 0, &record, 4, &returned),
            static_cast<HRESULT>(0x8007007A));
  // Stores 7 on the board; the handler reads it back further down.
  EXPECT_EQ(set->Set(KSPROPSETID_TestBoard, KSPROPERTY_TEST_RECORD, nullptr, 0, &record, sizeof(record)),
            S_OK);
  // The driver refuses 500 with ERROR_INVALID_PARAMETER. The stored 7 must survive, which the
  // later GetRecordValue confirms.
  tTestRecord bad{500, {}};
  EXPECT_EQ(set->Set(KSPROPSETID_TestBoard, KSPROPERTY_TEST_RECORD, nullptr, 0, &bad, sizeof(bad)),
            static_cast<HRESULT>(0x80070057));
  // The instance data carries the input and the data buffer receives the result: 5 goes in and 10
  // comes back.
  ULONG instance = 5, doubled = 0;
  EXPECT_EQ(set->Get(KSPROPSETID_TestBoard, KSPROPERTY_TEST_DOUBLED, &instance, sizeof(instance), &doubled,
                     sizeof(doubled), &returned),
            S_OK);
  EXPECT_EQ(doubled, 10u);
  DWORD support = 0;
  ASSERT_EQ(set->QuerySupported(KSPROPSETID_TestBoard, KSPROPERTY_TEST_FAILPAUSE, &support), S_OK);
  // A property that can only be set must not report support for get, hence an exact comparison
  // instead of a bit test.
  EXPECT_EQ(support, KSPROPERTY_SUPPORT_SET);
  set->Release();

  ITestBoardSettings* settings = nullptr;
  // The filter itself answers for an interface it finds through the registered handler.
  ASSERT_EQ(filter->QueryInterface(IID_ITestBoardSettings, reinterpret_cast<void**>(&settings)), S_OK);
  ULONG value = 0;
  EXPECT_EQ(settings->GetRecordValue(&value), S_OK);
  // The 7 travels from the driver through the filter's IKsPropertySet to the aggregated handler.
  EXPECT_EQ(value, 7u);
  IBaseFilter* same = nullptr;
  ASSERT_EQ(settings->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, filter);  // one object: the handler's interface leads back to the filter
  same->Release();
  settings->Release();

  ISpecifyPropertyPages* pages = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
  CAUUID list{};
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  // Just the one page registered for the property set is expected. The array belongs to the
  // caller, who frees it with CoTaskMemFree.
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_EQ(list.pElems[0], CLSID_TestBoardPage);
  CoTaskMemFree(list.pElems);
  pages->Release();
  filter->Release();
}

TEST_F(KsProxyTest, CaptureFramesReachARendererInAGraph) {
  auto monikers = Monikers(KSDATAFORMAT_TYPE_VIDEO);
  ASSERT_FALSE(monikers.empty());
  IBaseFilter* proxy = Bind(monikers[0]);
  for (IMoniker* moniker : monikers) moniker->Release();
  dstest::TestRenderer* renderer = dstest::TestRenderer::Make(GUID_NULL);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  ASSERT_EQ(graph->AddFilter(proxy, u"Board"), S_OK);
  ASSERT_EQ(graph->AddFilter(renderer, u"Renderer"), S_OK);
  IPin* output = nullptr;
  IPin* input = nullptr;
  ASSERT_EQ(proxy->FindPin(u"Pin 0", &output), S_OK);
  ASSERT_EQ(renderer->FindPin(u"In", &input), S_OK);
  // No media type is given, so the pins must agree on one themselves.
  ASSERT_EQ(graph->ConnectDirect(output, input, nullptr), S_OK);
  IMediaControl* control = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  // Run may return S_FALSE while the graph is still changing state, so any success code is
  // accepted.
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  // Waits at most 1000 times 10 ms, about ten seconds, and leaves as soon as six samples have
  // arrived.
  for (int wait = 0; wait < 1000 && renderer->Samples().size() < 6; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(SUCCEEDED(control->Stop()));
  // Copied after Stop, so no further samples arrive during the checks. There may be more than six.
  const auto samples = renderer->Samples();
  ASSERT_GE(samples.size(), 6u);
  // Each sample must carry its own index: sample 3 starts at 3000 and its first byte is 3. A lost
  // or swapped frame would shift both. The cast keeps the comparison right past 255.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i].data.size(), kTestDataUsed);
    EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i * 1000));
    EXPECT_EQ(samples[i].data[0], static_cast<BYTE>(i));
  }
  control->Release();
  output->Release();
  input->Release();
  graph->Release();
  proxy->Release();
  renderer->Release();
}

TEST_F(KsProxyTest, SamplesPassThroughAFilterProcessedAsAWholeAndTheEndOfStreamCompletesTheGraph) {
  auto monikers = Monikers(KSDATAFORMAT_TYPE_STREAM);
  ASSERT_EQ(monikers.size(), 2u);  // the copy filter of each board
  IBaseFilter* proxy = Bind(monikers[0]);
  for (IMoniker* moniker : monikers) moniker->Release();
  // The 7 and 200 return in the checks below as the number of samples and the bytes in each.
  dstest::TestSource* source = dstest::TestSource::Make(dstest::kSubtypeA, 7, 200);
  dstest::TestRenderer* renderer = dstest::TestRenderer::Make(GUID_NULL);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
  ASSERT_EQ(graph->AddFilter(proxy, u"Copy"), S_OK);
  ASSERT_EQ(graph->AddFilter(renderer, u"Renderer"), S_OK);
  IPin* sourceOut = nullptr;
  IPin* copyIn = nullptr;
  IPin* copyOut = nullptr;
  IPin* rendererIn = nullptr;
  ASSERT_EQ(source->FindPin(u"Out", &sourceOut), S_OK);
  // On the copy filter, Pin 1 takes the input and Pin 0 gives the output.
  ASSERT_EQ(proxy->FindPin(u"Pin 1", &copyIn), S_OK);
  ASSERT_EQ(proxy->FindPin(u"Pin 0", &copyOut), S_OK);
  ASSERT_EQ(renderer->FindPin(u"In", &rendererIn), S_OK);
  ASSERT_EQ(graph->ConnectDirect(sourceOut, copyIn, nullptr), S_OK);
  ASSERT_EQ(graph->ConnectDirect(copyOut, rendererIn, nullptr), S_OK);
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  LONG code = 0;
  // Completion within 20 seconds shows that the end of the stream got through: from the source to
  // the proxy's input pin, on to its output thread and then to the renderer.
  EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_TRUE(SUCCEEDED(control->Stop()));
  const auto samples = renderer->Samples();
  // An exact count, since an end that overtook frames still in the driver would leave fewer than
  // seven.
  ASSERT_EQ(samples.size(), 7u);
  for (std::size_t n = 0; n < samples.size(); ++n) {
    ASSERT_EQ(samples[n].data.size(), 200u);
    EXPECT_EQ(samples[n].data[0], static_cast<BYTE>(n));
    // The last byte shows that the whole buffer was copied: for sample 6 it is 6 + 199 = 205.
    EXPECT_EQ(samples[n].data[199], static_cast<BYTE>(n + 199));
    // Start times must survive the trip through the driver. They count 100 ns units, so 400000 is
    // 40 ms and sample 3 starts at 1200000, or 120 ms.
    EXPECT_EQ(samples[n].start, static_cast<REFERENCE_TIME>(n * 400000));
  }
  for (IPin* pin : {sourceOut, copyIn, copyOut, rendererIn}) pin->Release();
  events->Release();
  control->Release();
  graph->Release();
  proxy->Release();
  source->Release();
  renderer->Release();
}

}  // namespace
