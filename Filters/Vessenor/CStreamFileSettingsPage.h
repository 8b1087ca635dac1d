/*
 * Gives the property page framework a page bound to IStreamFileSettings; CreateInstance is the
 * entry that the plug-in's class table calls, and the base class template does the rest.
 */
#pragma once
// "BinProp", the writer's settings page over IStreamFileSettings.

#include "Filters/Common/CStreamSettingsPage.h"
#include "Filters/Common/StreamFilterInterfaces.h"

class CStreamFileSettingsPage : public CStreamSettingsPage<IStreamFileSettings> {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    return Create<CStreamFileSettingsPage>(outer, result);
  }
  CStreamFileSettingsPage(LPUNKNOWN outer, HRESULT* result)
      : CStreamSettingsPage("Bin file settings page", IID_IStreamFileSettings, outer, result) {}
};
