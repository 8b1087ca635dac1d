#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cstring>
#include <fstream>
#include <memory>

#include "Libraries/Zentrox/EncoderParmsDlg.h"
#include "Libraries/Zentrox/ItemEditorDlg.h"
#include "Libraries/Zentrox/Resource.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/tests/ModalAnswer.h"
#include "Libraries/Zentrox/tests/Screenshot.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/FileDialogScript.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

using zentrox::testing::AnswerNextModal;
using zentrox::testing::Click;
using zentrox::testing::TypeText;

namespace {

// A record with a distinct value in every field.
tZtcKelEncoderType2Parms SampleRecord() {
  // Fields not assigned below, such as the step sizes, keep their defaults.
  tZtcKelEncoderType2Parms p = DefaultEncoderParms();
  p.videoMode = 9;
  p.precision = 2;
  p.transformLevels = 6;
  p.chromaLumaMode = 1;
  p.codeBlockSize = 3;
  p.waveletKernel = 2;
  p.stallParameter = 17;
  p.attributeOutput = 5;
  p.rateWord = MakeRateWord(RATEMODE_ML_QUALITY, 0x123456);
  p.progressionOrder = 4;
  // These are the bits that the dialog writes back; another bit set here would be lost on OK and
  // break the byte comparison of the round trip.
  p.pixelInterfaceFlags = 0x4F;
  p.quantization = 200;
  p.codeStreamFormat = 0xF2;
  p.loadStepSizes = 1;
  p.visualWeightingMode = 2;
  for (int i = 0; i < 19; ++i) {
    p.yWeights[i] = static_cast<WORD>(0x100 + i);
    p.cbWeights[i] = static_cast<WORD>(0x200 + i);
    // The remainder keeps the sum within 16 bits: index 15 gives 0xFFFF, and index 18 starts over
    // at 0xFFF2.
    p.crWeights[i] = static_cast<WORD>(0xFFF0 + i % 16);
  }
  for (int i = 0; i < 6; ++i) p.reserved[i] = static_cast<BYTE>(0xA0 + i);
  // The first three entries are negative and wrap in the cast, -3000 becoming 0xFFFFF448, which
  // exercises the signed display of the list.
  for (int i = 0; i < 16; ++i) p.multiLayerRates[i] = static_cast<DWORD>(i * 1000 - 3000);
  return p;
}

class EncoderDialog : public ::testing::Test {
 protected:
  void Open(const tZtcKelEncoderType2Parms& parms) {
    // Qt needs its application object before the first widget is made.
    ztc::ui::testing::UiApplication();
    dialog_ = std::make_unique<CEncoderParmsDlg>(parms);
    dialog_->Create();
  }
  CEncoderParmsDlg& Dialog() { return *dialog_; }
  QComboBox* Combo(int id) { return Dialog().GetDlgItemAs<QComboBox>(id); }
  QListWidget* List(int id) { return Dialog().GetDlgItemAs<QListWidget>(id); }
  QString Line(int id, int i) { return List(id)->item(i)->text(); }
  // OK, then the record as the dialog left it.
  const tZtcKelEncoderType2Parms& Ok() {
    // The reference points into the dialog and is valid until dialog_ is replaced or destroyed. If
    // the dialog refuses the input it stays open, and its end result remains -1.
    Click(&Dialog(), IDOK);
    return Dialog().m_parms;
  }
  std::string WriteFile(const char* name, const std::string& text) {
    // Binary mode keeps the line ends exactly as the test wrote them, CR LF included.
    const auto path = ztc::testing::WorkDir() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  void Load(int browseId, const std::string& path) {
    // The name is queued before the click because the browse handler asks for it while the click
    // is being processed.
    files_.QueueFileName(QString::fromStdString(path));
    Click(&Dialog(), browseId);
  }
  ztc::ui::FileDialogScript files_;
  ztc::ui::MessageBoxScript boxes_;
  std::unique_ptr<CEncoderParmsDlg> dialog_;
};

TEST_F(EncoderDialog, ShowsEveryFieldAndOkGivesTheSameRecordBack) {
  const tZtcKelEncoderType2Parms record = SampleRecord();
  Open(record);
  EXPECT_EQ(Dialog().windowTitle(), "Encoder Parameters");
  EXPECT_EQ(Combo(IDC_VIDEOMODE)->currentText(), "Deinterlaced PAL");
  EXPECT_EQ(Combo(IDC_TRANSFORMLEVELS)->currentText(), "6 Transform Levels");
  EXPECT_EQ(Combo(IDC_RATEMODE)->currentText(), "ML Quality");
  EXPECT_EQ(Combo(IDC_STREAMFORMAT)->currentText(), "JP2");
  EXPECT_EQ(Combo(IDC_ATTRIBUTEOUTPUT)->currentText(), "ZTC740 Out + packet to ATTR");
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_RATETARGET), QString::number(0x123456));
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_STALL), "17");
  EXPECT_EQ(Dialog().GetDlgItemText(IDC_QUANTIZATION), "200");
  EXPECT_TRUE(Dialog().GetDlgItemAs<QCheckBox>(IDC_USEPPT)->isChecked());
  EXPECT_FALSE(Dialog().GetDlgItemAs<QCheckBox>(IDC_SUPPRESSHEADER)->isChecked());
  EXPECT_TRUE(Dialog().GetDlgItemAs<QCheckBox>(IDC_USEHVF)->isChecked());
  // Comes from the default step sizes, which the sample record leaves alone.
  EXPECT_EQ(Line(IDC_STEPSIZELIST, 0), "0x6F18");
  EXPECT_EQ(Line(IDC_CRWEIGHTLIST, 18), "0xFFF2");
  EXPECT_EQ(Line(IDC_MULTILAYERLIST, 0), "-3000 [0xFFFFF448]");
  EXPECT_EQ(List(IDC_MULTILAYERLIST)->count(), 16);
  zentrox::testing::SaveScreenshot(Dialog(), "Zentrox-encoder-parameters-133.png");
  const tZtcKelEncoderType2Parms& back = Ok();
  EXPECT_EQ(Dialog().GetEndResult(), IDOK);
  // Comparing raw bytes also covers the reserved bytes and the fields that have no expectation
  // above.
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
}

// The Layers list is as wide as its widest row (the built-in record's, as Brendavo opens it).
TEST_F(EncoderDialog, TheLayersListShowsItsWidestRowWhole) {
  tZtcKelEncoderType2Parms record = DefaultEncoderParms();
  for (int i = 0; i < 16; ++i) record.multiLayerRates[i] = static_cast<DWORD>(8192 * (i + 1));
  record.multiLayerRates[15] = 0x80000000;  // "-2147483648 [0x80000000]"
  Open(record);
  Dialog().show();
  QCoreApplication::processEvents();
  QListWidget* layers = List(IDC_MULTILAYERLIST);
  EXPECT_GE(layers->viewport()->width(), layers->sizeHintForColumn(0));
}

// A combo box without a selection reports index -1. Stored in a byte this reads as 255, and within
// the stream format mask as 7, whereas the transform levels are expected to become 0.
TEST_F(EncoderDialog, UnmatchedBytesAndClearedSelectionsStoreTheNoSelectionIndex) {
  tZtcKelEncoderType2Parms record = DefaultEncoderParms();
  record.videoMode = 12;
  record.pixelInterfaceFlags = 0xFF;
  Open(record);
  EXPECT_EQ(Combo(IDC_VIDEOMODE)->currentIndex(), -1);
  // Typing into a combo box's field leaves it without a selection.
  QTest::keyClicks(Combo(IDC_STREAMFORMAT)->lineEdit(), "x");
  QTest::keyClicks(Combo(IDC_TRANSFORMLEVELS)->lineEdit(), "7");
  EXPECT_EQ(Combo(IDC_STREAMFORMAT)->currentIndex(), -1);
  const tZtcKelEncoderType2Parms& back = Ok();
  EXPECT_EQ(back.videoMode, 255);
  // Of 0xFF the dialog keeps 0x4F; the bits 0xB0 are dropped.
  EXPECT_EQ(back.pixelInterfaceFlags, 0x4F);
  EXPECT_EQ(back.transformLevels, 0);
  EXPECT_EQ(back.codeStreamFormat & STREAMFORMAT_MASK, 7);
}

TEST_F(EncoderDialog, RateTargetIsAnUnsignedDecimalMaskedTo24Bits) {
  Open(DefaultEncoderParms());
  // The prefix makes this text invalid for a decimal field, so OK shows the message and leaves the
  // dialog open.
  TypeText(&Dialog(), IDC_RATETARGET, "0x8000");
  Ok();
  EXPECT_EQ(Dialog().GetEndResult(), -1);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Please enter a positive integer."});
  // Now the rate is valid and the quantization is one above what its byte can hold, so the second
  // refusal is due to the quantization.
  TypeText(&Dialog(), IDC_QUANTIZATION, "256");
  TypeText(&Dialog(), IDC_RATETARGET, "32768");
  Ok();
  EXPECT_EQ(Dialog().GetEndResult(), -1);
  TypeText(&Dialog(), IDC_QUANTIZATION, "255");
  TypeText(&Dialog(), IDC_RATETARGET, "16777217");  // 0x1000001
  const tZtcKelEncoderType2Parms& back = Ok();
  EXPECT_EQ(Dialog().GetEndResult(), IDOK);
  // The mask drops bit 24: 0x1000001 & 0xFFFFFF is 1. The mode checked next shows that the dropped
  // bit did not spill into it.
  EXPECT_EQ(RateTarget(back), 1u);
  EXPECT_EQ(RateMode(back), RATEMODE_TARGET_SIZE);
  EXPECT_EQ(back.quantization, 255);
}

TEST_F(EncoderDialog, TextFilesLoadAtMost19LinesIntoTheLists) {
  // Weights that are not 0, so that a file that changes nothing can be told from one that clears a list.
  const tZtcKelEncoderType2Parms record = SampleRecord();
  Open(record);
  Load(IDC_BROWSESTEPSIZES, WriteFile("steps.txt", "0x10\r\n300\r\n0x1A2B"));
  EXPECT_EQ(Line(IDC_STEPSIZELIST, 0), "0x10");
  EXPECT_EQ(Line(IDC_STEPSIZELIST, 1), "0x12C");
  EXPECT_EQ(Line(IDC_STEPSIZELIST, 2), "0x1A2B");
  EXPECT_EQ(Line(IDC_STEPSIZELIST, 3), "0x4F61");  // the default's fourth step size stays
  std::string many;
  for (int i = 1; i <= 25; ++i) many += std::to_string(i) + "\n";
  Load(IDC_BROWSECBWEIGHTS, WriteFile("weights.txt", many));
  EXPECT_EQ(Line(IDC_CBWEIGHTLIST, 18), "0x13");
  Load(IDC_BROWSEYWEIGHTS, WriteFile("empty.txt", ""));
  EXPECT_EQ(Line(IDC_YWEIGHTLIST, 0), "0x100");
  Load(IDC_BROWSECRWEIGHTS, (ztc::testing::WorkDir() / "missing.txt").string());
  files_.QueueCancel();
  Click(&Dialog(), IDC_BROWSECRWEIGHTS);
  EXPECT_EQ(Line(IDC_CRWEIGHTLIST, 0), "0xFFF0");
  ASSERT_FALSE(files_.Requests().empty());
  EXPECT_EQ(files_.Requests()[0].filter, "Text Files (*.txt)|*.txt||");
  EXPECT_EQ(files_.Requests()[0].defExt, "txt");
  const tZtcKelEncoderType2Parms& back = Ok();
  EXPECT_EQ(back.stepSizes[1], 0x12C);
  EXPECT_EQ(back.stepSizes[2], 0x1A2B);
  EXPECT_EQ(back.cbWeights[18], 19);
  EXPECT_EQ(std::memcmp(back.yWeights, record.yWeights, sizeof record.yWeights), 0);
  EXPECT_EQ(std::memcmp(back.crWeights, record.crWeights, sizeof record.crWeights), 0);
}

TEST_F(EncoderDialog, LineEditorsReplaceTheLineInPlace) {
  Open(DefaultEncoderParms());
  AnswerNextModal<CItemEditorDlg>([](CItemEditorDlg& d) {
    EXPECT_EQ(d.m_nValue, 0u);
    TypeText(&d, IDC_ITEMINPUT, "1000");
    Click(&d, IDOK);
  });
  // The signal opens the editor modally and returns after it has closed, so the new text can be
  // checked right away.
  emit List(IDC_MULTILAYERLIST)->itemDoubleClicked(List(IDC_MULTILAYERLIST)->item(4));
  EXPECT_EQ(Line(IDC_MULTILAYERLIST, 4), "1000 [0x3E8]");
  AnswerNextModal<CItemEditorDlg>([](CItemEditorDlg& d) {
    // 28440 is 0x6F18, the first default step size: the editor starts from the number in the line.
    EXPECT_EQ(d.m_nValue, 28440u);
    TypeText(&d, IDC_ITEMINPUT, "0x12345");
    Click(&d, IDOK);
  });
  emit List(IDC_STEPSIZELIST)->itemDoubleClicked(List(IDC_STEPSIZELIST)->item(0));
  EXPECT_EQ(Line(IDC_STEPSIZELIST, 0), "0x12345");  // shown in full, stored as 16 bits
  const tZtcKelEncoderType2Parms& back = Ok();
  EXPECT_EQ(back.multiLayerRates[4], 1000u);
  EXPECT_EQ(back.stepSizes[0], 0x2345);
}

TEST(GetEncoderParameters, CopiesBackOnlyOnOk) {
  ztc::ui::testing::UiApplication();
  tZtcKelEncoderType2Parms record = SampleRecord();
  // An untouched copy to compare with after Cancel and again after OK.
  const tZtcKelEncoderType2Parms original = record;
  AnswerNextModal<CEncoderParmsDlg>([](CEncoderParmsDlg& d) {
    TypeText(&d, IDC_STALL, "3");
    Click(&d, IDCANCEL);
  });
  GetEncoderParameters(&record);
  EXPECT_EQ(std::memcmp(&record, &original, sizeof record), 0);
  AnswerNextModal<CEncoderParmsDlg>([](CEncoderParmsDlg& d) {
    TypeText(&d, IDC_STALL, "3");
    Click(&d, IDOK);
  });
  GetEncoderParameters(&record);
  EXPECT_EQ(record.stallParameter, 3);
  // With the one edited field put back, equal bytes prove that OK changed nothing else.
  record.stallParameter = original.stallParameter;
  EXPECT_EQ(std::memcmp(&record, &original, sizeof record), 0);
}

}  // namespace
