#include <gtest/gtest.h>

#include "Platform/Streaming/DeviceControl.h"

namespace {

TEST(StatusMapping, DriverStatusesBecomeTheHresultsUserModeReports) {
  struct Case {
    ULONG status;
    ULONG hresult;
  };
  const Case cases[] = {
      {0x00000000, 0x00000000},  // success
      {0xC0000002, 0x80070001},  // wrong property set: ERROR_INVALID_FUNCTION
      {0xC000000D, 0x80070057},  // bad request: ERROR_INVALID_PARAMETER
      {0x80000005, 0x800700EA},  // size query: ERROR_MORE_DATA
      {0xC0000023, 0x8007007A},  // short buffer: ERROR_INSUFFICIENT_BUFFER
      {0xC0000001, 0x8007001F},  // failed I2C access or chip start: ERROR_GEN_FAILURE
      {0xC000009A, 0x800705AA},  // chips busy: ERROR_NO_SYSTEM_RESOURCES
      {0xC00000C2, 0x80070039},  // video path: ERROR_ADAP_HDW_ERR
      {0xC0000272, 0x80070491},  // no matching range: ERROR_NO_MATCH
      {0xC0000184, 0x80070016},  // format change on a busy pin: ERROR_BAD_COMMAND
      {0xC0001234, 0x8007013D},  // no table entry: ERROR_MR_MID_NOT_FOUND
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<ULONG>(ztc::ks::HresultFromStatus(static_cast<NTSTATUS>(c.status))), c.hresult)
        << std::hex << c.status;
  }
}

}  // namespace
