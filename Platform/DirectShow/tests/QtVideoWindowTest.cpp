/*
 * Checks how received frames become Qt images and how the renderer's window behaves over its life.
 * The second test plays a short YUY2 stream into a window embedded in an owner widget, then moves
 * that window to full screen, back, and away from its owner. It drives the window through the
 * graph's IVideoWindow and inspects the Qt widget directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include "Platform/Com/ComApi.h"
#include "Platform/DirectShow/DirectShow.h"
#include "Platform/DirectShow/Qt/QtVideoWindow.h"
#include "Platform/DirectShow/Qt/QtWindowHandles.h"
#include "Platform/DirectShow/VideoMixingRenderer.h"
#include "Platform/Ui/Testing/UiTestApplication.h"
#include "TestFilters.h"

using namespace dstest;

namespace {

TEST(QtVideoWindow, FramesConvertToImagesByTheirSubtype) {
  dshow::VideoFrame frame;
  frame.width = 2;
  frame.height = 1;
  frame.subtype = MEDIASUBTYPE_YUY2;
  // The byte order is Y0, Cb, Y1, Cr. Luma 235 and 16 are the ends of the video range and must be
  // stretched to 255 and 0; chroma 128 means no colour.
  frame.data = {235, 128, 16, 128};  // white, black
  QImage image = dshow::qt::FrameToImage(frame);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(qRed(image.pixel(0, 0)), 255);
  EXPECT_EQ(qRed(image.pixel(1, 0)), 0);
  frame.data.resize(3);  // too short for one line
  EXPECT_TRUE(dshow::qt::FrameToImage(frame).isNull());
  // A sample one line short of its format (a decoded field) shows the lines it holds.
  frame.height = 2;
  // Two lines of two pixels would need 8 bytes; the 4 present make one full line, so the image is
  // 2 by 1.
  frame.data = {235, 128, 16, 128};
  image = dshow::qt::FrameToImage(frame);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(QSize(2, 1), image.size());
  frame.height = 1;
  frame.subtype = MEDIASUBTYPE_RGB24;
  // RGB24 stores blue, green, red, so 10, 20, 30 reads as red 30, green 20, blue 10. Two pixels
  // take 6 bytes, and the two zeros pad the line to a multiple of four.
  frame.data = {10, 20, 30, 40, 50, 60, 0, 0};
  image = dshow::qt::FrameToImage(frame);
  EXPECT_EQ(image.pixel(0, 0), qRgb(30, 20, 10));
}

TEST(QtVideoWindow, RendererShowsItsFramesInAWindowEmbeddedInTheOwner) {
  ztc::ui::testing::UiApplication();
  dshow::qt::InstallVideoWindow();
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  IBaseFilter* vmr = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VideoMixingRenderer, nullptr, CLSCTX_ALL, IID_IBaseFilter,
                             reinterpret_cast<void**>(&vmr)),
            S_OK);
  // The factory applies to renderers made while it is installed. Removing it only after the
  // renderer exists gives this one a window and leaves later ones without.
  dshow::SetVideoWindowFactory(nullptr);
  // 128 bytes are one YUY2 picture of 8 by 8 pixels at 2 bytes each, the size checked after the
  // run.
  TestSource* source = TestSource::Make(MEDIASUBTYPE_YUY2, 4, 128);
  graph->AddFilter(source, u"Source");
  graph->AddFilter(vmr, u"Renderer");
  IPin* input = nullptr;
  vmr->FindPin(u"VMR Input0", &input);
  ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), input, nullptr), S_OK);

  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  IVideoWindow* window = nullptr;
  graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
  // Set before the owner, because the surface receives the owner and the style together.
  window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  ASSERT_EQ(window->put_Owner(dshow::qt::ToOaHwnd(&owner)), S_OK);
  window->SetWindowPosition(10, 10, 160, 120);
  QList<QWidget*> children = owner.findChildren<QWidget*>();
  ASSERT_EQ(children.size(), 1);
  auto* video = dynamic_cast<dshow::qt::VideoWidget*>(children[0]);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->geometry(), QRect(10, 10, 160, 120));

  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  ASSERT_EQ(control->Run(), S_OK);
  LONG code = 0;
  ASSERT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  // Frames arrive on the streaming thread while this thread waits, so the pending events are
  // processed before the widget's image is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(video->CurrentImage().size(), QSize(8, 8));

  // Full screen is a window of its own that stays the owner's descendant (so that a modal owner does not
  // block it and it stacks in front of the owner); its double-clicks go to the message drain.
  QWidget drain;
  int drained = 0;
  struct Counter : QObject {
    int* count;
    explicit Counter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonDblClick) ++*count;
      // False lets the event go on to the drain as usual; the filter only counts it.
      return false;
    }
  } counter(&drained);
  drain.installEventFilter(&counter);
  window->put_MessageDrain(dshow::qt::ToOaHwnd(&drain));
  window->put_FullScreenMode(OATRUE);
  EXPECT_TRUE(video->isWindow());
  EXPECT_EQ(video->parentWidget(), &owner);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(video, &click);
  EXPECT_EQ(1, drained);
  window->put_FullScreenMode(OAFALSE);
  EXPECT_FALSE(video->isWindow());
  EXPECT_EQ(video->parentWidget(), &owner);
  // Detached from its owner, the window is hidden rather than left on the desktop with its last frame.
  window->put_Owner(0);
  // Without a parent the widget is also no longer deleted along with the owner.
  EXPECT_EQ(video->parentWidget(), nullptr);
  EXPECT_FALSE(video->isVisible());

  control->Stop();
  events->Release();
  control->Release();
  window->Release();
  input->Release();
  graph->Release();
  vmr->Release();
  source->Release();
  // Carries out deletions posted with deleteLater once the last references are gone, since no
  // event loop runs afterwards in this test to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
