// The board search that skips the board in use, against a device enumerator of the test's own.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Applications/Hallovar/DemoGraph.h"
#include "Applications/Hallovar/GraphHelpers.h"
#include "Include/BoardSettings.h"
#include "Platform/Com/ClassFactory.h"
#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComObject.h"

namespace {

// A filter that answers the board interface of its category when it is a board.
class FakeFilter final : public com::Object<com::Implements<IBaseFilter, IID_IBaseFilter>> {
 public:
  FakeFilter(const IID* boardInterface) : Object(1), boardInterface_(boardInterface) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IBaseFilter || (boardInterface_ && riid == *boardInterface_)) {
      *ppv = static_cast<IBaseFilter*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT Stop() override { return E_NOTIMPL; }
  HRESULT Pause() override { return E_NOTIMPL; }
  HRESULT Run(REFERENCE_TIME) override { return E_NOTIMPL; }
  HRESULT GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
  HRESULT SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
  HRESULT GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
  HRESULT EnumPins(IEnumPins**) override { return E_NOTIMPL; }
  HRESULT FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  HRESULT JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

 private:
  const IID* boardInterface_;
};

// The name is what the moniker reports. The flag decides whether the filter bound from it answers
// the board interface of its category.
struct Device {
  std::u16string displayName;
  bool board;
};

class FakeMoniker final : public com::Object<com::Implements<IMoniker, IID_IMoniker>> {
 public:
  FakeMoniker(Device device, const IID* boardInterface, FakeFilter** bound)
      : Object(1), device_(std::move(device)), boardInterface_(boardInterface), bound_(bound) {}
  HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
    auto* filter = new FakeFilter(device_.board ? boardInterface_ : nullptr);
    const HRESULT hr = filter->QueryInterface(riid, object);
    if (bound_) *bound_ = filter;
    filter->Release();
    return hr;
  }
  HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT IsEqual(IMoniker*) override { return S_FALSE; }
  HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    const size_t bytes = (device_.displayName.size() + 1) * sizeof(OLECHAR);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    std::copy(device_.displayName.c_str(), device_.displayName.c_str() + device_.displayName.size() + 1,
              *name);
    return S_OK;
  }

 private:
  Device device_;
  const IID* boardInterface_;
  FakeFilter** bound_;
};

class FakeEnumMoniker final : public com::Object<com::Implements<IEnumMoniker, IID_IEnumMoniker>> {
 public:
  FakeEnumMoniker(std::vector<Device> devices, const IID* boardInterface)
      : Object(1), devices_(std::move(devices)), boardInterface_(boardInterface) {}
  HRESULT Next(ULONG, IMoniker** monikers, ULONG* fetched) override {
    if (next_ >= devices_.size()) return S_FALSE;
    *monikers = new FakeMoniker(devices_[next_++], boardInterface_, nullptr);
    if (fetched) *fetched = 1;
    return S_OK;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumMoniker**) override { return E_NOTIMPL; }

 private:
  std::vector<Device> devices_;
  const IID* boardInterface_;
  size_t next_ = 0;
};

// The enumerator is created through a registered class function that has no parameter for test
// data, so the tests and the enumerator share this one map.
std::map<std::string, std::vector<Device>>& Categories() {
  static std::map<std::string, std::vector<Device>> categories;
  return categories;
}
// The raw bytes of the GUID serve as the key because std::map needs an ordering. The length is
// passed explicitly since the bytes may include zeros.
std::string Key(REFGUID guid) {
  return std::string(reinterpret_cast<const char*>(&guid), sizeof guid);
}

class FakeDevEnum final : public com::Object<com::Implements<ICreateDevEnum, IID_ICreateDevEnum>> {
 public:
  FakeDevEnum() : Object(1) {}
  HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** monikers, DWORD) override {
    *monikers = nullptr;
    auto found = Categories().find(Key(category));
    if (found == Categories().end() || found->second.empty()) return S_FALSE;
    *monikers = new FakeEnumMoniker(found->second, BoardInterfaceOfCategory(category));
    return S_OK;
  }
};

// Follows the same steps as BindToObject: the query takes a reference for the caller and Release
// drops the creator's, which deletes the object if the interface was refused.
HRESULT CreateFakeDevEnum(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* devEnum = new FakeDevEnum;
  const HRESULT hr = devEnum->QueryInterface(riid, ppv);
  devEnum->Release();
  return hr;
}

// Stands in for the dialog. Only the settings are real, since Settings must return a reference
// that outlives the call; the notifications are ignored and no input file is ever chosen.
class NoHost : public DemoGraphHost {
 public:
  DemoSettings& Settings() override { return settings_; }
  void ShowHdmiDiag(bool) override {}
  void SetFileNameBox(const QString&) override {}
  void UpdateControlsFromWorker() override {}
  void SaveSettingsFromWorker() override {}
  bool ChooseInputFile(QString&, QString&) override { return false; }

 private:
  DemoSettings settings_;
};

// A display name whose characters 74 and 75 carry the board's identity.
std::u16string NameOfBoard(char16_t a, char16_t b) {
  // The filler takes indexes 0 to 73, so a lands on 74 and b on 75. The tail keeps the identity
  // from being the end of the name.
  std::u16string name(74, u'x');
  name += a;
  name += b;
  name += u"#{tail}";
  return name;
}

class FindBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map lives as long as the process, so devices of an earlier test would otherwise still be
    // listed.
    Categories().clear();
    ASSERT_NE(com::RegisterBuiltInClass(CLSID_SystemDeviceEnum, &CreateFakeDevEnum), 0u);
  }
  // Finds a board and tells which one by the identity it marked in use ("" when none was found).
  std::string Find(REFGUID category) {
    // The filter is released when this returns, so a later search skips the board because of the
    // identity that the graph keeps, not because a filter is still held.
    CComPtr<IBaseFilter> filter;
    const HRESULT hr = graph_.FindBoard(category, &filter);
    if (FAILED(hr)) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_FALSE(filter);
      return "";
    }
    EXPECT_TRUE(filter);
    // The braces build a string of exactly two characters, 'A' and '1' giving "A1". A board found
    // without an identity thus gives two zero characters, which differs from the empty string for
    // no board.
    return {static_cast<char>(graph_.BoardInUse(0)), static_cast<char>(graph_.BoardInUse(1))};
  }

  // Declared before the graph, which takes a reference to it, so that it is constructed first and
  // destroyed last.
  NoHost host_;
  DemoGraph graph_{host_};
};

// The device that is no board comes first, so the first search also has to go past it to reach A.
TEST_F(FindBoardTest, ASecondSearchSkipsTheBoardInUseUntilItIsCleared) {
  Categories()[Key(KSCATEGORY_CAPTURE)] = {
      {u"short", false}, {NameOfBoard('A', '1'), true}, {NameOfBoard('B', '2'), true}};
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), "A1");
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), "B2");
  // Only the last board found counts as in use: with B marked, A is found again.
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), "A1");
  // With A marked by the search before, another one would give B2. Getting A1 again shows that the
  // mark is gone.
  graph_.ClearBoardInUse();
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), "A1");
}

// The mark is not kept per category: finding A1 for capture also hides it from the render search
// until the mark is cleared.
TEST_F(FindBoardTest, OneBoardIsNotFoundTwiceButAnotherCategoryOfItIs) {
  Categories()[Key(KSCATEGORY_CAPTURE)] = {{NameOfBoard('A', '1'), true}};
  Categories()[Key(KSCATEGORY_RENDER)] = {{NameOfBoard('A', '1'), true}};
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), "A1");
  EXPECT_EQ(Find(KSCATEGORY_RENDER), "");
  graph_.ClearBoardInUse();
  EXPECT_EQ(Find(KSCATEGORY_RENDER), "A1");
}

// The name has 13 characters and so nothing at 74 and 75. The board is found both times, because
// without an identity there is nothing to skip it by.
TEST_F(FindBoardTest, AShortNameNeverMatchesAndMarksNoBoard) {
  Categories()[Key(KSCATEGORY_CAPTURE)] = {{u"@device:short", true}};
  // Built by count, because a literal of two zeros would convert to an empty string and so mean
  // that no board was found.
  std::string none(2, '\0');
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), none);
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), none);
}

// Covers three separate reasons for a miss: a filter that refuses the board interface, a category
// that is not a known one, and a known category without devices.
TEST_F(FindBoardTest, NoBoardInterfaceOrAnUnknownCategoryFindsNothing) {
  const GUID other = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  Categories()[Key(KSCATEGORY_CAPTURE)] = {{NameOfBoard('A', '1'), false}};
  // This device is flagged as a board, so the miss can only come from the category.
  Categories()[Key(other)] = {{NameOfBoard('A', '1'), true}};
  EXPECT_EQ(Find(KSCATEGORY_CAPTURE), "");
  EXPECT_EQ(Find(other), "");
  EXPECT_EQ(Find(KSCATEGORY_RENDER), "");
}

}  // namespace
