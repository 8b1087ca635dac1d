#pragma once
// The settings page of the stream file writer ("BinProp") and of the network sender ("NetProp"): a property
// page on dialog 102 with the two check boxes of StreamSettingsPageLogic, over the filter's settings
// interface. One implementation; each filter names its own settings interface and class.

#include <QCheckBox>
#include <QWidget>
#include <new>

#include "Filters/Common/StreamSettingsPageLogic.h"
#include "Platform/DirectShow/Qt/CQtPropertyPage.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/FitToText.h"

template <typename TSettings>
class CStreamSettingsPage : public CQtPropertyPage {
 public:
  // The dialog: 195 x 63 dialog units of 8-point "MS Shell Dlg", 1.5 x 1.625 pixels a unit.
  static constexpr SIZE kDialogSize{293, 103};
  static constexpr QRect kAddBoxPlace{65, 28, 131, 16};    // (43, 17), 87 x 10 units
  static constexpr QRect kStripBoxPlace{65, 59, 122, 16};  // (43, 36), 81 x 10 units

  CStreamSettingsPage(const char* name, REFIID settingsIid, LPUNKNOWN outer, HRESULT* /*result*/)
      : CQtPropertyPage(name, outer, IDD_STREAM_SETTINGS, IDS_STREAM_SETTINGS_TITLE),
        m_settingsIid(settingsIid) {}

  // A click on a check box (command notification 0): marks the page dirty and tells the page site.
  void OnClick(int id) {
    if (!m_logic.Click(id)) return;
    ShowBoxes();
    SetDirty();
  }
  StreamSettingsPageLogic<TSettings>& Logic() { return m_logic; }

 protected:
  // Class factory entry of a page class TPage derived from this one.
  template <typename TPage>
  static CUnknown* Create(LPUNKNOWN outer, HRESULT* result) {
    auto* page = new (std::nothrow) TPage(outer, result);
    if (page == nullptr && result) *result = E_OUTOFMEMORY;
    return page;
  }

  QWidget* CreatePageWidget(QWidget* parent) override {
    auto* dialog = new QWidget(parent);
    SetDlgCtrlID(dialog, IDD_STREAM_SETTINGS);
    dialog->resize(kDialogSize.cx, kDialogSize.cy);
    AddBox(dialog, IDC_ADD_SAMPLE_HEADER, QStringLiteral("Add Sample Header"), kAddBoxPlace);
    AddBox(dialog, IDC_STRIP_NRW_HEADER, QStringLiteral("Strip NRW Header"), kStripBoxPlace);
    return dialog;
  }
  SIZE GetPageSize() override { return kDialogSize; }
  std::u16string GetTitle() override { return kStreamSettingsTitle; }

  HRESULT OnConnect(IUnknown* object) override { return m_logic.Connect(object, m_settingsIid); }
  HRESULT OnDisconnect() override {
    m_logic.Disconnect();
    return S_OK;
  }
  HRESULT OnActivate() override {
    m_logic.Activate();
    ShowBoxes();
    return S_OK;
  }
  HRESULT OnApplyChanges() override { return m_logic.Apply(); }

 private:
  void AddBox(QWidget* dialog, int id, const QString& text, const QRect& place) {
    auto* box = new QCheckBox(text, dialog);
    SetDlgCtrlID(box, id);
    box->setGeometry(place);
    ztc::ui::FitWidthToCaption(box);  // the place is in dialog units of another font
    QObject::connect(box, &QCheckBox::clicked, box, [this, id] { OnClick(id); });
  }

  // The boxes as the logic holds them.
  void ShowBoxes() {
    for (int id : {IDC_ADD_SAMPLE_HEADER, IDC_STRIP_NRW_HEADER}) {
      auto* box = GetDlgItemAs<QCheckBox>(PageWidget(), id);
      if (box == nullptr) continue;
      const tCheckBoxState state = m_logic.Box(id);
      box->setChecked(state.checked);
      box->setEnabled(state.enabled);
    }
  }

  const IID m_settingsIid;
  StreamSettingsPageLogic<TSettings> m_logic;
};
