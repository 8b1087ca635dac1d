#include "Extensions/Common/BoardSettingsPageBase.h"

#include <QFontMetrics>

#include "Extensions/OptionTree/ResourceStrings.h"
#include "Platform/DirectShow/Qt/QtWindowHandles.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/MessageBox.h"

namespace board_pages {
namespace {

// The page's dialog: messages sent to it (the tree's notifications) reach the page.
class BoardSettingsDialog : public QWidget, public WindowMessageTarget {
 public:
  BoardSettingsDialog(CBasePropertyPage* page, QWidget* parent) : QWidget(parent), page_(page) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return page_->ReceiveMessage(dshow::qt::ToHwnd(this), message, wParam, lParam);
  }

 private:
  CBasePropertyPage* page_;
};

// Pixels per dialog unit of the dialog's font, as the window system takes them for a dialog template: a
// quarter of the average width of the letters across, an eighth of the line height down. A value in the
// wider font that stands in for "MS Sans Serif" here then has the room it has on the classic font.
struct DialogUnits {
  int baseX;
  int baseY;
  int X(int units) const { return units * baseX / 4; }
  int Y(int units) const { return units * baseY / 8; }
};

DialogUnits PageDialogUnits() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogUnits{(letters / 26 + 1) / 2, metrics.height()};
}

}  // namespace

SIZE BoardSettingsPageBase::DialogSize() {
  const DialogUnits units = PageDialogUnits();
  return SIZE{units.X(300), units.Y(306)};
}

QRect BoardSettingsPageBase::TreeFrame() {
  const DialogUnits units = PageDialogUnits();
  return QRect(units.X(7), units.Y(7), units.X(286), units.Y(292));
}

BoardSettingsPageBase::BoardSettingsPageBase(LPCSTR objectName, LPUNKNOWN outer, int dialogId,
                                             const StringTable& strings, PageMessages messages)
    : CQtPropertyPage(objectName, outer, dialogId, 1), strings_(strings), messages_(messages) {}

QWidget* BoardSettingsPageBase::CreatePageWidget(QWidget* parent) {
  ModuleStateScope module(strings_);
  auto* dialog = new BoardSettingsDialog(this, parent);
  SetDlgCtrlID(dialog, DialogId());
  const SIZE size = DialogSize();
  dialog->resize(size.cx, size.cy);
  auto* frame = new QFrame(dialog);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);  // etched
  frame->setGeometry(TreeFrame());
  SetDlgCtrlID(frame, kTreeFrameId);
  frame->hide();
  return dialog;
}

std::u16string BoardSettingsPageBase::GetTitle() {
  ModuleStateScope module(strings_);
  return LoadResourceString(static_cast<UINT>(TitleId())).toStdU16String();
}

INT_PTR BoardSettingsPageBase::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ModuleStateScope module(strings_);
  // A commit that leaves every value as it was (a bare click commits the check boxes) changes nothing.
  if (activated != 0 && message == WM_NOTIFY &&
      static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code) == OTN_ITEMCHANGED) {
    BoardSettingsTree* tree = PageTree();
    if (tree != nullptr && tree->HoldsChanges()) SetDirty();
  }
  return CQtPropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

HRESULT BoardSettingsPageBase::Apply() {
  ModuleStateScope module(strings_);
  if (BoardSettingsTree* tree = PageTree()) tree->CommitEdits();
  return CQtPropertyPage::Apply();
}

HRESULT BoardSettingsPageBase::OnDeactivate() {
  ModuleStateScope module(strings_);
  activated = 0;
  return S_OK;
}

void BoardSettingsPageBase::PlaceTree(OptionTree& tree, int controlId) {
  QWidget* dialog = PageWidget();
  QWidget* frame = GetDlgItem(dialog, kTreeFrameId);
  const QRect place = frame != nullptr ? frame->geometry() : TreeFrame();
  tree.Create(kOptionTreeVisibleStyle | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place, dialog, controlId,
              kTreeOptions);
  tree.SetNotify(1, dialog);
}

void BoardSettingsPageBase::ShowError(const QString& text) {
  MessageBox(PageWidget(), text, QStringLiteral("Error"), MB_OK);
}

void BoardSettingsPageBase::ShowReadFailure(HRESULT hr) {
  QString text = strings_.Text(messages_.readFailure);
  text.replace(QStringLiteral("%1!X!"), QString::number(static_cast<unsigned>(hr), 16).toUpper());
  ShowError(text.left(511));  // the 512-character message buffer
}

void BoardSettingsPageBase::ShowWriteFailure(HRESULT hr) {
  const QString text = strings_.Text(messages_.writeFailure) +
                       QString::number(static_cast<unsigned>(hr), 16).toUpper() + QStringLiteral(".");
  ShowError(text);
}

void BoardSettingsPageBase::MarkClean() {
  m_bDirty = FALSE;
  if (m_pPageSite != nullptr) m_pPageSite->OnStatusChange(PROPPAGESTATUS_CLEAN);
}

}  // namespace board_pages
