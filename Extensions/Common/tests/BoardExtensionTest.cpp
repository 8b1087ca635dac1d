#include "Extensions/Common/tests/BoardExtensionTest.h"

#include <cstring>
#include <filesystem>

#include "Include/BoardProperties.h"
#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/DirectShowTypes.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"

namespace boardtest {

namespace {

const char kMediaInterfaces[] = "System\\CurrentControlSet\\Control\\MediaInterfaces";
const char kMediaSets[] = "System\\CurrentControlSet\\Control\\MediaSets";

// The handler under test must answer exactly one of these, the set of its own extension.
const GUID* const kBoardSets[] = {&KSPROPSETID_CaptureBoard, &KSPROPSETID_CodecBoard,
                                  &KSPROPSETID_RenderBoard};

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Asks for the size first and then for the data. A missing key or value gives nullopt, while an
// existing empty value gives an empty vector. A null name reads the key's default value.
std::optional<Value> ReadValue(HKEY root, const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  Value value;
  DWORD size = 0;
  LSTATUS status = RegQueryValueEx(key, name, nullptr, &value.type, nullptr, &size);
  value.data.resize(size);
  if (status == ERROR_SUCCESS && size > 0)
    status = RegQueryValueEx(key, name, nullptr, &value.type, value.data.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

std::vector<BYTE> StringBytes(const char* text) {
  return std::vector<BYTE>(text, text + std::strlen(text) + 1);  // with the terminating zero
}

// Takes two digits at a time: "4CD3" gives 0x4C and 0xD3. A single digit left at the end is
// dropped.
std::vector<BYTE> HexBytes(const char* hex) {
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2)
    bytes.push_back(static_cast<BYTE>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

// A missing key also counts as 0.
DWORD SubkeyCount(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKey(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
  RegCloseKey(key);
  return count;
}

// Calls method `slot` of the interface (0 is the first after the three of IUnknown) through the interface's
// table of functions, as clients built against the interface do.
HRESULT CallSlot(IUnknown* settings, std::size_t slot, void* buffer) {
  using Slot = HRESULT (*)(IUnknown*, void*);
  // The first word of the interface pointer is the address of its function table. Slot 0 is entry
  // 3, after QueryInterface, AddRef and Release. The call relies on the object being passed like
  // an ordinary first argument.
  Slot* table = *reinterpret_cast<Slot**>(settings);
  return table[3 + slot](settings, buffer);
}

}  // namespace

// Turns "Cabrix.so" into "Cabrix", since GoogleTest does not accept a dot in a parameter name.
std::string PrintExtensionName(const ::testing::TestParamInfo<ExtensionCase>& info) {
  return std::filesystem::path(info.param.plugin).stem().string();
}

// Each step needs the one before: the plug-in must be loaded to register, and its class must be
// registered before the filter can create the handler. A failed assertion ends the setup early and
// leaves later members null, which TearDown allows for.
void BoardExtensionTest::SetUp() {
  plugin_ = std::make_unique<ExtensionPlugin>(GetParam().plugin);
  ASSERT_TRUE(plugin_->Loaded());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(plugin_->Register(), S_OK);
  filter_ = std::make_unique<FakeBoardFilter>(GetParam().propertySet);
  ASSERT_EQ(filter_->LoadHandler(), S_OK);
  // This reference counts on the filter and belongs to the test.
  ASSERT_EQ(filter_->QueryInterface(GetParam().propertySet, reinterpret_cast<void**>(&settings_)), S_OK);
}

void BoardExtensionTest::TearDown() {
  // The interface goes first, because its Release acts on the filter's count.
  if (settings_ != nullptr) settings_->Release();
  // A test may already have let the filter go, so the flag is checked to avoid releasing it twice.
  if (filter_ != nullptr && !filter_->destroyed) filter_->Release();
  CoUninitialize();
}

// A Get and a Set can share one id, so the direction is part of the search. The empty result lets
// a caller pass over a property that the extension does not offer.
std::optional<MethodCase> BoardExtensionTest::Method(DWORD id, bool isSet) const {
  for (const MethodCase& method : GetParam().methods) {
    if (method.id == id && method.isSet == isSet) return method;
  }
  return std::nullopt;
}

// Without a sample, byte i is seed + 7 * i modulo 256: seed 1 gives 1, 8, 15, and byte 37 wraps
// from 260 to 4. The pattern repeats only after 256 bytes, so shifted or truncated data is
// noticed.
std::vector<BYTE> BoardExtensionTest::BufferFor(const MethodCase& method, BYTE seed) const {
  if (!method.sample.empty()) return method.sample;
  std::vector<BYTE> buffer(method.size);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<BYTE>(seed + 7 * i);
  return buffer;
}

// Calls every method twice, once by name and once by its position in the function table, so a
// reordered interface fails even where the calls by name still work.
TEST_P(BoardExtensionTest, EachMethodIsOneRequestOfItsIdDirectionAndSizeInItsSlot) {
  const auto& methods = GetParam().methods;
  for (std::size_t slot = 0; slot < methods.size(); ++slot) {
    const MethodCase& method = methods[slot];
    SCOPED_TRACE(method.name);
    std::vector<BYTE> buffer = BufferFor(method, static_cast<BYTE>(slot + 1));
    // Kept because a Get may overwrite the buffer.
    const std::vector<BYTE> sent = buffer;
    filter_->requests.clear();
    ASSERT_EQ(method.call(Settings(), buffer.data()), S_OK);
    ASSERT_EQ(filter_->requests.size(), 1u);
    const RecordedRequest& request = filter_->requests[0];
    EXPECT_EQ(request.set, GetParam().propertySet);
    EXPECT_EQ(request.id, method.id);
    EXPECT_EQ(request.isSet, method.isSet);
    // Comparing addresses shows that the handler passes on the caller's own buffer and not a copy.
    EXPECT_EQ(request.data, buffer.data());
    EXPECT_EQ(request.dataLength, method.size);
    if (method.isSet) {
      EXPECT_EQ(request.instance, nullptr);
      EXPECT_EQ(request.instanceLength, 0u);
      EXPECT_EQ(request.dataIn, sent);
    } else {
      // A Get hands the caller's buffer over as the instance data as well.
      EXPECT_EQ(request.instance, buffer.data());
      EXPECT_EQ(request.instanceLength, method.size);
    }

    // The same request when the method is called by its slot.
    filter_->requests.clear();
    // Puts the original bytes back, so the second call starts from the same input.
    buffer = sent;
    ASSERT_EQ(CallSlot(Settings(), slot, buffer.data()), S_OK);
    ASSERT_EQ(filter_->requests.size(), 1u);
    EXPECT_EQ(filter_->requests[0].id, method.id);
    EXPECT_EQ(filter_->requests[0].isSet, method.isSet);
    EXPECT_EQ(filter_->requests[0].dataLength, method.size);
  }
}

TEST_P(BoardExtensionTest, RecordsSetComeBackFromTheDriver) {
  for (DWORD id :
       {KSPROPERTY_BOARD_ENCODERPARAMS, KSPROPERTY_BOARD_DECODERPARAMS, KSPROPERTY_BOARD_CODECPARAMS,
        KSPROPERTY_BOARD_VIDEOINMODE, KSPROPERTY_BOARD_RAWFRAMEFORMAT}) {
    const auto set = Method(id, true);
    const auto get = Method(id, false);
    // Only properties with both directions are compared; for the codec extension these are
    // CODECPARAMS and RAWFRAMEFORMAT.
    if (!set || !get) continue;
    SCOPED_TRACE(set->name);
    std::vector<BYTE> record = BufferFor(*set, 0x31);
    ASSERT_EQ(set->call(Settings(), record.data()), S_OK);
    // Starts from zeros, so the record can only come back through the Get.
    std::vector<BYTE> back(get->size, 0);
    ASSERT_EQ(get->call(Settings(), back.data()), S_OK);
    EXPECT_EQ(back, record);
    EXPECT_EQ(filter_->lastBytesReturned, get->size);
  }
}

TEST_P(BoardExtensionTest, DriverStatusComesBackUnchangedAndIsNotRetried) {
  const struct {
    NTSTATUS status;
    HRESULT expected;
  } refusals[] = {
      {STATUS_INVALID_PARAMETER, HRESULT(0x80070057)},  // a record that fails its checks
      {STATUS_UNSUCCESSFUL, HRESULT(0x8007001F)},       // an I2C transfer not acknowledged
      {STATUS_NOT_IMPLEMENTED, HRESULT(0x80070001)},    // another set's request
      {STATUS_BUFFER_TOO_SMALL, HRESULT(0x8007007A)},
  };
  for (const auto& refusal : refusals) {
    // Checks the expected value against the platform's own conversion first, so a wrong table row
    // is not taken for a fault of the handler.
    ASSERT_EQ(ztc::ks::HresultFromStatus(refusal.status), refusal.expected);
    // Remains set while all methods are called, so each of them meets the same refusal.
    filter_->driver.failWith = refusal.status;
    for (const MethodCase& method : GetParam().methods) {
      SCOPED_TRACE(method.name);
      std::vector<BYTE> buffer = BufferFor(method, 0x55);
      filter_->requests.clear();
      EXPECT_EQ(method.call(Settings(), buffer.data()), refusal.expected);
      // A second request here would mean that the handler had tried again.
      EXPECT_EQ(filter_->requests.size(), 1u);
    }
  }
}

TEST_P(BoardExtensionTest, ChipRegisterGetReadsMemoryAtTheAddressesInTheCallersBuffer) {
  const auto get = Method(KSPROPERTY_BOARD_CHIPREGISTERS, false);
  ASSERT_TRUE(get.has_value());
  tChipRegisterBlock block{};
  // Two different addresses show that each chip's window is read from its own field.
  block.chip[0].memoryAddress = 0x00001000;
  block.chip[1].memoryAddress = 0xFFFF0400;
  ASSERT_EQ(get->call(Settings(), &block), S_OK);
  for (int chip = 0; chip < 2; ++chip) {
    const DWORD address = chip == 0 ? 0x00001000 : 0xFFFF0400;
    EXPECT_EQ(block.chip[chip].memoryAddress, address);
    EXPECT_EQ(block.chip[chip].memory[0], address);
    // The window holds 64 words of four bytes and the fake memory returns each word's address, so
    // the last word for chip 0 is 0x1000 + 252 = 0x10FC.
    EXPECT_EQ(block.chip[chip].memory[63], address + 4 * 63);
  }
  EXPECT_EQ(block.chip[1].revision, 0x0741);
}

// The codec interface offers no I2C access, so its tests leave this suite out.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BoardExtensionI2cTest);

TEST_P(BoardExtensionI2cTest, SelectionThenReadOfTheSelectedRegister) {
  const auto set = Method(KSPROPERTY_BOARD_I2C, true);
  const auto get = Method(KSPROPERTY_BOARD_I2C, false);
  ASSERT_TRUE(set && get);
  // The last field chooses the action: 0 writes the data and 1 only selects the register for a
  // later read.
  tI2CAccess write{0x88, 0x12, 0x5A, 0};
  ASSERT_EQ(set->call(Settings(), &write), S_OK);
  tI2CAccess select{0x88, 0x12, 0x00, 1};
  ASSERT_EQ(set->call(Settings(), &select), S_OK);
  EXPECT_EQ((filter_->driver.i2cRegisters[{0x88, 0x12}]), 0x5A);  // a select writes nothing

  // The 0xEE values point at a different register, so getting 0x5A shows that the read follows the
  // selection and ignores the address passed in. They also show that only the data field is
  // changed.
  tI2CAccess read{0xEE, 0xEE, 0x00, 0xEE};
  ASSERT_EQ(get->call(Settings(), &read), S_OK);
  EXPECT_EQ(read.data, 0x5A);
  EXPECT_EQ(read.deviceAddress, 0xEE);
  EXPECT_EQ(read.mode, 0xEE);

  // A write elsewhere leaves the selection as it was.
  tI2CAccess other{0x42, 0x01, 0x77, 0};
  // If this write moved the selection, the next read would return 0x77.
  ASSERT_EQ(set->call(Settings(), &other), S_OK);
  read = {};
  ASSERT_EQ(get->call(Settings(), &read), S_OK);
  EXPECT_EQ(read.data, 0x5A);
}

TEST_P(BoardExtensionTest, HandlerIsMadeOnlyInsideAnOuterObjectThatAnswersPropertyRequests) {
  const GUID& clsid = GetParam().propertySet;
  // Starts out non-null, so the null check below shows that the failed call cleared it.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
      VFW_E_NEED_OWNER);
  EXPECT_EQ(object, nullptr);
  // The missing owner is reported in the same way when the settings interface is requested instead
  // of IUnknown.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, reinterpret_cast<void**>(&object)),
            VFW_E_NEED_OWNER);

  FakeBoardFilter bare(clsid, /*answersPropertySet=*/false);
  EXPECT_EQ(bare.LoadHandler(), E_NOINTERFACE);
  EXPECT_EQ(bare.Handler(), nullptr);
  // The failed creation must leave no reference behind on the outer object.
  EXPECT_EQ(bare.References(), 1u);
  bare.Release();

  // The handler of the fixture's filter holds no reference on it: only the test's and the interface's.
  EXPECT_EQ(filter_->References(), 2u);
}

TEST_P(BoardExtensionTest, InterfaceIsTheFiltersOwnAndAnsweredForItsSetOnly) {
  // This is the handler's own IUnknown, which answers for itself instead of passing queries on to
  // the filter.
  IUnknown* inner = filter_->Handler();
  void* object = nullptr;
  EXPECT_EQ(inner->QueryInterface(GetParam().propertySet, nullptr), E_POINTER);
  for (const GUID* set : kBoardSets) {
    const HRESULT expected = *set == GetParam().propertySet ? S_OK : E_NOINTERFACE;
    EXPECT_EQ(inner->QueryInterface(*set, &object), expected);
    if (SUCCEEDED(expected)) {
      EXPECT_EQ(object, static_cast<void*>(Settings()));
      // Each successful query adds a reference, which has to be given back for the counts below to
      // hold.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
  EXPECT_EQ(inner->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<void*>(inner));
  inner->Release();
  // The handler uses the filter's property set but does not offer it as an interface of its own.
  EXPECT_EQ(inner->QueryInterface(IID_IKsPropertySet, &object), E_NOINTERFACE);

  // The interface's IUnknown is the filter's: its queries reach the filter, its counts are the filter's.
  ASSERT_EQ(Settings()->QueryInterface(IID_IUnknown, &object), S_OK);
  // COM identifies an object by its IUnknown pointer, so equal pointers mean that the interface
  // and the filter are one object to a client.
  EXPECT_EQ(object, static_cast<void*>(static_cast<IKsPropertySet*>(filter_.get())));
  static_cast<IUnknown*>(object)->Release();
  const ULONG before = filter_->References();
  Settings()->AddRef();
  EXPECT_EQ(filter_->References(), before + 1);
  Settings()->Release();

  // The last references going: the filter goes, and with it the handler.
  filter_->Release();
  // The settings interface still holds a reference, which is enough to keep the filter alive.
  EXPECT_FALSE(filter_->destroyed);
  // The member is cleared before the release, so TearDown does not release it a second time.
  std::exchange(settings_, nullptr)->Release();
  EXPECT_TRUE(filter_->destroyed);
  EXPECT_EQ(filter_->Handler(), nullptr);
}

TEST_P(BoardExtensionTest, RegistrationNamesTheHandlerForTheProxyAndComesOffAgain) {
  const ExtensionCase& extension = GetParam();
  const std::string set = com::GuidToString(extension.propertySet);
  const std::string interfaceKey = std::string(kMediaInterfaces) + "\\" + set;
  const std::string classKey = "CLSID\\" + set;
  // Used after the fixture's registration and again after a repeated one. A failed ASSERT inside
  // leaves only the lambda, not the test.
  auto checkKeys = [&] {
    auto name = ReadValue(HKEY_LOCAL_MACHINE, interfaceKey, nullptr);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->type, REG_SZ);
    EXPECT_EQ(name->data, StringBytes(extension.handlerName));
    auto iid = ReadValue(HKEY_LOCAL_MACHINE, interfaceKey, "IID");
    ASSERT_TRUE(iid.has_value());
    EXPECT_EQ(iid->type, REG_BINARY);
    EXPECT_EQ(iid->data, HexBytes(extension.iidBytes));
    // Shows that registering twice adds no second key and that no other extension is registered at
    // this time.
    EXPECT_EQ(SubkeyCount(kMediaInterfaces), 1u);

    auto className = ReadValue(HKEY_CLASSES_ROOT, classKey, nullptr);
    ASSERT_TRUE(className.has_value());
    EXPECT_STREQ(reinterpret_cast<const char*>(className->data.data()), extension.handlerName);
    auto model = ReadValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel");
    ASSERT_TRUE(model.has_value());
    EXPECT_STREQ(reinterpret_cast<const char*>(model->data.data()), "Both");
    auto server = ReadValue(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr);
    ASSERT_TRUE(server.has_value());
    // The stored server path must be the resolved path of the plug-in file itself.
    EXPECT_EQ(std::filesystem::path(reinterpret_cast<const char*>(server->data.data())),
              std::filesystem::canonical(ztc::testing::BinaryDir() / extension.plugin));
  };
  checkKeys();
  ASSERT_EQ(plugin_->Register(), S_OK);
  checkKeys();

  ASSERT_EQ(plugin_->Unregister(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, interfaceKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
  // A new filter is needed here, because the fixture's filter already has its handler and would
  // not look up the class again.
  FakeBoardFilter another(extension.propertySet);
  EXPECT_EQ(another.LoadHandler(), REGDB_E_CLASSNOTREG);
  another.Release();

  // Nothing left to remove: the handler key's absence is reported, and nothing is created on the way.
  EXPECT_EQ(plugin_->Unregister(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Removal opens the MediaSets keys without creating them, so the set's key must still be absent
  // after the second attempt.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kMediaSets) + "\\" + set));
}

}  // namespace boardtest
