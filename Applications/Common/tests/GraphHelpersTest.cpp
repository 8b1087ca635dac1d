/*
 * Checks the graph helpers with a small filter of known pins, a holder that counts detachments and
 * a real filter graph. The search by category expects a machine without the board. Tests that use
 * COM open it first and close it last, so every interface has to be released in between.
 */
#include <gtest/gtest.h>

#include <string>

#include "Applications/Common/GraphHelpers.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/CBaseFilter.h"
#include "Platform/DirectShow/CBasePin.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Files/Sync.h"

namespace {

std::string Narrow(const OLECHAR* text) {
  std::string out;
  // Keeps only the low byte of each character, enough for the ASCII names compared here.
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// A filter whose pins are listed input, output, input.
class ThreePinFilter : public CBaseFilter {
 public:
  ThreePinFilter() : CBaseFilter("three pins", nullptr, &m_lock, GUID_NULL) {
    HRESULT hr = S_OK;
    // The order of the array is the order in which the pins are enumerated, and the FindPin test
    // depends on it.
    m_pins[0] = new Pin(this, &m_lock, &hr, u"in 0", PINDIR_INPUT);
    m_pins[1] = new Pin(this, &m_lock, &hr, u"out 0", PINDIR_OUTPUT);
    m_pins[2] = new Pin(this, &m_lock, &hr, u"in 1", PINDIR_INPUT);
  }
  ~ThreePinFilter() override {
    // A pin passes its reference counting on to its filter, so releasing a pin never deletes it
    // and the filter has to.
    for (auto* pin : m_pins) delete pin;
  }
  int GetPinCount() override { return 3; }
  CBasePin* GetPin(int n) override { return n >= 0 && n < 3 ? m_pins[n] : nullptr; }

 private:
  class Pin : public CBasePin {
   public:
    Pin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, LPCWSTR name, PIN_DIRECTION direction)
        : CBasePin("pin", filter, lock, hr, name, direction) {}
    // These three overrides are required by the base class; the tests neither connect the pins nor
    // stream through them.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
  };
  CCritSec m_lock;
  CBasePin* m_pins[3];
};

// A holder that only counts how often its owner was detached.
class TestHolder : public CGraphHolder {
 public:
  HRESULT SetVideoOwner(HWND window) override {
    if (!window) ++detaches;
    return S_OK;
  }
  int detaches = 0;
};

// Rebuilds the item name from the pointer, so it must be given the same interface pointer that was
// registered; another interface of the same graph may have a different address.
bool RotHasEntry(IUnknown* graph) {
  CComPtr<IRunningObjectTable> table;
  if (FAILED(GetRunningObjectTable(0, &table))) return false;
  OLECHAR name[256];
  FormatGraphItemName(graph, GetCurrentProcessId(), name);
  CComPtr<IMoniker> moniker;
  if (FAILED(CreateItemMoniker(u"!", name, &moniker))) return false;
  return table->IsRunning(moniker) == S_OK;
}

// Takes three separate references, which ReleaseReferences gives back. A failing ASSERT leaves
// only this function, not the test that called it.
void MakeGraph(CGraphHolder& holder) {
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IFilterGraph,
                                   reinterpret_cast<void**>(&holder.filterGraph)));
  ASSERT_EQ(S_OK, holder.filterGraph->QueryInterface(IID_IGraphBuilder,
                                                     reinterpret_cast<void**>(&holder.graphBuilder)));
  ASSERT_EQ(S_OK, holder.filterGraph->QueryInterface(IID_IMediaControl,
                                                     reinterpret_cast<void**>(&holder.mediaControl)));
}

}  // namespace

TEST(GraphItemName, PointerAndProcessTakeEightLowerCaseDigits) {
  OLECHAR name[256];
  // 0xAB is padded with zeros to 000000ab; the second pair fills all eight digits.
  FormatGraphItemName(reinterpret_cast<const void*>(0xAB), 0x1F, name);
  EXPECT_EQ("FilterGraph 000000ab pid 0000001f", Narrow(name));
  FormatGraphItemName(reinterpret_cast<const void*>(0xFEDCBA98), 0xFFFFFFFF, name);
  EXPECT_EQ("FilterGraph fedcba98 pid ffffffff", Narrow(name));
}

TEST(FindPin, CountsOnlyPinsOfTheWantedDirection) {
  CoInitialize(nullptr);
  auto* filter = new ThreePinFilter;
  // The filter starts with a count of zero; this makes it one, and the Release at the end destroys
  // it.
  filter->AddRef();
  IPin* pin = nullptr;
  ASSERT_TRUE(FindPin(filter, &pin, PINDIR_INPUT, 1));
  PIN_INFO info{};
  ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
  EXPECT_EQ("in 1", Narrow(info.achName));
  // QueryPinInfo returns a counted filter pointer, which would otherwise keep the filter alive.
  if (info.pFilter) info.pFilter->Release();
  pin->Release();

  // Cleared so that the check after the failed search shows that the pointer was not written.
  pin = nullptr;
  EXPECT_FALSE(FindPin(filter, &pin, PINDIR_OUTPUT, 1));
  EXPECT_EQ(nullptr, pin);
  EXPECT_TRUE(FindPin(filter, &pin, PINDIR_OUTPUT, 0));
  pin->Release();
  pin = nullptr;
  EXPECT_FALSE(FindPin(nullptr, &pin, PINDIR_INPUT, 0));
  filter->Release();
  CoUninitialize();
}

TEST(FindFilterInCategory, NoBoardFindsNothingInAnyCategory) {
  CoInitialize(nullptr);
  const GUID categories[] = {KSCATEGORY_CAPTURE, KSCATEGORY_RENDER, KSCATEGORY_ENCODER, CLSID_FilterGraph};
  for (const GUID& category : categories) {
    // A start value other than null proves that the failing call itself cleared the pointer.
    IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(0x1);
    EXPECT_EQ(E_FAIL, FindFilterInCategory(category, &filter));
    EXPECT_EQ(nullptr, filter);
  }
  CoUninitialize();
}

TEST(GraphControl, HolderWithoutGraphIsInTheWrongState) {
  TestHolder holder;
  holder.lastFrames = 5;
  EXPECT_EQ(VFW_E_WRONG_STATE, RunGraph(holder));
  EXPECT_EQ(VFW_E_WRONG_STATE, PauseGraph(holder));
  EXPECT_EQ(VFW_E_WRONG_STATE, StopAndRewind(holder));
  // The old count survives because RunGraph refuses before it resets anything.
  EXPECT_EQ(5u, holder.lastFrames);
  holder.built = true;
  TearDownGraph(holder);
  EXPECT_FALSE(holder.built);
  EXPECT_EQ(1, holder.detaches);
}

TEST(GraphControl, TearDownRevokesTheRegistrationOnce) {
  CoInitialize(nullptr);
  {
    // The inner scope destroys the holder before CoUninitialize.
    TestHolder holder;
    MakeGraph(holder);
    // This extra reference keeps the pointer valid for the last RotHasEntry, after the tear-down
    // has released the holder's own references.
    IUnknown* unknown = nullptr;
    holder.filterGraph->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    ASSERT_EQ(S_OK, RegisterGraphInRot(unknown, &holder.rotCookie));
    // RegisterGraphInRot fills in only the cookie; without the flag TearDownGraph would leave the
    // entry in the table.
    holder.rotRegistered = true;
    EXPECT_TRUE(RotHasEntry(unknown));
    holder.lastFrames = holder.lastBytes = 7;
    EXPECT_EQ(S_OK, RunGraph(holder));
    EXPECT_EQ(0u, holder.lastFrames);
    EXPECT_EQ(0u, holder.lastBytes);
    holder.built = true;
    TearDownGraph(holder);
    EXPECT_FALSE(RotHasEntry(unknown));
    EXPECT_EQ(nullptr, holder.filterGraph);
    EXPECT_EQ(nullptr, holder.mediaControl);
    EXPECT_FALSE(holder.rotRegistered);
    TearDownGraph(holder);
    // The second tear-down finds nothing to revoke or release but still detaches the window.
    EXPECT_EQ(2, holder.detaches);
    unknown->Release();
  }
  CoUninitialize();
}
