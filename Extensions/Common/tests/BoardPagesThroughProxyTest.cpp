// The three pages on the filters of a simulated board, opened as PropertyPageHost opens them: the filter
// found by kind and board index through the system device enumerator, its pages named by the proxy, each
// page on the board control interface that the proxy aggregates, with the driver behind it. Values of every
// kind of item are edited, applied and read back from the board. The pages are the plug-ins' own, so the
// test knows them only as windows: the tree's view (id 30000) and the editors in it, whose ids are the
// items' ids and whose places are the rows' value columns.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <memory>

#include "Driver/tests/FirmwareImages.h"
#include "Driver/tests/SimulatedBoard.h"
#include "Extensions/Common/PageIds.h"
#include "Include/BoardSettings.h"
#include "Platform/Board/BoardRegistry.h"
#include "Platform/Board/Chip/CodecChip.h"
#include "Platform/Board/EvaluationBoard.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/FilterInterfaces.h"
#include "Platform/DirectShow/Uuids.h"
#include "Platform/Streaming/DeviceControl.h"
#include "Platform/Testing/TestEnvironment.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/MessageBoxScript.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "Tools/PropertyPageHost/HostObject.h"
#include "Tools/PropertyPageHost/PropertyPageFrame.h"

namespace {

using namespace board_pages;

constexpr int kEph = 23;
constexpr int kLevels = 30;
constexpr int kProgression = 53;
constexpr int kTarget = 50;
constexpr int kQuantization = 59;
constexpr int kPllLow = 65;
constexpr int kMemoryFrame = 73;
// A writable range of the chips' address space.
constexpr DWORD kWritableAddress = 0x00100000;

class BoardPagesThroughProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    ztc::ui::testing::UiApplication();
    tressil::testing::WriteMachineDescription("board two-chip-sd\n");
    tressil::testing::WriteRawFirmware();
    CoInitialize(nullptr);
    for (const char* plugin : {"Quorrel.so", "Pellor.so", "Cabrix.so"})
      ASSERT_EQ(ztc::testing::RegisterPlugin(plugin), S_OK) << plugin;
    frame_ = std::make_unique<PropertyPageFrame>();
  }
  void TearDown() override {
    frame_.reset();
    if (control_) control_->Stop();
    control_.Release();
    graph_.Release();
    filters_.clear();
    ztc::ks::ShutdownDevices();
    CoUninitialize();
  }

  // The filter of the kind on the board, as PropertyPageHost finds it.
  IUnknown* BoardFilter(const char* kind, const char* board = "0") {
    IUnknown* object = nullptr;
    std::string error;
    EXPECT_EQ(CreateHostObject({kind, board}, &object, &error), S_OK) << error;
    if (object == nullptr) return nullptr;
    filters_.emplace_back();
    filters_.back().Attach(object);
    return object;
  }
  template <typename I>
  CComPtr<I> Settings(IUnknown* filter, REFIID iid) {
    CComPtr<I> settings;
    EXPECT_EQ(filter->QueryInterface(iid, reinterpret_cast<void**>(&settings)), S_OK);
    return settings;
  }
  // The filter's pages in a shown and active frame, as the host shows them.
  HRESULT OpenPages(IUnknown* filter) {
    const HRESULT hr = frame_->Open(filter);
    EXPECT_EQ(frame_->PageCount(), 1);
    frame_->show();
    frame_->activateWindow();
    QApplication::setActiveWindow(frame_.get());
    (void)QTest::qWaitForWindowActive(frame_.get());
    return hr;
  }
  PropertyPageFrame& Frame() { return *frame_; }
  // The view of the page's tree.
  QWidget* View() {
    if (frame_->Tabs()->count() == 0) return nullptr;
    for (QWidget* widget : frame_->Tabs()->widget(0)->findChildren<QWidget*>())
      if (GetDlgCtrlID(widget) == 30000) return widget;
    return nullptr;
  }
  // The editor of the item with that id, null when the tree has no such item.
  QWidget* Editor(int id) {
    QWidget* view = View();
    return view != nullptr ? GetDlgItem(view, id) : nullptr;
  }
  // The value column of the item's row in the view, which is scrolled until the row shows; empty when it
  // never does.
  QRect ShowRow(int id) {
    QWidget* editor = Editor(id);
    QWidget* view = View();
    if (editor == nullptr || view == nullptr) return QRect();
    for (int step = 0; step < 60; ++step) {
      QApplication::processEvents();
      const QRect row = editor->geometry();
      if (!row.isEmpty() && row.top() >= 0 && row.center().y() < view->height() - 2) return row;
      const bool below = row.top() >= view->height() / 2;
      QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(),
                        QPoint(0, below ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(view, &wheel);
    }
    return QRect();
  }
  // A click on the row's value column, as the user makes one.
  void ClickValue(int id) {
    const QRect row = ShowRow(id);
    ASSERT_FALSE(row.isEmpty()) << "row " << id << " never showed";
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 8, row.center().y()));
    ASSERT_TRUE(Editor(id)->hasFocus()) << id;
  }
  // A click on the expand box of the item's row.
  void Expand(int id) {
    const QRect row = ShowRow(id);
    ASSERT_FALSE(row.isEmpty()) << "row " << id << " never showed";
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(8, row.top() + 9));
  }
  // A click on a category row's label at the top of the view: the selection moves, no edit begins.
  void ClickTopRow() {
    QApplication::processEvents();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
  }
  void Type(int id, const QString& text) {
    ClickValue(id);
    if (auto* edit = qobject_cast<QLineEdit*>(Editor(id))) {
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
  }
  void Choose(int id, int entry) {
    ClickValue(id);
    if (auto* list = qobject_cast<QComboBox*>(Editor(id))) list->setCurrentIndex(list->findData(entry));
  }
  // A click on the box of a check-box row in its editor.
  void Toggle(int id) {
    ClickValue(id);
    QWidget* box = Editor(id);
    box->repaint();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
  }
  HRESULT Apply() { return frame_->ApplyAll(); }
  void PressOk() { QTest::mouseClick(frame_->OkButton(), Qt::LeftButton); }
  void Screenshot(const std::string& name) {
    const std::filesystem::path folder = ztc::testing::BinaryDir().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    frame_->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
  }

  // Capture feeding render on the board, paused: the render pin holds a chip.
  void PauseCaptureIntoRender(IUnknown* capture, IUnknown* render) {
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)), S_OK);
    CComPtr<IBaseFilter> from;
    CComPtr<IBaseFilter> to;
    ASSERT_EQ(capture->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&from)), S_OK);
    ASSERT_EQ(render->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&to)), S_OK);
    ASSERT_EQ(graph_->AddFilter(from, u"Capture"), S_OK);
    ASSERT_EQ(graph_->AddFilter(to, u"Render"), S_OK);
    CComPtr<IPin> out;
    CComPtr<IPin> in;
    ASSERT_EQ(from->FindPin(u"Pin 0", &out), S_OK);
    ASSERT_EQ(to->FindPin(u"Pin 0", &in), S_OK);
    ASSERT_EQ(graph_->ConnectDirect(out, in, nullptr), S_OK);
    ASSERT_EQ(control_->Pause(), S_OK);
  }

  ztc::ui::MessageBoxScript boxes;

 private:
  std::unique_ptr<PropertyPageFrame> frame_;
  std::vector<CComPtr<IUnknown>> filters_;
  CComPtr<IGraphBuilder> graph_;
  CComPtr<IMediaControl> control_;
};

TEST_F(BoardPagesThroughProxy, TheCapturePageWritesEveryKindOfValueToTheBoard) {
  IUnknown* filter = BoardFilter("capture");
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(OpenPages(filter), S_OK);
  EXPECT_EQ(Frame().Tabs()->tabText(0), "TRESSIL Encoder Parameters");
  Screenshot("BoardPages-capture-board-0");
  // Both chips idle: one encoder group and the two PLL groups.
  ASSERT_NE(Editor(kPllLow), nullptr);
  ASSERT_NE(Editor(kChipOffset + kPllLow), nullptr);
  Toggle(kEph);
  Choose(kProgression, 56);  // RPCL
  Type(kLevels, "3");
  Type(kPllLow, "0x0021");  // the chip keeps eight bits of each PLL register
  EXPECT_EQ(Apply(), S_OK);
  EXPECT_TRUE(boxes.Calls().empty());

  CComPtr<ICaptureBoardSettings> settings =
      Settings<ICaptureBoardSettings>(filter, IID_ICaptureBoardSettings);
  tCaptureBoardParms parms{};
  ASSERT_EQ(settings->GetEncoderParams(&parms), S_OK);
  for (const tZtcKelEncoderType2Parms& half : parms.encoder) {
    EXPECT_EQ(half.codeStreamFormat & 0x10, 0x10);
    EXPECT_EQ(+half.progressionOrder, 2);
    EXPECT_EQ(+half.transformLevels, 3);
  }
  tChipRegisterBlock block{};
  ASSERT_EQ(settings->GetChipRegisters(&block), S_OK);
  EXPECT_EQ(+block.chip[0].pllLow, 0x0021);
}

TEST_F(BoardPagesThroughProxy, TheCodecPageWritesEveryKindOfValueToTheBoard) {
  IUnknown* filter = BoardFilter("codec");
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(OpenPages(filter), S_OK);
  EXPECT_EQ(Frame().Tabs()->tabText(0), "TRESSIL Codec Parameters");
  Toggle(kEph);
  Choose(kPrecisionList, 82);  // 12-bit
  Type(kTarget, "0x00012345");
  Type(kQuantization, "17");
  EXPECT_EQ(Apply(), S_OK);
  EXPECT_TRUE(boxes.Calls().empty());

  CComPtr<ICodecBoardSettings> settings = Settings<ICodecBoardSettings>(filter, IID_ICodecBoardSettings);
  tCodecBoardParms parms{};
  ASSERT_EQ(settings->GetCodecParams(&parms), S_OK);
  EXPECT_EQ(parms.encoder.codeStreamFormat & 0x10, 0x10);
  EXPECT_EQ(+parms.encoder.precision, 2);
  EXPECT_EQ(RateTarget(parms.encoder), 0x12345u);
  EXPECT_EQ(+parms.encoder.quantization, 17);
}

// The render tree has no check box and no decimal edit; its hexadecimal edits are the chip's, shown while
// the render pin holds a chip.
TEST_F(BoardPagesThroughProxy, TheRenderPageWritesItsListsAndTheChipMemory) {
  IUnknown* capture = BoardFilter("capture");
  IUnknown* render = BoardFilter("render");
  ASSERT_TRUE(capture && render);
  PauseCaptureIntoRender(capture, render);
  ASSERT_EQ(OpenPages(render), S_OK);
  EXPECT_EQ(Frame().Tabs()->tabText(0), "TRESSIL Decoder Parameters");
  const int chip = Editor(kMemoryFrame) != nullptr ? 0 : 1;
  const int offset = chip * kChipOffset;
  ASSERT_NE(Editor(offset + kMemoryFrame), nullptr);
  Type(offset + kMemoryFrame, QString::asprintf("0x%08X", kWritableAddress));
  EXPECT_EQ(Apply(), S_OK);  // the window moves; nothing is written to memory
  Expand(offset + kMemoryFrame);
  Type(offset + kMemoryWordItem + 2, "0xC0DE0002");
  Choose(kRenderConnectorList, 76);
  EXPECT_EQ(Apply(), S_OK);
  EXPECT_TRUE(boxes.Calls().empty());

  CComPtr<IRenderBoardSettings> settings = Settings<IRenderBoardSettings>(render, IID_IRenderBoardSettings);
  tChipRegisterBlock block{};
  block.chip[0].memoryAddress = block.chip[1].memoryAddress = kWritableAddress;
  ASSERT_EQ(settings->GetChipRegisters(&block), S_OK);
  EXPECT_EQ(DWORD{block.chip[chip].memory[2]}, 0xC0DE0002u);
  DWORD connector = 0;
  ASSERT_EQ(settings->GetVideoOutMode(&connector), S_OK);
  EXPECT_EQ(connector, 2u);
}

// The board index counts the boards in the device enumerator's order: the page of board 1 writes to board 1.
TEST_F(BoardPagesThroughProxy, TheBoardIndexNamesTheBoard) {
  tressil::testing::WriteMachineDescription("board two-chip-sd\nboard two-chip-sd\n");
  IUnknown* filter = BoardFilter("capture", "1");
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(OpenPages(filter), S_OK);
  Type(kPllLow, "0x0021");
  EXPECT_EQ(Apply(), S_OK);
  ASSERT_EQ(board::LiveBoards().size(), 2u);
  EXPECT_EQ(board::LiveBoard(1)->Chip(0)->ReadHostRegister(board::chipreg::kPllLow) & 0xFF, 0x21u);
  EXPECT_NE(board::LiveBoard(0)->Chip(0)->ReadHostRegister(board::chipreg::kPllLow) & 0xFF, 0x21u);
  IUnknown* missing = nullptr;
  std::string error;
  EXPECT_EQ(CreateHostObject({"capture", "2"}, &missing, &error), E_FAIL);
  EXPECT_EQ(error, "no capture filter of board 2");
}

// A bare click in the fresh tree commits the marker check boxes unchanged: OK sends the driver nothing.
class OkWithoutAChange : public BoardPagesThroughProxy, public ::testing::WithParamInterface<const char*> {};

TEST_P(OkWithoutAChange, SendsNoPropertySetToTheDriver) {
  IUnknown* filter = BoardFilter(GetParam());
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(OpenPages(filter), S_OK);
  const ULONG before = ztc::ks::PropertySetRequests();
  ClickTopRow();
  PressOk();
  EXPECT_FALSE(Frame().isVisible());
  EXPECT_EQ(ztc::ks::PropertySetRequests(), before);
}

INSTANTIATE_TEST_SUITE_P(BoardFilters, OkWithoutAChange, ::testing::Values("capture", "codec", "render"));

}  // namespace
