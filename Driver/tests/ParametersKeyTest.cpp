// The service's "Parameters" values through the kernel's registry calls.

#include "Driver/Device/ParametersKey.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Registry/RegKey.h"

namespace tressil {
namespace {

// The same key in two spellings: this one is relative to HKEY_LOCAL_MACHINE for the checks, the
// one below is the kernel's path of the service, without the "Parameters" part.
constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters";
const std::u16string kServicePath = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\TRESSIL";

TEST(ParametersKey, MissingKeyLeavesTheDefaultsAndWritesNothing) {
  DriverParameters parameters;
  // A value other than the default shows that a failed read neither changes the parameters nor
  // resets them.
  parameters.Set(kPllSd, 0x1234);
  ParametersKey key(kServicePath);
  EXPECT_FALSE(key.Read(parameters));
  EXPECT_EQ(parameters.Get(kPllSd), 0x1234u);
  EXPECT_FALSE(key.Write(parameters));
  CRegKey check;
  // The failed write must not have created the key.
  EXPECT_NE(check.Open(HKEY_LOCAL_MACHINE, kParametersKey, KEY_READ), ERROR_SUCCESS);
}

TEST(ParametersKey, OnlyDwordValuesReplaceTheDefaults) {
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kParametersKey), ERROR_SUCCESS);
  const char text[] = "0x00090009";
  // A string is not converted, even when its text looks like a number: PLL_SD keeps 0x00080003.
  ASSERT_EQ(RegSetValueEx(key, "PLL_SD", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetDWORDValue("PLL_HD", 0x00070007), ERROR_SUCCESS);
  // Lower case on purpose: registry value names match without regard to case, so this fills
  // kVideoInMode.
  ASSERT_EQ(key.SetDWORDValue("videoinmode", 2), ERROR_SUCCESS);
  // Two bytes of binary data are no DWORD, so VideoOutMode stays 0.
  const BYTE shortValue[2] = {1, 2};
  ASSERT_EQ(RegSetValueEx(key, "VideoOutMode", 0, REG_BINARY, shortValue, sizeof(shortValue)), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDWORDValue("RateControlSize", 77), ERROR_SUCCESS);
  key.Close();

  DriverParameters parameters;
  ASSERT_TRUE(ParametersKey(kServicePath).Read(parameters));
  EXPECT_EQ(parameters.Get(kPllSd), 0x00080003u);
  EXPECT_EQ(parameters.Get(kPllHd), 0x00070007u);
  EXPECT_EQ(parameters.Get(kVideoInMode), 2u);
  EXPECT_EQ(parameters.Get(kVideoOutMode), 0u);
  EXPECT_EQ(parameters.Get(kPllSdPlus), 0x00080003u);
}

TEST(ParametersKey, WriteBackStoresAllSevenAsDwordsAndLeavesOtherValues) {
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kParametersKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDWORDValue("VideoFormat", 5), ERROR_SUCCESS);
  key.Close();
  DriverParameters parameters;
  // Two parameters differ from their defaults; the loop below expects the untouched ones to be
  // stored as well.
  parameters.Set(kVideoOutMode, 2);
  parameters.Set(kKelType, 1);
  ASSERT_TRUE(ParametersKey(kServicePath).Write(parameters));

  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kParametersKey, KEY_READ), ERROR_SUCCESS);
  for (size_t i = 0; i < kDriverParameterCount; ++i) {
    const auto which = static_cast<eDriverParameter>(i);
    // Starts as a value that no parameter here holds, so a query that left it alone would show up
    // in the comparison.
    DWORD value = 0xDEAD;
    ASSERT_EQ(key.QueryDWORDValue(DriverParameters::Name(which), value), ERROR_SUCCESS)
        << DriverParameters::Name(which);
    EXPECT_EQ(value, parameters.Get(which)) << DriverParameters::Name(which);
  }
  DWORD format = 0;
  // A value that was in the key before and is not a driver parameter must survive the write.
  EXPECT_EQ(key.QueryDWORDValue("VideoFormat", format), ERROR_SUCCESS);
  EXPECT_EQ(format, 5u);
}

}  // namespace
}  // namespace tressil
