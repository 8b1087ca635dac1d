#pragma once
// The frame that shows the property pages an object names (ISpecifyPropertyPages): one tab a page, with
// OK, Cancel and Apply. Apply is enabled while a page is dirty and applies every page; OK applies and closes.

#include <QDialog>
#include <vector>

#include "Platform/DirectShow/PropertyPageInterfaces.h"

class QPushButton;
class QTabWidget;

class PropertyPageFrame : public QDialog {
 public:
  explicit PropertyPageFrame(QWidget* parent = nullptr);
  ~PropertyPageFrame() override;

  // Creates and activates the object's pages; S_FALSE when it names none, the failure of the first page that
  // cannot be made otherwise.
  HRESULT Open(IUnknown* object);
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  QTabWidget* Tabs() const { return m_tabs; }
  QPushButton* ApplyButton() const { return m_apply; }
  QPushButton* OkButton() const { return m_ok; }

  // Applies every page; the first failure is returned (and shown nowhere: the pages report their own).
  HRESULT ApplyAll();

 protected:
  void done(int result) override;

 private:
  class Site;
  void UpdateApply();
  void CloseAll();

  struct Page {
    IPropertyPage* page;
    Site* site;
  };
  QTabWidget* m_tabs;
  QPushButton* m_apply;
  QPushButton* m_ok;
  std::vector<Page> m_pages;
  IUnknown* m_object = nullptr;
};
