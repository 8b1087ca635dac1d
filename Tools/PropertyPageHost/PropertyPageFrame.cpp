/*
 * Hosts COM property pages inside a Qt dialog. Open asks the object for its page classes, then
 * gives each page a site, the object and a tab container before activating it. Pages report
 * changes through their site, which makes the frame query them all again and set the Apply button.
 * CloseAll undoes everything Open built and runs before a new Open, when the dialog finishes and
 * on destruction.
 */
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Platform/Com/ComApi.h"
#include "Platform/Com/ComObject.h"
#include "Platform/Com/OleString.h"
#include "Platform/DirectShow/Qt/QtWindowHandles.h"

// The page site of one page: a dirty page enables Apply.
class PropertyPageFrame::Site final
    : public com::Object<com::Implements<IPropertyPageSite, IID_IPropertyPageSite>> {
 public:
  explicit Site(PropertyPageFrame* frame) : Object(1), m_frame(frame) {}
  HRESULT OnStatusChange(DWORD flags) override {
    // The flag only triggers a fresh query of all pages, because one page turning clean says
    // nothing about the others.
    if (m_frame != nullptr && (flags & (PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_CLEAN))) m_frame->UpdateApply();
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* locale) override {
    if (locale == nullptr) return E_POINTER;
    *locale = 0x0409;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown** container) override {
    if (container != nullptr) *container = nullptr;
    return E_NOTIMPL;
  }
  // A page may hold its site longer than the frame wants it; after this call a late status change
  // does nothing.
  void Detach() { m_frame = nullptr; }

 private:
  ~Site() override = default;
  PropertyPageFrame* m_frame;
};

PropertyPageFrame::PropertyPageFrame(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Properties"));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  layout->addWidget(buttons);
  m_apply = buttons->button(QDialogButtonBox::Apply);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_apply->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // A failed page keeps the dialog open, so the user can correct the input and try again.
    if (SUCCEEDED(ApplyAll())) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_apply, &QPushButton::clicked, this, [this] { ApplyAll(); });
}

PropertyPageFrame::~PropertyPageFrame() {
  // Covers a frame destroyed without done(). The tab widget still exists here, as Qt deletes child
  // widgets later, and a second call finds nothing left to close.
  CloseAll();
}

HRESULT PropertyPageFrame::Open(IUnknown* object) {
  if (object == nullptr) return E_POINTER;
  CloseAll();
  ISpecifyPropertyPages* specify = nullptr;
  HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
  if (FAILED(hr)) return hr;
  CAUUID pages{0, nullptr};
  hr = specify->GetPages(&pages);
  specify->Release();
  if (FAILED(hr)) return hr;
  // Taken after the last early return, so that CloseAll has exactly one reference to give back.
  object->AddRef();
  m_object = object;
  // S_FALSE stays when no page is named. Otherwise the first failure is kept while the loop goes
  // on: if the second of three pages fails, two tabs appear and its error is returned.
  HRESULT result = pages.cElems == 0 ? S_FALSE : S_OK;
  for (ULONG i = 0; i < pages.cElems; ++i) {
    IPropertyPage* page = nullptr;
    hr = CoCreateInstance(pages.pElems[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                          reinterpret_cast<void**>(&page));
    if (FAILED(hr)) {
      if (result == S_OK) result = hr;
      continue;
    }
    auto* site = new Site(this);
    page->SetPageSite(site);
    IUnknown* objects[] = {m_object};
    hr = page->SetObjects(1, objects);
    PROPPAGEINFO info{};
    if (SUCCEEDED(hr)) hr = page->GetPageInfo(&info);
    if (FAILED(hr)) {
      // This page was never activated and is not in m_pages, so it is undone here, without
      // Deactivate.
      page->SetObjects(0, nullptr);
      page->SetPageSite(nullptr);
      site->Detach();
      site->Release();
      page->Release();
      if (result == S_OK) result = hr;
      continue;
    }
    auto* container = new QWidget;
    container->setMinimumSize(info.size.cx, info.size.cy);
    m_tabs->addTab(container,
                   QString::fromStdString(com::ToUtf8(info.pszTitle != nullptr ? info.pszTitle : u"")));
    // The page allocated the title for the caller to free; the tab already has its own copy.
    CoTaskMemFree(info.pszTitle);
    RECT rect{0, 0, info.size.cx, info.size.cy};
    page->Activate(dshow::qt::ToHwnd(container), &rect, TRUE);
    m_pages.push_back(Page{page, site});
  }
  CoTaskMemFree(pages.pElems);
  // A status change sent during Activate came before the page was in m_pages, so the button is set
  // once more.
  UpdateApply();
  return result;
}

void PropertyPageFrame::UpdateApply() {
  bool dirty = false;
  // IsPageDirty answers S_FALSE for a clean page, which SUCCEEDED would also accept, hence the
  // comparison with S_OK.
  for (const auto& page : m_pages) dirty = dirty || page.page->IsPageDirty() == S_OK;
  m_apply->setEnabled(dirty);
}

HRESULT PropertyPageFrame::ApplyAll() {
  HRESULT result = S_OK;
  // A failure does not stop the loop; later pages are still applied.
  for (const auto& page : m_pages) {
    HRESULT hr = page.page->Apply();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  UpdateApply();
  return result;
}

void PropertyPageFrame::done(int result) {
  // Both accept() and reject() arrive here, so the pages are closed for OK and Cancel alike.
  CloseAll();
  QDialog::done(result);
}

void PropertyPageFrame::CloseAll() {
  for (auto& page : m_pages) {
    // Deactivate lets the page remove its window before the container around it is deleted below.
    page.page->Deactivate();
    page.page->SetObjects(0, nullptr);
    page.page->SetPageSite(nullptr);
    page.site->Detach();
    page.site->Release();
    page.page->Release();
  }
  m_pages.clear();
  while (m_tabs->count() > 0) {
    QWidget* container = m_tabs->widget(0);
    m_tabs->removeTab(0);
    // removeTab only takes the widget out of the tabs and does not delete it.
    delete container;
  }
  if (m_object != nullptr) {
    m_object->Release();
    m_object = nullptr;
  }
}
