#pragma once
// The settings page of one board control interface, for a page class Page described by Kind:
//   Settings, kSettingsIid   the interface the page's object gives and its id;
//   Tree, Parms              the page's option tree and the parameter record it shows;
//   kGetParms, kSetParms     the interface's methods that read and write that record;
//   kName, kDialogId, kTreeId, kMessages, Strings()   the page's object name, resources and string table.
// A page with a connector (the capture input, the render output) describes it with kGetConnector and
// kSetConnector and derives from ConnectorSettingsPage. Page gives the rest of Apply (and the codec page its
// own OnActivate and OnApplyChanges): the order of the writes and what a refusal returns are the page's own.

#include <QPointer>
#include <new>

#include "Extensions/Common/BoardSettingsPageBase.h"

namespace board_pages {

template <typename Page, typename Kind>
class SettingsPage : public BoardSettingsPageBase {
 public:
  using Settings = typename Kind::Settings;
  using Tree = typename Kind::Tree;
  static constexpr int kDialogId = Kind::kDialogId;
  static constexpr int kTreeId = Kind::kTreeId;

  // The class factory's creation function.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    ModuleStateScope module(Kind::Strings());
    auto* page = new (std::nothrow) Page(outer);
    if (page == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
    return page;
  }

  ~SettingsPage() override {
    delete tree.data();
    if (settings != nullptr) settings->Release();
  }

 protected:
  explicit SettingsPage(LPUNKNOWN outer)
      : BoardSettingsPageBase(Kind::kName, outer, Kind::kDialogId, Kind::Strings(), Kind::kMessages),
        registers(FreshRegisterBlock()) {}

  HRESULT OnConnect(IUnknown* object) override {
    ModuleStateScope module(Strings());
    if (object == nullptr) return VFW_E_NEED_OWNER;
    return object->QueryInterface(Kind::kSettingsIid, reinterpret_cast<void**>(&settings));
  }

  HRESULT OnDisconnect() override {
    ModuleStateScope module(Strings());
    if (settings != nullptr) settings->Release();
    settings = nullptr;
    return S_OK;
  }

  BoardSettingsTree* PageTree() const override { return tree.data(); }

  // Makes the page's tree over its frame control.
  void MakeTree() {
    tree = new Tree;
    PlaceTree(*tree, kTreeId);
  }
  // Apply needs the interface and a tree to read back.
  bool CanApply() const { return settings != nullptr && !tree.isNull(); }
  HRESULT ReadParms() { return (settings->*Kind::kGetParms)(&parms); }
  // Writes the parameter record: a refusal is reported and keeps the page dirty, so that Apply stays offered.
  HRESULT WriteParms() {
    const HRESULT hr = (settings->*Kind::kSetParms)(&parms);
    if (FAILED(hr))
      ShowWriteFailure(hr);
    else
      MarkClean();
    return hr;
  }

  Settings* settings = nullptr;
  typename Kind::Parms parms{};
  tChipRegisterBlock registers;
  QPointer<Tree> tree;
};

template <typename Page, typename Kind>
class ConnectorSettingsPage : public SettingsPage<Page, Kind> {
 protected:
  using SettingsPage<Page, Kind>::SettingsPage;

  // Builds the tree from the parameters, the registers and the connector; the tree stays empty when the
  // parameters cannot be read.
  HRESULT OnActivate() override {
    ModuleStateScope module(this->Strings());
    if (this->settings == nullptr) return E_UNEXPECTED;
    this->MakeTree();
    const HRESULT hr = this->ReadParms();
    if (FAILED(hr)) {
      this->ShowReadFailure(hr);
      return hr;
    }
    this->settings->GetChipRegisters(&this->registers);
    ReadConnector();
    BuildTree();
    this->activated = 1;
    return hr;
  }

  // Reads the tree back and writes the parameters and the registers; the page's ApplyRest writes and reads
  // the rest and rebuilds the tree.
  HRESULT OnApplyChanges() final {
    ModuleStateScope module(this->Strings());
    if (!this->CanApply()) return E_UNEXPECTED;
    ReadBackTree();
    const HRESULT parmsResult = this->WriteParms();
    this->settings->SetChipRegisters(&this->registers);
    return ApplyRest(parmsResult);
  }
  virtual HRESULT ApplyRest(HRESULT parmsResult) = 0;

  HRESULT ReadConnector() { return (this->settings->*Kind::kGetConnector)(&connector); }
  HRESULT WriteConnector() { return (this->settings->*Kind::kSetConnector)(&connector); }
  void BuildTree() { this->tree->Build(this->parms, this->registers, connector); }
  void ReadBackTree() { this->tree->ReadBack(this->parms, this->registers, connector); }

  DWORD connector = 0;
};

}  // namespace board_pages
