#pragma once
// What the three board settings pages share: the page's dialog (a hidden frame, control 206, that marks
// where the tree goes), the title from the extension's strings, the error messages, and the dirty state that
// a committed edit of the tree sets when it changed a value. Every entry point runs in the extension's module
// state.

#include <QFrame>

#include "Extensions/Common/BoardControlInterfaces.h"
#include "Extensions/Common/BoardSettingsTree.h"
#include "Extensions/Common/BoardStrings.h"
#include "Extensions/Common/PageRegisters.h"
#include "Extensions/OptionTree/OptionTree.h"
#include "Platform/DirectShow/Qt/CQtPropertyPage.h"

namespace board_pages {

class BoardSettingsPageBase : public CQtPropertyPage {
 public:
  static constexpr int kTreeFrameId = 206;
  static constexpr DWORD kTreeOptions = OTS_INFOPANE | OTS_SHADEDCOLUMN | OTS_SHADEDCATEGORIES;  // 0x19
  // The dialog, 300 x 306 dialog units of its 8-point "MS Sans Serif" font, and the frame where the tree
  // goes, (7, 7), 286 x 292 dialog units, in pixels of the font as it is drawn here (450 x 497 and
  // (10, 11, 429, 474) with the font's classic metrics).
  static SIZE DialogSize();
  static QRect TreeFrame();

  BOOL IsActivated() const { return activated; }
  // Commits an edit still open in the tree first: what the tree shows is what Apply writes.
  HRESULT Apply() override;

 protected:
  BoardSettingsPageBase(LPCSTR objectName, LPUNKNOWN outer, int dialogId, const StringTable& strings,
                        PageMessages messages);

  QWidget* CreatePageWidget(QWidget* parent) override;
  SIZE GetPageSize() override { return DialogSize(); }
  std::u16string GetTitle() override;
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT OnDeactivate() override;

  // Creates the tree over the frame control, with notifications to the page's dialog.
  void PlaceTree(OptionTree& tree, int controlId);
  void ShowReadFailure(HRESULT hr);
  void ShowWriteFailure(HRESULT hr);
  // Clears the dirty flag and tells the page site.
  void MarkClean();
  const StringTable& Strings() const { return strings_; }
  // The page's tree, null while there is none.
  virtual BoardSettingsTree* PageTree() const = 0;

  BOOL activated = 0;

 private:
  void ShowError(const QString& text);
  const StringTable& strings_;
  PageMessages messages_;
};

}  // namespace board_pages
