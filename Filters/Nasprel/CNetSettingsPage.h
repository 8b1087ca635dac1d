/*
 * Binds the shared settings page template to INetStreamSettings: the base class carries the page's
 * behaviour, and only the name, interface id and factory are supplied here.
 */
#pragma once
// "NetProp", the network sender's settings page over INetStreamSettings.

#include "Filters/Common/CStreamSettingsPage.h"
#include "Filters/Common/StreamFilterInterfaces.h"

class CNetSettingsPage : public CStreamSettingsPage<INetStreamSettings> {
 public:
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    return Create<CNetSettingsPage>(outer, result);
  }
  CNetSettingsPage(LPUNKNOWN outer, HRESULT* result)
      : CStreamSettingsPage("Net settings page", IID_INetStreamSettings, outer, result) {}
};
