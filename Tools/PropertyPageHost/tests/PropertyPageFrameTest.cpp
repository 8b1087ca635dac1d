/*
 * Drives the frame with a small COM object that holds one byte and a page that edits it through a
 * check box. A click travels from the box as a window message to the page, which marks itself
 * dirty, and through the site to the Apply button; applying writes the byte back into the object.
 * The page class is registered only during the first test, and the second test depends on its
 * absence.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/BuiltInClasses.h"
#include "Platform/DirectShow/Qt/CQtPropertyPage.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "Platform/Ui/WinUser.h"  // its window types live beside the page base's
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

namespace {

// {6A1F0000-0000-0000-0000-00000000AA01}
constexpr IID IID_ITestSetting = {0x6A1F0000, 0, 0, {0, 0, 0, 0, 0, 0, 0xAA, 0x01}};
constexpr CLSID CLSID_TestPage = {0x6A1F0000, 0, 0, {0, 0, 0, 0, 0, 0, 0xAA, 0x02}};

// The private contract between object and page: the page gets the object as a bare IUnknown and
// asks for this.
struct ITestSetting : IUnknown {
  virtual BYTE Get() = 0;
  virtual void Set(BYTE value) = 0;
};

// An object with one setting and one page for it.
class SettingObject : public CUnknown, public ITestSetting, public ISpecifyPropertyPages {
 public:
  SettingObject() : CUnknown("Setting object", nullptr) {}
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_ITestSetting) return GetInterface(static_cast<ITestSetting*>(this), object);
    if (iid == IID_ISpecifyPropertyPages)
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  BYTE Get() override { return value; }
  void Set(BYTE v) override {
    value = v;
    // Counts the writes, so a test can tell an Apply that stored the same value again from one
    // that did not reach the object.
    ++sets;
  }
  HRESULT GetPages(CAUUID* pages) override {
    pages->cElems = 1;
    // Allocated with CoTaskMemAlloc because the caller, here the frame's Open, frees the array
    // with CoTaskMemFree.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    pages->pElems[0] = CLSID_TestPage;
    return S_OK;
  }
  BYTE value = 0;
  int sets = 0;
};

class TestPage : public CQtPropertyPage {
 public:
  static constexpr UINT kClicked = 0x0111;
  TestPage() : CQtPropertyPage("Test page", nullptr, 102, 101) {}
  static CUnknown* Create(LPUNKNOWN, HRESULT*) { return new TestPage; }

 protected:
  HRESULT OnConnect(IUnknown* object) override {
    // The reference gained here is kept until OnDisconnect. An object without the interface makes
    // the connection fail.
    return object->QueryInterface(IID_ITestSetting, reinterpret_cast<void**>(&m_setting));
  }
  HRESULT OnDisconnect() override {
    if (m_setting != nullptr) m_setting->Release();
    // Cleared so that a second disconnect does not release the setting twice.
    m_setting = nullptr;
    return S_OK;
  }
  QWidget* CreatePageWidget(QWidget* parent) override {
    auto* widget = new QWidget(parent);
    auto* box = new QCheckBox(QStringLiteral("Add Sample Header"), widget);
    box->setObjectName(QStringLiteral("box"));
    // Setting the state from code does not emit clicked, so showing the stored value leaves the
    // page clean.
    box->setChecked(m_setting->Get() != 0);
    // The click reaches the page as a message of its window, as the controls' notifications do.
    QObject::connect(box, &QCheckBox::clicked, widget,
                     [this] { ReceiveMessage(PageWindow(), kClicked, 1000, 0); });
    (new QVBoxLayout(widget))->addWidget(box);
    return widget;
  }
  INT_PTR OnReceiveMessage(HWND, UINT message, WPARAM wParam, LPARAM) override {
    // Both the message and the control number 1000 have to match the ones sent by the click
    // handler above.
    if (message == kClicked && wParam == 1000) SetDirty();
    return 0;
  }
  HRESULT OnApplyChanges() override {
    m_setting->Set(PageWidget()->findChild<QCheckBox*>(QStringLiteral("box"))->isChecked() ? 1 : 0);
    return S_OK;
  }
  std::u16string GetTitle() override { return u"Bin File Settings"; }

 private:
  ITestSetting* m_setting = nullptr;
};

TEST(PropertyPageFrame, AppliesThePageOnlyWhileItIsDirty) {
  ztc::ui::testing::UiApplication();
  // Without this registration CoCreateInstance in Open could not find the page class.
  DWORD cookie = com::RegisterBuiltInClass(CLSID_TestPage, dshow::CreateBuiltIn<TestPage::Create>);
  ASSERT_NE(cookie, 0u);
  auto* object = new SettingObject;
  // The test holds its own reference, so the object outlives the frame and its counters can still
  // be read after the frame let go.
  object->NonDelegatingAddRef();
  {
    PropertyPageFrame frame;
    ASSERT_EQ(frame.Open(object->GetOwner()), S_OK);
    ASSERT_EQ(frame.PageCount(), 1);
    EXPECT_EQ(frame.Tabs()->tabText(0), QStringLiteral("Bin File Settings"));
    EXPECT_FALSE(frame.ApplyButton()->isEnabled());

    // Apply while clean changes nothing.
    frame.ApplyAll();
    EXPECT_EQ(object->sets, 0);

    // findChild searches all levels, which it has to, as the box sits in the page's widget inside
    // the tab's container.
    auto* box = frame.Tabs()->widget(0)->findChild<QCheckBox*>(QStringLiteral("box"));
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_TRUE(frame.ApplyButton()->isEnabled());
    frame.ApplyButton()->click();
    EXPECT_EQ(object->value, 1);
    EXPECT_EQ(object->sets, 1);
    EXPECT_FALSE(frame.ApplyButton()->isEnabled());
    // The button is disabled by now, and Qt ignores click() on a disabled button, so the count
    // stays at one.
    frame.ApplyButton()->click();
    EXPECT_EQ(object->sets, 1);
  }
  object->NonDelegatingRelease();
  // Takes the class away again, which lets the next test see it as not registered.
  CoRevokeClassObject(cookie);
}

TEST(PropertyPageFrame, ObjectWithoutPagesOpensNothing) {
  ztc::ui::testing::UiApplication();
  auto* object = new SettingObject;
  object->NonDelegatingAddRef();
  PropertyPageFrame frame;
  // The page class is not registered in this test: the page cannot be made.
  EXPECT_EQ(frame.Open(object->GetOwner()), REGDB_E_CLASSNOTREG);
  // The page that could not be made leaves no tab behind, and the frame stays usable.
  EXPECT_EQ(frame.PageCount(), 0);
  object->NonDelegatingRelease();
}

}  // namespace
