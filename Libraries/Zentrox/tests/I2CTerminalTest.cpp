/*
 * Checks the I2C terminal dialog against a fake board filter. The tests type texts into the
 * device, register and data fields, click Read or Write, and compare both the calls the filter
 * recorded and the lines in the dialog's log. They also cover failing accesses, filters that offer
 * no usable interface, and the release of the interface when the dialog goes. The parsing of the
 * typed numbers is tested separately.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>

#include "Libraries/Zentrox/I2CTerminal.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/tests/FakeBoardFilter.h"
#include "Libraries/Zentrox/tests/ModalAnswer.h"
#include "Libraries/Zentrox/tests/Screenshot.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using zentrox::testing::Click;
using zentrox::testing::FakeBoardFilter;
using zentrox::testing::TypeText;

namespace {

class I2CTerminal : public ::testing::Test {
 protected:
  void Open(eFilterType type, FakeBoardFilter* filter) {
    ztc::ui::testing::UiApplication();
    dialog_ = std::make_unique<CI2CTerminal>(type, filter);
    dialog_->Create();
  }
  // Leaving out data empties that field, so text from an earlier call does not linger.
  void Enter(const QString& device, const QString& reg, const QString& data = QString()) {
    TypeText(dialog_.get(), IDC_I2CDEVICE, device);
    TypeText(dialog_.get(), IDC_I2CREGISTER, reg);
    TypeText(dialog_.get(), IDC_I2CDATA, data);
  }
  QStringList Log() {
    QStringList lines;
    auto* list = dialog_->GetDlgItemAs<QListWidget>(IDC_I2CLOG);
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  // The filters live on the heap, so returned references stay valid while the vector grows.
  FakeBoardFilter& MakeFilter(const IID& kind) {
    return *filters_.emplace_back(std::make_unique<FakeBoardFilter>(kind));
  }
  std::vector<std::unique_ptr<FakeBoardFilter>> filters_;  // outlive the dialog
  std::unique_ptr<CI2CTerminal> dialog_;
};

// Hex takes two digits, so 0xABC gives 0xAB. Decimal wraps to a byte, 300 - 256 = 44 = 0x2C, but a
// fourth digit gives 0: 1360 would wrap to 0x50.
TEST(ParseByte, HexWithEitherXDecimalUpToThreeDigits) {
  struct Case {
    const char* text;
    BYTE value;
  } cases[] = {
      {"0x88", 0x88}, {"136", 0x88}, {"0x8", 8},  {"1360", 0},  {"0xABC", 0xAB}, {"300", 0x2C},
      {"0Xab", 0xAB}, {"0x", 0},     {"0xG1", 1}, {"-1", 0xFF}, {"", 0},         {" 12", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(CI2CTerminal::ParseByte(c.text), c.value) << c.text;
}

TEST_F(I2CTerminal, ReadSelectsThenReadsAndLogsTheTextsAsTyped) {
  FakeBoardFilter& filter = MakeFilter(IID_ICaptureBoardSettings);
  Open(FILTERTYPE_CAPTURE, &filter);
  EXPECT_EQ(dialog_->windowTitle(), "I2C Terminal");
  Enter("136", "0x00");
  Click(dialog_.get(), IDC_I2CREAD);
  // A read takes two calls: SetI2C with a nonzero mode passes device and register, then GetI2C
  // fetches the byte. The assertion also guards the indexing below.
  ASSERT_EQ(filter.Methods(), (std::vector<std::string>{"SetI2C", "GetI2C"}));
  EXPECT_EQ(filter.calls[0].access.deviceAddress, 0x88);
  EXPECT_EQ(filter.calls[0].access.registerIndex, 0);
  EXPECT_NE(filter.calls[0].access.mode, 0);
  // 0x5C is the fake's default i2cData; the device appears as the typed 136, although 0x88 was
  // sent.
  EXPECT_EQ(Log(), QStringList{"READ(136): Addr 0x00 Data 0x5C"});

  // A write after a read sends mode 0.
  Enter("0x88", "0x1F", "300");
  Click(dialog_.get(), IDC_I2CWRITE);
  ASSERT_EQ(filter.calls.size(), 3u);
  EXPECT_EQ(filter.calls[2].method, "SetI2C");
  EXPECT_EQ(filter.calls[2].access.mode, 0);
  EXPECT_EQ(filter.calls[2].access.registerIndex, 0x1F);
  // The byte sent is wrapped, while the log keeps the typed 300.
  EXPECT_EQ(filter.calls[2].access.data, 0x2C);
  EXPECT_EQ(Log().last(), "WRITE (0x88): Addr 0x1F Data 300");
  zentrox::testing::SaveScreenshot(*dialog_, "Zentrox-i2c-terminal-4004.png");
}

TEST_F(I2CTerminal, RenderFailuresAreLogged) {
  FakeBoardFilter& filter = MakeFilter(IID_IRenderBoardSettings);
  filter.i2cResult = E_FAIL;
  Open(FILTERTYPE_RENDER, &filter);
  Enter("0x40", "2", "0x1");
  Click(dialog_.get(), IDC_I2CREAD);
  Click(dialog_.get(), IDC_I2CWRITE);
  // GetI2C is still called after its SetI2C has failed, and the read logs a single failure line.
  EXPECT_EQ(filter.Methods(), (std::vector<std::string>{"SetI2C", "GetI2C", "SetI2C"}));
  EXPECT_EQ(Log(), (QStringList{"READ(0x40): Addr 2 FAILED!", "WRITE (0x40): Addr 2 Data 0x1 FAILED!"}));
}

TEST_F(I2CTerminal, WithoutAnInterfaceEveryAccessFailsAndCallsNothing) {
  struct Case {
    eFilterType type;
    IID kind;
  } cases[] = {
      {FILTERTYPE_CODEC, IID_ICodecBoardSettings},     // no I2C on the codec filter
      {FILTERTYPE_CAPTURE, IID_IRenderBoardSettings},  // the query fails
      {static_cast<eFilterType>(5), IID_ICaptureBoardSettings},
  };
  // The filter type chooses which interface is asked for; in no case does that yield one with I2C,
  // so the filter must see no call at all.
  for (const Case& c : cases) {
    FakeBoardFilter& filter = MakeFilter(c.kind);
    Open(c.type, &filter);
    Enter("1", "2", "3");
    Click(dialog_.get(), IDC_I2CREAD);
    Click(dialog_.get(), IDC_I2CWRITE);
    EXPECT_TRUE(filter.calls.empty());
    EXPECT_EQ(Log(), (QStringList{"READ(1): Addr 2 FAILED!", "WRITE (1): Addr 2 Data 3 FAILED!"}));
    // The dialog has to go before the count is read; 1 is the filter's own initial reference.
    dialog_.reset();
    EXPECT_EQ(filter.References(), 1u);
  }
}

TEST_F(I2CTerminal, HoldsTheInterfaceUntilItGoes) {
  FakeBoardFilter& filter = MakeFilter(IID_ICaptureBoardSettings);
  Open(FILTERTYPE_CAPTURE, &filter);
  // One reference from construction and one held by the dialog.
  EXPECT_EQ(filter.References(), 2u);
  dialog_.reset();
  EXPECT_EQ(filter.References(), 1u);
}

}  // namespace
