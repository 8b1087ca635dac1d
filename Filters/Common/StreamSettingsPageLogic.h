#pragma once
// What the settings page of the stream file writer and of the network sender does, apart from drawing its
// dialog: the two check boxes "Add Sample Header" (id 1000) and "Strip NRW Header" (id 1001), read from the
// filter's settings interface when the page is activated and written back when it is applied. One
// implementation for both pages, over either settings interface (IStreamFileSettings, INetStreamSettings).

#include "Platform/Com/Unknown.h"

inline constexpr int IDC_ADD_SAMPLE_HEADER = 1000;
inline constexpr int IDC_STRIP_NRW_HEADER = 1001;
inline constexpr int IDD_STREAM_SETTINGS = 102;
inline constexpr int IDS_STREAM_SETTINGS_TITLE = 101;
inline constexpr char16_t kStreamSettingsTitle[] = u"Bin File Settings";

struct tCheckBoxState {
  bool checked = false;
  bool enabled = true;
};

template <typename TSettings>
class StreamSettingsPageLogic {
 public:
  StreamSettingsPageLogic() = default;
  StreamSettingsPageLogic(const StreamSettingsPageLogic&) = delete;
  StreamSettingsPageLogic& operator=(const StreamSettingsPageLogic&) = delete;
  ~StreamSettingsPageLogic() { Disconnect(); }

  // Queries the object for the settings interface and holds it.
  HRESULT Connect(IUnknown* object, REFIID iid) {
    Disconnect();
    if (object == nullptr) return E_POINTER;
    return object->QueryInterface(iid, reinterpret_cast<void**>(&settings_));
  }
  void Disconnect() {
    if (settings_) settings_->Release();
    settings_ = nullptr;
  }
  bool Connected() const { return settings_ != nullptr; }

  // Reads strip, add, running and locked and sets the boxes from them.
  void Activate() {
    if (!settings_) return;
    BYTE strip = 0, add = 0, running = 0, locked = 0;
    settings_->GetStripHeader(&strip);
    settings_->GetAddSampleHeader(&add);
    settings_->GetRunning(&running);
    settings_->GetStripLocked(&locked);
    strip_ = {strip == 1 && locked == 0, locked != 1 && running != 1};
    add_ = {add == 1, running == 0};
    dirty_ = false;
  }

  // A click on one of the boxes: it toggles and the page becomes dirty. False for any other control or a
  // disabled box.
  bool Click(int id) {
    tCheckBoxState* box = id == IDC_ADD_SAMPLE_HEADER  ? &add_
                          : id == IDC_STRIP_NRW_HEADER ? &strip_
                                                       : nullptr;
    if (box == nullptr || !box->enabled) return false;
    box->checked = !box->checked;
    dirty_ = true;
    return true;
  }

  HRESULT Apply() {
    if (!settings_) return E_UNEXPECTED;
    settings_->SetAddSampleHeader(add_.checked ? 1 : 0);
    settings_->SetStripHeader(strip_.checked ? 1 : 0);
    dirty_ = false;
    return S_OK;
  }

  bool Dirty() const { return dirty_; }
  tCheckBoxState Box(int id) const { return id == IDC_ADD_SAMPLE_HEADER ? add_ : strip_; }

 private:
  TSettings* settings_ = nullptr;
  tCheckBoxState add_;
  tCheckBoxState strip_;
  bool dirty_ = false;
};
