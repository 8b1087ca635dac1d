#include <gtest/gtest.h>

#include "Extensions/Cabrix/BoardSettingsPage.h"
#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/tests/PageFixture.h"
#include "Extensions/OptionTree/OptionInfoPane.h"
#include "Platform/DirectShow/BuiltInClasses.h"

#include <QTest>
#include <cstring>

namespace {

using namespace board_pages;

class CodecPage : public ::testing::Test {
 protected:
  CodecPage()
      : f(CLSID_CodecBoardSettingsPage, dshow::CreateBuiltIn<cabrix::BoardSettingsPage::CreateInstance>) {}
  PageFixture f;
};

TEST_F(CodecPage, ShowsTheStreamFormatTheEncoderAndChipZero) {
  f.board.codec.encoder.codeStreamFormat = 0x22;  // JP2 with SOP
  ASSERT_EQ(f.Open(), S_OK);
  EXPECT_EQ(f.Frame().Tabs()->tabText(0), "TRESSIL Codec Parameters");
  ASSERT_NE(f.Tree(), nullptr);
  EXPECT_EQ(f.Tree()->ControlId(), 207);
  EXPECT_EQ(f.Tree()->options, 0x19u | OTS_NOTIFY);
  EXPECT_EQ(f.Tree()->geometry(), BoardSettingsPageBase::TreeFrame());
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 8, 60}));
  EXPECT_EQ(f.List(kVideoInterfaceList)->List()->currentText(), "RAVO Custom Specifc");
  EXPECT_EQ(f.List(kStreamFormatList)->SelectedValue(), 22);
  EXPECT_EQ(f.List(kPrecisionList)->List()->currentText(), "10-bit");
  EXPECT_EQ(f.Item(kPrecisionList)->label, "Precision");
  EXPECT_EQ(f.Edit(63)->Text(), "0x0740");
  EXPECT_EQ(f.Edit(63)->readOnly, 1);
  EXPECT_EQ(f.Edit(73)->Text(), "0xFFFF0400");
  EXPECT_EQ(f.Edit(73)->readOnly, 0);
  EXPECT_EQ(f.Item(4001)->label, "0xFFFF0404");
  EXPECT_EQ(f.Edit(4001)->Text(), QString::asprintf("0x%08X", 0xFFFF0404u ^ 0xA5A5A5A5u));
  EXPECT_EQ(f.Check(24)->IsChecked(), 1);
  EXPECT_EQ(f.Check(23)->IsChecked(), 0);
  EXPECT_FALSE(f.ApplyEnabled());
  f.Screenshot("Cabrix-codec-page");
}

TEST_F(CodecPage, AReadFailureShowsTheErrorAndNoTree) {
  f.board.getParamsResult = static_cast<HRESULT>(0x8007001F);
  f.Open();
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].caption, "Error");
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to get codec parameters. Error 0x8007001F.");
  EXPECT_EQ(f.Tree(), nullptr);
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(f.board.Count("SetCodecParams"), 0);
}

TEST_F(CodecPage, NothingChangedWritesNothing) {
  f.Open();
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(f.board.Count("SetCodecParams"), 0);
  EXPECT_EQ(f.board.Count("SetChipRegisters"), 0);
}

TEST_F(CodecPage, ACommittedEditMakesThePageDirtyAndApplyWritesAndShowsWhatTheBoardHolds) {
  f.board.codec.encoder.videoMode = VIDEOMODE_NTSC;  // whatever the board holds, the page writes Custom
  f.Open();
  f.Choose(kPrecisionList, 82);
  EXPECT_TRUE(f.ApplyEnabled());
  f.board.calls.clear();
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(f.board.calls, (std::vector<std::string>{"SetCodecParams", "SetChipRegisters", "GetChipRegisters",
                                                     "GetCodecParams"}));
  EXPECT_EQ(+f.board.codec.encoder.precision, 2);
  EXPECT_EQ(+f.board.codec.encoder.videoMode, VIDEOMODE_CUSTOM);
  EXPECT_EQ(+f.board.codec.keepHeader, 1);
  EXPECT_EQ(+f.board.codec.decoder.streamFormat, DefaultDecoderParms().streamFormat);
  EXPECT_FALSE(f.ApplyEnabled());
  EXPECT_EQ(f.List(kPrecisionList)->List()->currentText(), "12-bit");
  EXPECT_TRUE(f.boxes.Calls().empty());
}

TEST_F(CodecPage, ARefusedRecordShowsTheErrorAndKeepsThePageDirty) {
  f.Open();
  f.board.setParamsResult = E_INVALIDARG;
  f.Choose(kStreamFormatList, 22);
  EXPECT_EQ(f.Apply(), E_INVALIDARG);
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to set codec parameters. Error 0x80070057.");
  EXPECT_EQ(f.board.Count("SetChipRegisters"), 1);  // the registers go ahead
  EXPECT_TRUE(f.ApplyEnabled());
  // The tree shows what the board holds.
  EXPECT_EQ(f.List(kStreamFormatList)->SelectedValue(), 21);
}

TEST_F(CodecPage, ANewMemoryAddressHidesTheWordsAndTheOldOneBringsThemBack) {
  f.Open();
  const QString word5 = f.Edit(4005)->Text();
  f.Type(73, "0x00001000");
  EXPECT_EQ(f.Item(4000)->label, "0x00001000");
  EXPECT_EQ(f.Item(4063)->label, "0x000010FC");
  EXPECT_EQ(f.Edit(4005)->Text(), "???");
  EXPECT_EQ(f.Edit(4005)->readOnly, 1);
  f.Type(73, "0xFFFF0400");
  EXPECT_EQ(f.Item(4000)->label, "0xFFFF0400");
  EXPECT_EQ(f.Edit(4005)->Text(), word5);
  EXPECT_EQ(f.Edit(4005)->readOnly, 0);
  // An address that does not read counts as the fresh one.
  f.Type(73, "1000");
  EXPECT_EQ(f.Item(4000)->label, "0xFFFF0400");
  EXPECT_EQ(f.Edit(4005)->readOnly, 0);
}

TEST_F(CodecPage, ApplyAfterANewAddressWritesNoMemoryAndShowsTheNewWindow) {
  f.Open();
  f.Type(73, "0x00002000");
  f.Apply();
  EXPECT_EQ(f.board.lastRegisterWrite.chip[0].skipMemory, 1);
  EXPECT_EQ(+f.board.lastRegisterWrite.chip[0].memoryAddress, 0x2000u);
  EXPECT_EQ(f.board.memory[0].count(0x2000), 0u);
  EXPECT_EQ(f.Edit(73)->Text(), "0x2000");
  EXPECT_EQ(f.Item(4001)->label, "0x00002004");
  EXPECT_EQ(f.Edit(4001)->Text(), QString::asprintf("0x%08X", 0x2004u ^ 0xA5A5A5A5u));
}

TEST_F(CodecPage, AnEditedMemoryWordWritesTheWholeWindow) {
  f.Open();
  f.Type(4005, "0x12345678");
  f.Apply();
  EXPECT_EQ(f.board.lastRegisterWrite.chip[0].skipMemory, 0);
  EXPECT_EQ(f.board.MemoryWord(0xFFFF0400 + 20), 0x12345678u);
  for (DWORD i = 0; i < 64; ++i) EXPECT_EQ(f.board.memory[0].count(0xFFFF0400 + 4 * i), 1u) << i;
  EXPECT_EQ(f.Edit(4005)->Text(), "0x12345678");
  // The PLL registers go back; the other registers as they were read.
  EXPECT_EQ(+f.board.lastRegisterWrite.chip[0].pllHigh, 0x1234);
  EXPECT_EQ(+f.board.lastRegisterWrite.chip[0].gpio, 0x0007);
}

// Every byte of both records comes back from a tree that was only built: the fields without an item as they
// were read, the others through their items.
TEST_F(CodecPage, ABuiltTreeReadsBackTheRecordsItWasBuiltFrom) {
  f.board.codec.keepHeader = 0x5C;
  f.board.codec.encoder = PatternedEncoderRecord(0x11, VIDEOMODE_CUSTOM);
  auto* decoder = reinterpret_cast<BYTE*>(&f.board.codec.decoder);
  for (size_t i = 0; i < sizeof(tDecoderParms); ++i) decoder[i] = static_cast<BYTE>(0xC0 + i);
  f.board.chips[0].chipActive = 1;
  ASSERT_EQ(f.Open(), S_OK);
  f.ExpectReadBackAsBuilt(&vrd2CodecOptionTree::parms, &vrd2CodecOptionTree::registers);
}

// The first click in the fresh tree commits the four marker check boxes without changing them: the page
// stays clean, and OK writes nothing.
TEST_F(CodecPage, ABareClickAndOkWriteNothing) {
  f.Open();
  f.ClickLabel(kPrecisionList);
  EXPECT_EQ(f.Tree()->GetSelected(), f.Item(kPrecisionList));
  EXPECT_EQ(f.Check(23)->committed, 1);
  EXPECT_FALSE(f.ApplyEnabled());
  f.PressOk();
  for (const std::string& call : f.board.calls) EXPECT_NE(call.rfind("Set", 0), 0u) << call;
}

TEST_F(CodecPage, ACheckBoxToggledThroughTheViewIsWritten) {
  f.board.codec.encoder.codeStreamFormat = 0x01;
  f.Open();
  OptionCheckItem* eph = f.Check(23);
  f.ClickValue(23);
  ASSERT_TRUE(eph->Window()->isVisible());
  QTest::mouseClick(eph->Window(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));  // on the box
  EXPECT_EQ(eph->IsChecked(), 1);
  f.ClickLabel(kPrecisionList);  // leaving the row ends the edit
  EXPECT_TRUE(f.ApplyEnabled());
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(+f.board.codec.encoder.codeStreamFormat, 0x11);
  EXPECT_EQ(f.Check(23)->IsChecked(), 1);
}

TEST_F(CodecPage, TheInfoPaneDescribesTheSelection) {
  f.Open();
  f.Tree()->SetSelection(f.Item(kPrecisionList));
  EXPECT_EQ(f.Tree()->infoPane->Title(), "Precision");
}

// At the page's default size every value the tree can show fits its column in the tree's font.
TEST_F(CodecPage, EveryValueFitsItsColumnAtTheDefaultSize) {
  f.board.chips[0].chipActive = 1;
  f.board.codec.encoder.rateWord = MakeRateWord(RATEMODE_ML_QUALITY, 16);
  ASSERT_EQ(f.Open(), S_OK);
  EXPECT_EQ(f.CutValues(), std::vector<std::string>{});
}

}  // namespace
