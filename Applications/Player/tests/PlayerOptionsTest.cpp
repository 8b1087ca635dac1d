/*
 * Checks how the player stores its options, turns rates into text and back, and behaves in its
 * dialogs, with real Qt widgets driven by code. Options live in two registry places, the driver's
 * parameters under the local machine and the player's own settings under the current user, and the
 * driver key has to be made by the test first. The address dialog's tests hand their state from
 * one dialog to the next through the registry alone. Widgets need the Qt application, so it is
 * created before them throughout.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "Applications/Player/PlayerOptionsDlg.h"
#include "Applications/Player/PlayerSettings.h"
#include "Applications/Player/RateControlBar.h"
#include "Applications/Player/RateText.h"
#include "Applications/Player/Resource.h"
#include "Applications/Player/UrlEntryDialog.h"
#include "Platform/Registry/RegKey.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"

namespace {

constexpr const char* kDriverKey = "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters";

// Failed checks do not end the helper. The odd start value keeps a failed read from looking like a
// stored 0, which is a real default here.
DWORD ReadDword(HKEY root, const char* path, const char* name) {
  CRegKey key;
  EXPECT_EQ(ERROR_SUCCESS, key.Open(root, path, KEY_READ));
  DWORD value = 0xDEAD;
  EXPECT_EQ(ERROR_SUCCESS, key.QueryDWORDValue(name, value)) << name;
  return value;
}

QString ReadString(HKEY root, const char* path, const char* name) {
  CRegKey key;
  EXPECT_EQ(ERROR_SUCCESS, key.Open(root, path, KEY_READ));
  char buffer[512] = {};
  ULONG chars = sizeof buffer;
  EXPECT_EQ(ERROR_SUCCESS, key.QueryStringValue(name, buffer, &chars)) << name;
  return QString::fromUtf8(buffer);
}

// An ASSERT leaves only this helper, so the calling test goes on even when the key could not be
// made.
void MakeDriverKey() {
  CRegKey key;
  ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, kDriverKey));
}

TEST(PlayerSettings, TheFirstStartWritesTheDefaults) {
  MakeDriverKey();
  tPlayerOptions options;
  // Moved away from its default, so that the 32768 expected below must have been set by the load.
  options.rateControlSize = 1;
  LoadOptions(options);
  LoadSettings(options);
  EXPECT_EQ(32768u, options.rateControlSize);
  EXPECT_EQ(16334, options.packetSize);
  EXPECT_EQ("\\\\.\\plx1000", options.plDeviceName);
  EXPECT_EQ(0u, ReadDword(HKEY_LOCAL_MACHINE, kDriverKey, "VideoInMode"));
  EXPECT_EQ(0u, ReadDword(HKEY_LOCAL_MACHINE, kDriverKey, "VideoOutMode"));
  EXPECT_EQ(32768u, ReadDword(HKEY_LOCAL_MACHINE, kDriverKey, "RateControlSize"));
  EXPECT_EQ(0u, ReadDword(HKEY_LOCAL_MACHINE, kDriverKey, "VideoFormat"));
  EXPECT_EQ(16334u, ReadDword(HKEY_CURRENT_USER, "Software\\Norwend\\Orvane\\Settings", "Packet Size"));
  EXPECT_EQ("\\\\.\\plx1000",
            ReadString(HKEY_CURRENT_USER, "Software\\Norwend\\Orvane\\Settings", "PL Device Name"));
}

TEST(PlayerSettings, SavedValuesComeBackAndAMissingDriverKeyKeepsTheDefaults) {
  tPlayerOptions missing;
  LoadOptions(missing);  // no driver installed: nothing to read, nothing created
  EXPECT_EQ(32768u, missing.rateControlSize);
  CRegKey probe;
  // The key still cannot be opened, which shows that loading did not create it.
  EXPECT_NE(ERROR_SUCCESS, probe.Open(HKEY_LOCAL_MACHINE, kDriverKey, KEY_READ));

  MakeDriverKey();
  tPlayerOptions saved;
  // The saved values all differ from the defaults, so a load that fell back to a default would be
  // noticed.
  saved.inputConnector = 3;
  saved.outputConnector = 2;
  saved.rateControlSize = 65536;
  saved.videoFormat = 9;
  saved.packetSize = 8000;
  saved.plDeviceName = "dev";
  SaveSettings(saved);
  tPlayerOptions loaded;
  LoadOptions(loaded);
  LoadSettings(loaded);
  EXPECT_EQ(3, loaded.inputConnector);
  EXPECT_EQ(2, loaded.outputConnector);
  EXPECT_EQ(65536u, loaded.rateControlSize);
  EXPECT_EQ(9, loaded.videoFormat);
  EXPECT_EQ(8000, loaded.packetSize);
  EXPECT_EQ("dev", loaded.plDeviceName);
}

// Megabits are bytes x 8 x units per second / 1048576, with 60, 50, 30 and 25 units for formats 0,
// 1, 8 and 9: 32768 x 8 x 60 / 1048576 = 15. For the largest rate the product 16777215 x 480 is
// 8053063200, more than 32 bits hold, so it needs wider arithmetic.
TEST(RateText, MegabitsKilobytesAndRatioByFormat) {
  struct Case {
    ULONG bytes;
    BYTE format;
    unsigned whole;
    const char* text;
  } cases[] = {
      {32768, 0, 15, "15.00 Mbs (32 KB / frame)  (10.7:1)"},
      {32768, 1, 12, "12.50 Mbs (32 KB / frame)  (12.7:1)"},
      {32768, 8, 7, "7.50 Mbs (32 KB / frame)  (21.4:1)"},
      {32768, 9, 6, "6.25 Mbs (32 KB / frame)  (25.3:1)"},
      {1025, 0, 0, "0.47 Mbs (2 KB / frame)  (341.4:1)"},
  };
  for (const Case& c : cases) {
    // The whole number is cut, not rounded: 12.50 gives 12 and 0.47 gives 0. The kilobytes in the
    // text are rounded up instead, so 1025 bytes read as 2 KB.
    EXPECT_EQ(c.whole, WholeMegabits(c.bytes, c.format)) << c.bytes << " " << int(c.format);
    EXPECT_EQ(c.text, RateDescription(c.bytes, c.format));
  }
  // A rate read from the registry can be far above the slider's range; the megabits do not wrap.
  EXPECT_EQ(7679u, WholeMegabits(0xFFFFFF, 0));
}

// The application comes before any widget of a fixture.
struct UiFirst {
  UiFirst() { ztc::ui::testing::UiApplication(); }
};

class OptionsDialog : public ::testing::Test {
 protected:
  // Members are constructed in the order of declaration, so this one has to stay above the dialog.
  // SetUp would be too late, because it runs after the members exist.
  UiFirst ui;
  // The values are set before Create, which fills the controls from them.
  void Open(BYTE format, ULONG rate) {
    dialog.videoFormat = format;
    dialog.rateControlSize = rate;
    dialog.inputConnector = 2;
    dialog.outputConnector = 1;
    ASSERT_TRUE(dialog.Create());
  }
  QCheckBox* Deinterlace() { return dialog.GetDlgItemAs<QCheckBox>(IDC_DEINTERLACE); }
  void Ok() { dialog.GetDlgItemAs<QPushButton>(IDOK)->click(); }
  CPlayerOptionsDlg dialog;
};

TEST_F(OptionsDialog, ShowsWholeMegabitsOfTheFormat) {
  Open(0, 32768);
  EXPECT_EQ("15", dialog.GetDlgItemText(IDC_RATE_MBPS));
  EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(IDC_NTSC)->isChecked());
  EXPECT_TRUE(Deinterlace()->isEnabled());
  EXPECT_EQ(2, dialog.GetDlgItemAs<QComboBox>(IDC_INPUT)->currentIndex());
  EXPECT_EQ("CVBS on AIN3", dialog.GetDlgItemAs<QComboBox>(IDC_INPUT)->currentText());
  EXPECT_EQ(1, dialog.GetDlgItemAs<QComboBox>(IDC_OUTPUT)->currentIndex());
  EXPECT_FALSE(dialog.GetDlgItem(IDC_VCLOCK_POSITIVE)->isVisible());
  EXPECT_FALSE(dialog.GetDlgItem(IDC_VCLOCK_POSITIVE)->isEnabled());
}

TEST_F(OptionsDialog, PalFieldsShowTheTruncatedRate) {
  Open(1, 32768);
  // The exact rate is 12.50 megabits; the edit shows it without the fraction.
  EXPECT_EQ("12", dialog.GetDlgItemText(IDC_RATE_MBPS));
  EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(IDC_PAL)->isChecked());
  EXPECT_FALSE(Deinterlace()->isEnabled());
}

// The same 15 megabits are spread over 60 fields or 30 frames a second: 15 x 1048576 / 8 / 60 =
// 32768 bytes, and with 30 it is 65536.
TEST_F(OptionsDialog, FifteenMegabitsGiveTheRateOfFieldsOrFrames) {
  Open(0, 32768);
  Ok();
  EXPECT_EQ(IDOK, dialog.GetEndResult());
  EXPECT_EQ(32768u, dialog.rateControlSize);
  EXPECT_EQ(0, dialog.videoFormat);

  CPlayerOptionsDlg frames;
  frames.rateControlSize = 32768;
  ASSERT_TRUE(frames.Create());
  frames.GetDlgItemAs<QCheckBox>(IDC_DEINTERLACE)->setChecked(true);
  frames.GetDlgItemAs<QPushButton>(IDOK)->click();
  EXPECT_EQ(65536u, frames.rateControlSize);
  EXPECT_EQ(8, frames.videoFormat);
}

// The edit shows whole megabits; OK without a change must not turn them back into a lower rate.
TEST(OptionsDialogRate, OkWithoutAChangeKeepsTheStoredRate) {
  ztc::ui::testing::UiApplication();
  const struct {
    BYTE format;
    ULONG rate;
  } cases[] = {{1, 32768}, {0, 32769}, {8, 65537}};
  // Converting the shown number back would lose bytes: 32768 in format 1 shows 12, which gives
  // only 31457, and 32769 in format 0 shows 15, which gives 32768. An untouched edit must
  // therefore leave the stored rate alone.
  for (const auto& c : cases) {
    CPlayerOptionsDlg dialog;
    dialog.videoFormat = c.format;
    dialog.rateControlSize = c.rate;
    ASSERT_TRUE(dialog.Create());
    dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(c.rate, dialog.rateControlSize) << "format " << int(c.format);
    EXPECT_EQ(c.format, dialog.videoFormat);
  }
}

TEST_F(OptionsDialog, PalAfterDeinterlaceKeepsTheCheckButNotTheFlag) {
  Open(0, 32768);
  Deinterlace()->setChecked(true);
  dialog.GetDlgItemAs<QRadioButton>(IDC_PAL)->click();
  EXPECT_FALSE(Deinterlace()->isEnabled());
  // Disabling the box does not clear it, so the format has to be taken from more than the check
  // mark: it comes out as 1, not 9.
  EXPECT_TRUE(Deinterlace()->isChecked());
  Ok();
  EXPECT_EQ(1, dialog.videoFormat);
  EXPECT_EQ(static_cast<ULONG>(15.0f * 1048576.0f * 0.005f), dialog.rateControlSize);
  EXPECT_EQ(2, dialog.inputConnector);
}

TEST_F(OptionsDialog, ARefusedNumberKeepsTheOpeningValue) {
  // Set up before OK is clicked, so that the message is recorded and does not wait for a user.
  ztc::ui::MessageBoxScript boxes;
  Open(0, 32768);
  dialog.SetDlgItemText(IDC_RATE_MBPS, "abc");
  Ok();
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("Please enter a number.", boxes.Texts()[0]);
  // The refusal does not hold the dialog open: it still ends with OK, and the rate it was opened
  // with stands.
  EXPECT_EQ(IDOK, dialog.GetEndResult());
  EXPECT_EQ(32768u, dialog.rateControlSize);
}

TEST(RateBar, KeysMoveTheRateToTheEndsAndReleaseKeepsIt) {
  ztc::ui::testing::UiApplication();
  CRateControlBar bar(32768);
  // One slider step is 1024 bytes, so 32768 stands at 32. The range runs from 1 to 200, and the
  // rate cannot be moved down to 0.
  EXPECT_EQ(32, bar.Slider()->value());
  EXPECT_EQ("15.00 Mbs (32 KB / frame)  (10.7:1)", bar.Text()->text());
  EXPECT_TRUE(bar.Text()->isReadOnly());
  // triggerAction takes the path of a user's key press, which setValue would not.
  bar.Slider()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(1024u, bar.Rate());
  EXPECT_EQ(1, bar.Slider()->value());
  bar.Slider()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(200u * 1024, bar.Rate());
  // The end of a drag brings no new position and must leave the rate as it is.
  bar.OnScroll(TB_ENDTRACK);
  EXPECT_EQ(200u * 1024, bar.Rate());
  bar.Slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(199u * 1024, bar.Rate());
  bar.SetRate(65536, 1);
  EXPECT_EQ(64, bar.Slider()->value());
  EXPECT_EQ(1, bar.FormatFlags());
  bar.EnableControls(false);
  EXPECT_FALSE(bar.Slider()->isEnabled());
  EXPECT_FALSE(bar.Text()->isEnabled());
}

class UrlDialog : public ::testing::Test {
 protected:
  void SetUp() override { ztc::ui::testing::UiApplication(); }
  // Runs the dialog once: enters the text (when given) and confirms it; the list it showed.
  QStringList Enter(const QString& text) {
    CUrlEntryDialog dialog;
    EXPECT_TRUE(dialog.Create());
    auto* box = dialog.GetDlgItemAs<QComboBox>(IDC_URL);
    QStringList shown;
    // The list is read before the text is confirmed, so it shows what earlier dialogs stored and
    // not the address being entered.
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    box->setEditText(text);
    dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(text, dialog.GetAddress());
    return shown;
  }
  // Tells two absences apart: an empty string when the key itself cannot be opened, "-" when the
  // key is there without value n.
  static QString Stored(int n) {
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Orvane\\ProfileMRU", KEY_READ) != ERROR_SUCCESS)
      return {};
    char buffer[64] = {};
    ULONG chars = sizeof buffer;
    if (key.QueryStringValue(QByteArray::number(n).constData(), buffer, &chars) != ERROR_SUCCESS) return "-";
    return buffer;
  }
};

TEST_F(UrlDialog, AnEmptyHistoryLeavesOkDisabledUntilSomethingIsTyped) {
  CUrlEntryDialog dialog;
  ASSERT_TRUE(dialog.Create());
  auto* box = dialog.GetDlgItemAs<QComboBox>(IDC_URL);
  EXPECT_EQ(0, box->count());
  EXPECT_TRUE(box->currentText().isEmpty());
  EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
  box->setEditText("10.0.0.1");
  EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
  box->setEditText("");
  EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
  dialog.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
  EXPECT_EQ(IDCANCEL, dialog.GetEndResult());
  // "-" and not an empty string: the key exists even after a cancel, but no address was written.
  EXPECT_EQ("-", Stored(0));
}

TEST_F(UrlDialog, AddressesAreStoredOnceAndListedNewestFirst) {
  Enter("A");
  Enter("B");
  // A already holds number 0, so entering it again adds nothing and number 2 stays free. The list
  // runs from the highest number down, hence B before A.
  EXPECT_EQ(QStringList({"B", "A"}), Enter("A"));
  EXPECT_EQ("A", Stored(0));
  EXPECT_EQ("B", Stored(1));
  EXPECT_EQ("-", Stored(2));
  Enter("a");  // letter case counts
  EXPECT_EQ("a", Stored(2));

  CUrlEntryDialog dialog;
  ASSERT_TRUE(dialog.Create());
  // A new dialog starts with the newest address already in the edit, so OK is enabled at once.
  EXPECT_EQ("a", dialog.GetDlgItemAs<QComboBox>(IDC_URL)->currentText());
  EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
}

TEST_F(UrlDialog, AGapEndsTheListAndTakesTheNextAddress) {
  Enter("A");
  Enter("B");
  Enter("C");
  {
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, "Software\\Norwend\\Orvane\\ProfileMRU"));
    key.DeleteValue("1");
  }
  // Reading stops at the first missing number, so C under number 2 is not listed although it is
  // still stored. D fills the free number 1 and leaves C untouched.
  EXPECT_EQ(QStringList({"A"}), Enter("D"));
  EXPECT_EQ("D", Stored(1));
  EXPECT_EQ("C", Stored(2));
}

}  // namespace
