/*
 * Drives the render page as a user would, through a PageFixture that holds a simulated board, the
 * property frame and the recorded message boxes. A test sets up the board first, because Open
 * builds the tree from what the page reads at that moment. It then chooses or types values,
 * presses Apply or OK and checks the board's records, the calls it received and the rebuilt tree.
 * GoogleTest makes a new fixture for each test, so no board state carries over.
 */
#include <gtest/gtest.h>

#include "Extensions/Common/PageClassIds.h"
#include "Extensions/Common/PageIds.h"
#include "Extensions/Common/tests/PageFixture.h"
#include "Extensions/Pellor/BoardSettingsPage.h"
#include "Platform/DirectShow/BuiltInClasses.h"

#include <cstring>

namespace {

using namespace board_pages;

class RenderPage : public ::testing::Test {
 protected:
  RenderPage()
      : f(CLSID_RenderBoardSettingsPage, dshow::CreateBuiltIn<pellor::BoardSettingsPage::CreateInstance>) {}
  PageFixture f;
};

// With both chips idle the tree has no register group, so group 14 stands alone. Connector 1
// selects list entry 74 + 1 = 75.
TEST_F(RenderPage, WithoutAnActiveChipOnlyTheStreamFormatShows) {
  f.board.connectorOut = 1;
  ASSERT_EQ(f.Open(), S_OK);
  EXPECT_EQ(f.Frame().Tabs()->tabText(0), "TRESSIL Decoder Parameters");
  EXPECT_EQ(f.Tree()->ControlId(), 206);
  EXPECT_EQ(f.Groups(), std::vector<int>{14});
  EXPECT_EQ(f.List(kVideoInterfaceList)->List()->currentText(), "S-Video, NTSC 4:2:2");
  EXPECT_EQ(f.List(kStreamFormatList)->List()->currentText(), "J2C");
  EXPECT_EQ(f.List(kRenderConnectorList)->List()->currentText(), "CVBS on DAC A");
  EXPECT_EQ(f.Item(kRenderConnectorList)->label, "Physical Connector");
  EXPECT_EQ(f.Item(kRenderConnectorList)->description, "Physical connector that video is sent out on");
  f.Screenshot("Pellor-render-page");
}

// Two active chips get groups 61 and 62, a single one gets group 60. Modes 3 and 2 together stand
// for 1080i.
TEST_F(RenderPage, ActiveChipsGetTheirRegisterGroups) {
  f.board.SetChipsActive(true, true);
  f.board.SetDecoderModes(3, 2);
  f.Open();
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 61, 62}));
  EXPECT_EQ(f.List(kVideoInterfaceList)->List()->currentText(), "SDI, 1080i");
  EXPECT_EQ(f.Edit(kChipOffset + 63)->Text(), "0x0741");
  EXPECT_EQ(f.Item(61)->label, "SoC Explorer (Chroma channel)");
  f.Screenshot("Pellor-render-page-two-chips");

  // With chip 1 alone active, its items still carry kChipOffset, so id 63 without the offset does
  // not exist.
  f.board.SetChipsActive(false, true);
  f.Open();
  EXPECT_EQ(f.Groups(), (std::vector<int>{14, 60}));
  EXPECT_EQ(f.Edit(kChipOffset + 63)->Text(), "0x0741");
  EXPECT_EQ(f.Item(63), nullptr);
}

// Modes 0 and 1 match no list entry, so the list has no selection and leaves both modes alone.
// Mode 0 of chip 0 is below 2, however, so ReadBack then copies the whole of record 0 over record
// 1, and the 0x55 and mode 1 are gone.
TEST_F(RenderPage, APairWithoutAnEntryKeepsItsModesAndRecordZeroGoesToBoth) {
  f.board.SetDecoderModes(0, 1);
  f.board.render.decoder[1].control9 = 0x55;
  f.Open();
  EXPECT_EQ(f.List(kVideoInterfaceList)->SelectedValue(), -1);
  // This choice makes the page dirty, so that Apply writes at all; entry 76 is connector 76 - 74 =
  // 2.
  f.Choose(kRenderConnectorList, 76);
  EXPECT_EQ(f.Apply(), S_OK);
  // The unary plus passes the value as a temporary instead of binding a reference to the record's
  // field.
  EXPECT_EQ(+f.board.render.decoder[0].videoMode, 0);
  EXPECT_EQ(std::memcmp(&f.board.render.decoder[1], &f.board.render.decoder[0], sizeof(tDecoderParms)), 0);
  EXPECT_EQ(f.board.connectorOut, 2u);
}

TEST_F(RenderPage, ChoicesWriteTheModesFormatsAndConnector) {
  f.board.render.decoder[1].streamFormat = 0x12;  // JP2 on chip 1 only: no selection
  f.Open();
  EXPECT_EQ(f.List(kStreamFormatList)->SelectedValue(), -1);
  // Entry 19 is 720p, which needs a different mode on each chip: 6 on chip 0 and 5 on chip 1.
  f.Choose(kVideoInterfaceList, 19);
  f.Choose(kStreamFormatList, 22);
  // Drops the calls made by Open, so the list below holds those of Apply alone.
  f.board.calls.clear();
  EXPECT_EQ(f.Apply(), S_OK);
  // The order is part of the contract: both records go out first, then ApplyRest reads the
  // registers and writes the connector before reading it. The decoder record is not read again.
  EXPECT_EQ(f.board.calls,
            (std::vector<std::string>{"SetDecoderParams", "SetChipRegisters", "GetChipRegisters",
                                      "SetVideoOutMode", "GetVideoOutMode"}));
  EXPECT_EQ(+f.board.render.decoder[0].videoMode, 6);
  EXPECT_EQ(+f.board.render.decoder[1].videoMode, 5);
  // The format occupies the low three bits. Chip 1 keeps its higher bits: 0x12 has format 2
  // already and stays 0x12.
  EXPECT_EQ(+f.board.render.decoder[0].streamFormat, 0x02);
  EXPECT_EQ(+f.board.render.decoder[1].streamFormat, 0x12);
  EXPECT_EQ(f.List(kVideoInterfaceList)->List()->currentText(), "SDI, 720p");
}

// The connector list stays without a selection, so ReadBack keeps the code the board reported. The
// stream format is changed just to make the page dirty.
TEST_F(RenderPage, AConnectorOutsideTheListIsWrittenBackAsReported) {
  f.board.connectorOut = VIDEOCONNECTOR_HD_DIAGNOSTIC;
  f.Open();
  EXPECT_EQ(f.List(kRenderConnectorList)->SelectedValue(), -1);
  f.Choose(kStreamFormatList, 22);
  f.Apply();
  EXPECT_EQ(f.board.connectorOut, VIDEOCONNECTOR_HD_DIAGNOSTIC);
}

// The refused decoder record does not stop the registers and the connector from being written.
// ApplyRest returns the refusal, so the page stays dirty and a second Apply can send the record
// again.
TEST_F(RenderPage, ARefusedRecordShowsTheErrorWritesTheRestAndKeepsThePageDirty) {
  f.Open();
  f.board.setParamsResult = E_FAIL;
  f.Choose(kRenderConnectorList, 75);
  EXPECT_EQ(f.Apply(), E_FAIL);
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to set decoder parameters. Error 0x80004005.");
  EXPECT_EQ(f.board.connectorOut, 1u);
  EXPECT_EQ(f.board.Count("SetChipRegisters"), 1);
  EXPECT_TRUE(f.ApplyEnabled());
  // Taken the next time, the page is clean.
  f.board.setParamsResult = S_OK;
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_FALSE(f.ApplyEnabled());
}

// The page stays up with an empty tree, so the frame keeps its tab; nothing can make it dirty.
TEST_F(RenderPage, AReadFailureShowsTheErrorAndAnEmptyTree) {
  // The hex literal is unsigned and HRESULT is signed, hence the cast.
  f.board.getParamsResult = static_cast<HRESULT>(0x80070015);
  f.Open();
  ASSERT_EQ(f.boxes.Calls().size(), 1u);
  EXPECT_EQ(f.boxes.Calls()[0].text, "Failed to get decoder parameters. Error 0x80070015.");
  // The failed read ends loading before the connector is asked for.
  EXPECT_EQ(f.board.Count("GetVideoOutMode"), 0);
  ASSERT_NE(f.Tree(), nullptr);
  EXPECT_TRUE(f.Tree()->isVisible());
  EXPECT_TRUE(f.Groups().empty());
  // A clean page has nothing to write, so Apply succeeds without calling the board.
  EXPECT_EQ(f.Apply(), S_OK);
  EXPECT_EQ(f.board.Count("SetDecoderParams"), 0);
}

// The render tree has no check boxes to make the page dirty by accident: an edit still open when the user
// presses Apply or OK is committed and written.
TEST_F(RenderPage, AnEditStillOpenIsWrittenByApplyAndByOk) {
  // The memory items exist just for an active chip, and 4001 is one of them.
  f.board.SetChipsActive(true, false);
  f.Open();
  f.ClickValue(4001);
  ASSERT_EQ(f.Edit(4001)->hasFocus, 1);
  f.Edit(4001)->SetText("0x00000042");  // typed, the editor still open
  EXPECT_EQ(f.Apply(), S_OK);
  // Item 4000 shows the word at 0xFFFF0400, so 4001 is the next one, four bytes on.
  EXPECT_EQ(f.board.MemoryWord(0xFFFF0404), 0x42u);

  f.ClickValue(kRenderConnectorList);
  ASSERT_EQ(f.List(kRenderConnectorList)->hasFocus, 1);
  // Index 2 is the third entry of 74, 75 and 76, thus connector 2.
  f.List(kRenderConnectorList)->List()->setCurrentIndex(2);  // chosen, the list still open
  f.PressOk();
  EXPECT_EQ(f.board.connectorOut, 2u);
  // One write from Apply and one from OK.
  EXPECT_EQ(f.board.Count("SetDecoderParams"), 2);
}

// Reading an untouched tree back must give the records it was built from, including fields that no
// item shows.
TEST_F(RenderPage, ABuiltTreeReadsBackTheRecordsItWasBuiltFrom) {
  f.board.SetChipsActive(true, true);
  auto* bytes = reinterpret_cast<BYTE*>(&f.board.render);
  // Neighbouring bytes differ (0x30, 0x35, 0x3A and so on, wrapping at 256), so a value read back
  // into the wrong place shows up.
  for (size_t i = 0; i < sizeof(tRenderBoardParms); ++i) bytes[i] = static_cast<BYTE>(0x30 + 5 * i);
  // Must follow the fill, which overwrites the modes too. With mode 3 on chip 0, ReadBack does not
  // copy record 0 over record 1.
  f.board.SetDecoderModes(3, 2);
  f.board.connectorOut = 2;
  ASSERT_EQ(f.Open(), S_OK);
  f.ExpectReadBackAsBuilt(&vrd2RenderOptionTree::parms, &vrd2RenderOptionTree::registers,
                          &vrd2RenderOptionTree::connector);
}

// The render tree shows the PLL registers but ignores text put into them. The memory word typed
// beside it makes the page dirty and is written, while pllHigh goes out with the value first read.
TEST_F(RenderPage, ThePllRegistersAreNotReadBack) {
  f.board.SetChipsActive(true, false);
  f.Open();
  f.Edit(64)->SetText("0x9999");
  f.Type(4000, "0x00000001");
  f.Apply();
  EXPECT_EQ(+f.board.lastRegisterWrite.chip[0].pllHigh, 0x1234);
  EXPECT_EQ(f.board.MemoryWord(0xFFFF0400), 1u);
}

// At the page's default size every value the tree can show fits its column in the tree's font.
TEST_F(RenderPage, EveryValueFitsItsColumnAtTheDefaultSize) {
  f.board.SetChipsActive(true, true);
  f.board.SetDecoderModes(3, 2);
  ASSERT_EQ(f.Open(), S_OK);
  EXPECT_EQ(f.CutValues(), std::vector<std::string>{});
}

}  // namespace
