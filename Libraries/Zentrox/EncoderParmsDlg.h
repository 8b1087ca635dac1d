#pragma once
// "Encoder Parameters": every field of one chip's 240-byte encoder record on its own copy; the record is
// rebuilt from the controls at OK.

#include "Include/EncoderParms.h"
#include "Platform/Ui/Dialog.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class DropDownCombo;

class CEncoderParmsDlg : public CDialog {
 public:
  explicit CEncoderParmsDlg(const tZtcKelEncoderType2Parms& parms, QWidget* parent = nullptr);

  alignas(4) tZtcKelEncoderType2Parms m_parms;  // aligned: its lists are reached by pointer

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  DropDownCombo* AddCombo(int id, const QStringList& entries);
  QCheckBox* AddCheck(int id, const char* text);
  QListWidget* AddList(int id);
  void FillList(int id, const WORD* values);
  void ReadList(int id, WORD* values);
  void OnValueLineDoubleClick(QListWidgetItem* item);
  void OnMultiLayerDoubleClick(QListWidgetItem* item);
  void LoadListFromFile(int listId);
  BYTE Selected(int comboId) const;
  bool Checked(int id) const;

  BYTE m_nQuantization = 0;
  BYTE m_nStall = 0;
  UINT m_nRateTarget = 0;
};
