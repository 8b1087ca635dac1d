/*
 * Exercises the capture page against the simulated board of PageFixture, from opening the page to
 * the records left on the board. Chip activity and video modes are set before Open, since they
 * decide which groups the tree gets. Tests of failures set the board's result codes before or
 * after Open, depending on which read or write has to fail. Ids with kChipOffset added belong to
 * chip 1.
 */
#include <gtest/gtest.h>

#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/tests/PageFixture.h"
#include "Extensions/Quorrel/BoardSettingsPage.h"
#include "Platform/DirectShow/BuiltInClasses.h"

#include <cstring>

namespace {

using namespace board_pages;

// Item id of chip 0's quantization edit.
constexpr int kQuantization = 59;

class CapturePage : public ::testing::Test {
 protected:
  CapturePage()
      : f(CLSID_CaptureBoardSettingsPage, dshow::CreateBuiltIn<quorrel::BoardSettingsPage::CreateInstance>) {}
  PageFixture f;
};

// Mode 3 on chip 0 hides the connector list. Group 10 is the chroma channel, group 9 the luma
// channel.
TEST_F(CapturePage, BothChipsIn1080iShowTwoEncoderGroupsChromaFirstAndNoConnector) {
  f.board.SetChipsActive(true, true);
  f.board.SetEncoderModes(3, 2);
  ASSERT_EQ(f.Open(), S_OK);
  EXPECT_EQ(f.Frame().Tabs()->tabText(0), "TRESSIL Encoder Parameters");
  EXPECT_EQ(f.List(kVideoInterfaceList)->List()->currentText(), "SDI, 1080i 59.94Hz");
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 10, 9, 61, 62}));
  EXPECT_EQ(f.Item(kCaptureConnectorList), nullptr);
  EXPECT_EQ(f.Item(10)->label, "Encoder parameters (Chroma channel)");
  ASSERT_NE(f.Edit(kChipOffset + 30), nullptr);
  f.Screenshot("Quorrel-capture-page-1080i");
}

// Entry 17 sets mode 1 on both chips. Mode 1 is below 2, so ReadBack then copies record 0 over
// record 1, and the 99 set here disappears.
TEST_F(CapturePage, PalOnTheListWritesBothHalvesAndCopiesChipZero) {
  f.board.SetChipsActive(true, false);
  f.board.capture.encoder[1].quantization = 99;
  f.Open();
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 8, 60}));
  EXPECT_EQ(f.Item(kCaptureConnectorList)->description,
            "The connector that video is coming into the eval board on");
  f.Choose(kVideoInterfaceList, 17);
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(+f.board.capture.encoder[0].videoMode, 1);
  EXPECT_EQ(std::memcmp(&f.board.capture.encoder[1], &f.board.capture.encoder[0], 240), 0);
  EXPECT_EQ(+f.board.capture.keepHeader, 1);
  f.Screenshot("Quorrel-capture-page");
}

// While no chip is active the tree shows the PLL registers alone, which is why items 63 and 73 are
// missing. Unlike on the render page, values typed there are read back and written.
TEST_F(CapturePage, IdleChipsShowOneEncoderGroupAndTwoPllGroupsThatTakeNewValues) {
  f.Open();
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 8, 61, 62}));
  EXPECT_EQ(f.Item(63), nullptr);
  EXPECT_EQ(f.Item(73), nullptr);
  EXPECT_EQ(f.Edit(64)->readOnly, 0);
  EXPECT_EQ(f.Edit(kChipOffset + 65)->Text(), "0x5678");
  f.Type(64, "0x00AB");
  // Three digits are enough: 0x1CD is stored as 0x01CD.
  f.Type(kChipOffset + 65, "0x1CD");
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(+f.board.chips[0].pllHigh, 0x00AB);
  EXPECT_EQ(+f.board.chips[1].pllLow, 0x01CD);
  // Registers without an item go out in the same block with the values first read.
  EXPECT_EQ(+f.board.lastRegisterWrite.chip[0].bootMode, 0x0001);
  EXPECT_EQ(f.Edit(64)->Text(), "0x00AB");
  f.Screenshot("Quorrel-capture-page-idle");
}

TEST_F(CapturePage, ModesWithoutAGroupAndTheListEntries) {
  // Both chips are idle here, so the modes alone decide, and 4 with 4 gives no encoder group.
  f.board.SetEncoderModes(4, 4);  // no encoder group stands for these
  f.Open();
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 61, 62}));
  EXPECT_EQ(f.List(kVideoInterfaceList)->SelectedValue(), -1);
  // Entry 51 sets mode 8 on both chips; entry 77 below is connector 77 - 74 = 3.
  f.Choose(kVideoInterfaceList, 51);
  f.Choose(kCaptureConnectorList, 77);
  f.Apply();
  EXPECT_EQ(+f.board.capture.encoder[0].videoMode, 8);
  EXPECT_EQ(+f.board.capture.encoder[1].videoMode, 8);
  EXPECT_EQ(f.board.connectorIn, 3u);
  // The 50 Hz entry stands for no modes.
  f.Choose(kVideoInterfaceList, 78);
  // Applying this entry leaves both modes at the 8 written before.
  f.Apply();
  EXPECT_EQ(+f.board.capture.encoder[0].videoMode, 8);
}

// Both groups use the same ids apart from kChipOffset, so this catches values that land in the
// other chip's record. Modes 6 and 5 are not below 2, so the two records stay separate.
TEST_F(CapturePage, TheLumaGroupWritesChipOnesHalf) {
  f.board.SetChipsActive(true, true);
  f.board.SetEncoderModes(6, 5);
  f.Open();
  EXPECT_EQ(f.List(kVideoInterfaceList)->List()->currentText(), "SDI, 720p");
  f.Type(kChipOffset + 30, "2");
  f.Type(30, "4");
  f.Apply();
  EXPECT_EQ(+f.board.capture.encoder[1].transformLevels, 2);
  EXPECT_EQ(+f.board.capture.encoder[0].transformLevels, 4);
  EXPECT_EQ(+f.board.capture.encoder[1].videoMode, 5);
}

// After the refusal ApplyRest reads the encoder record again and rebuilds the tree, so the typed
// 12 gives way to the board's 0. The returned error keeps the page dirty.
TEST_F(CapturePage, ARefusedRecordShowsTheErrorStillWritesTheRegistersAndStaysDirty) {
  f.board.SetChipsActive(true, false);
  f.Open();
  f.board.setParamsResult = E_INVALIDARG;
  f.Type(kQuantization, "12");
  EXPECT_EQ(f.Apply(), E_INVALIDARG);
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].caption, "Error");
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to set encoder parameters. Error 0x80070057.");
  EXPECT_EQ(f.board.Count("SetChipRegisters"), 1);
  EXPECT_EQ(f.Edit(kQuantization)->Text(), "0");  // what the board holds
  EXPECT_TRUE(f.ApplyEnabled());
}

TEST_F(CapturePage, AReadFailureAfterTheWriteLeavesTheTree) {
  f.board.SetChipsActive(true, false);
  f.Open();
  f.Type(kQuantization, "12");
  // Set after Open, so that the first read succeeds and the one in ApplyRest fails.
  f.board.getParamsResult = E_FAIL;
  EXPECT_EQ(f.Apply(), E_FAIL);
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to get encoder parameters. Error 0x80004005.");
  // ApplyRest returns before the connector and the rebuild, which is also why the edit still shows
  // 12.
  EXPECT_EQ(f.board.Count("SetVideoInMode"), 0);
  EXPECT_EQ(f.Edit(kQuantization)->Text(), "12");
}

// The page stays up with an empty tree, so the frame keeps its tab.
TEST_F(CapturePage, AReadFailureAtActivationShowsAnEmptyTree) {
  // Set before Open, so the first read already fails and no tree content is built.
  f.board.getParamsResult = E_FAIL;
  f.Open();
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to get encoder parameters. Error 0x80004005.");
  ASSERT_NE(f.Tree(), nullptr);
  EXPECT_TRUE(f.Tree()->isVisible());
  EXPECT_TRUE(f.Groups().empty());
}

// On an idle filter a write would reprogram the PLLs and the registry: a bare click in the fresh tree, which
// commits the marker check boxes unchanged, leaves the page clean and OK writes nothing.
TEST_F(CapturePage, ABareClickAndOkWriteNothing) {
  f.Open();
  f.ClickLabel(kQuantization);
  // Shows that the click did commit the check box, so the clean page below is not merely the
  // result of nothing happening.
  EXPECT_EQ(f.Check(23)->committed, 1);
  EXPECT_FALSE(f.ApplyEnabled());
  f.PressOk();
  // rfind with position 0 returns 0 just for names that begin with "Set", so a write of any kind
  // fails the test.
  for (const std::string& call : f.board.calls) EXPECT_NE(call.rfind("Set", 0), 0u) << call;
}

// Connector 15 would be entry 74 + 15 = 89, outside the list of 74 to 77. The list has no
// selection and ReadBack keeps the 15.
TEST_F(CapturePage, AConnectorOutsideTheListIsWrittenBackAsReported) {
  f.board.connectorIn = 15;
  f.Open();
  ASSERT_NE(f.List(kCaptureConnectorList), nullptr);
  EXPECT_EQ(f.List(kCaptureConnectorList)->SelectedValue(), -1);
  f.Type(kQuantization, "9");
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(f.board.connectorIn, 15u);
  EXPECT_EQ(+f.board.capture.encoder[0].quantization, 9);
}

TEST_F(CapturePage, ABuiltTreeReadsBackTheRecordsItWasBuiltFrom) {
  f.board.SetChipsActive(true, true);
  f.board.capture.keepHeader = 0x5C;
  // The two records get different patterns, so mixing up the chips would show.
  f.board.capture.encoder[0] = PatternedEncoderRecord(0x11, 3);
  f.board.capture.encoder[1] = PatternedEncoderRecord(0x65, 2);
  f.board.connectorIn = 2;
  ASSERT_EQ(f.Open(), S_OK);
  f.ExpectReadBackAsBuilt(&vrd2CaptureOptionTree::parms, &vrd2CaptureOptionTree::registers,
                          &vrd2CaptureOptionTree::connector);
}

TEST_F(CapturePage, TheCaptureKernelTexts) {
  // The list has to name the kernel stored in the record, here value 2.
  f.board.capture.encoder[0].waveletKernel = 2;
  f.Open();
  EXPECT_EQ(f.List(36)->List()->currentText(), "5 x 3 irreversible");
}

// At the page's default size every value the tree can show fits its column in the tree's font.
TEST_F(CapturePage, EveryValueFitsItsColumnAtTheDefaultSize) {
  f.board.SetChipsActive(true, true);
  f.board.SetEncoderModes(3, 2);
  f.board.capture.encoder[0].rateWord = MakeRateWord(RATEMODE_ML_QUALITY, 16);
  ASSERT_EQ(f.Open(), S_OK);
  EXPECT_EQ(f.CutValues(), std::vector<std::string>{});
}

}  // namespace
