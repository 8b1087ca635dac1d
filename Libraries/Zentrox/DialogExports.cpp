// The dialog entry points: each switches to the library's module state, shows its dialog modally without a
// parent and hands results back only on OK.

#include <cstring>

#include "Libraries/Zentrox/EncoderParmsDlg.h"
#include "Libraries/Zentrox/ExplorerDlg.h"
#include "Libraries/Zentrox/FirmwareDlg.h"
#include "Libraries/Zentrox/I2CTerminal.h"
#include "Libraries/Zentrox/ItemEditorDlg.h"
#include "Libraries/Zentrox/RateCtrlDlg.h"
#include "Libraries/Zentrox/Zentrox.h"
#include "Libraries/Zentrox/ZentroxApp.h"

// The dialog edits its own copy of the record; the caller's record is overwritten as a whole after
// OK and stays untouched after Cancel.
void GetEncoderParameters(tZtcKelEncoderType2Parms* parms) {
  if (!parms) return;
  // Declared before the dialog, so it is destroyed after it and covers the dialog's whole
  // lifetime.
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  CEncoderParmsDlg dialog(*parms);
  if (dialog.DoModal() == IDOK) std::memcpy(parms, &dialog.m_parms, sizeof *parms);
}

// Cancel returns the value passed in, so a caller cannot tell it from OK without a change.
DWORD EditItem(DWORD value) {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  CItemEditorDlg dialog;
  dialog.m_nValue = value;
  return dialog.DoModal() == IDOK ? dialog.m_nValue : value;
}

// Either pointer may be null: its field then starts at 0 and its result is dropped. On false
// neither target is written.
bool GetRate(double* bitRate, DWORD* ratio) {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  CRateCtrlDlg dialog;
  dialog.m_dBitRate = bitRate ? *bitRate : 0;
  dialog.m_nRatio = ratio ? *ratio : 0;
  if (dialog.DoModal() != IDOK) return false;
  if (bitRate) *bitRate = dialog.m_dBitRate;
  if (ratio) *ratio = dialog.m_nRatio;
  return true;
}

void FirmwareChange() {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  CFirwareDlg dialog;
  dialog.DoModal();
}

// The filter arrives by value, so releasing it empties this copy and leaves the caller's reference
// alone. It must come after the dialog's constructor, which still needs the filter, and before the
// modal loop, which may run for long.
void DoMem(eFilterType type, CComPtr<IBaseFilter> filter, int chip) {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  CZTC740ExplorerDlg dialog(type, filter, chip);
  filter.Release();  // the dialog holds the interface it needs
  dialog.DoModal();
}

void DoI2C(eFilterType type, CComPtr<IBaseFilter> filter) {
  zentrox::ModuleStateScope state(zentrox::LibraryModuleState());
  CI2CTerminal dialog(type, filter);
  // As in DoMem, this copy is given up once the constructor has used it.
  filter.Release();
  dialog.DoModal();
}
