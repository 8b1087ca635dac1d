#pragma once
// The video mixing renderers 7 and 9 (one class, two class identifiers): a renderer with one input pin
// "VMR Input0" that takes uncompressed video (YUY2, IYUV, RGB24, RGB32 in a VIDEOINFOHEADER or
// VIDEOINFOHEADER2 block), shows each frame as it arrives in its video window (IVideoWindow) when the
// user-interface layer provides one, and keeps the most recent frames in memory (IRecentVideoFrames).
// IBasicVideo2 gives the native size and aspect ratio; seeking passes upstream; at end of stream it
// reports EC_COMPLETE.

#include <deque>
#include <memory>
#include <mutex>

#include "Platform/DirectShow/CBaseFilter.h"
#include "Platform/DirectShow/CPosPassThru.h"
#include "Platform/DirectShow/CRenderedInputPin.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/VideoWindowSurface.h"

// {7E9C4A51-3F0B-4C8E-9B21-56D0A4C3E817}: what tests read the renderer's frames through.
inline constexpr IID IID_IRecentVideoFrames = {
    0x7E9C4A51, 0x3F0B, 0x4C8E, {0x9B, 0x21, 0x56, 0xD0, 0xA4, 0xC3, 0xE8, 0x17}};
struct IRecentVideoFrames : IUnknown {
  // Frames received since the filter was made.
  virtual HRESULT GetFrameCount(LONG* count) = 0;
  // The newest frames kept, oldest first (at most kKeptFrames).
  virtual HRESULT GetRecentFrames(std::vector<dshow::VideoFrame>* frames) = 0;
};

class CVideoMixingRenderer : public CBaseFilter,
                             public IVideoWindow,
                             public IBasicVideo2,
                             public IRecentVideoFrames {
 public:
  static constexpr size_t kKeptFrames = 8;

  CVideoMixingRenderer(LPUNKNOWN outer, HRESULT* result, REFCLSID clsid);
  ~CVideoMixingRenderer() override;
  static CUnknown* CreateVmr7(LPUNKNOWN outer, HRESULT* result);
  static CUnknown* CreateVmr9(LPUNKNOWN outer, HRESULT* result);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  // IVideoWindow
  HRESULT put_WindowStyle(LONG style) override;
  HRESULT get_WindowStyle(LONG* style) override;
  HRESULT put_Visible(LONG visible) override;
  HRESULT get_Visible(LONG* visible) override;
  HRESULT put_Owner(OAHWND owner) override;
  HRESULT get_Owner(OAHWND* owner) override;
  HRESULT put_MessageDrain(OAHWND drain) override;
  HRESULT get_MessageDrain(OAHWND* drain) override;
  HRESULT put_FullScreenMode(LONG fullScreen) override;
  HRESULT get_FullScreenMode(LONG* fullScreen) override;
  HRESULT SetWindowForeground(LONG focus) override;
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
  HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;

  // IBasicVideo2: VFW_E_NOT_CONNECTED before the input is connected.
  HRESULT get_AvgTimePerFrame(REFTIME* time) override;
  HRESULT get_SourceWidth(LONG* width) override;
  HRESULT get_SourceHeight(LONG* height) override;
  HRESULT GetVideoSize(LONG* width, LONG* height) override;
  HRESULT GetPreferredAspectRatio(LONG* aspectX, LONG* aspectY) override;

  // IRecentVideoFrames
  HRESULT GetFrameCount(LONG* count) override;
  HRESULT GetRecentFrames(std::vector<dshow::VideoFrame>* frames) override;

  // The input pin's accepted types; the native size and aspect of a type.
  static bool IsRenderableType(const CMediaType& type);

 private:
  class InputPin : public CRenderedInputPin {
   public:
    InputPin(CVideoMixingRenderer* filter, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveCanBlock() override { return S_FALSE; }

   private:
    CVideoMixingRenderer* m_pRenderer;
  };

  struct Geometry {
    LONG width = 0, height = 0, aspectX = 0, aspectY = 0;
    REFERENCE_TIME avgTimePerFrame = 0;
  };
  bool CurrentGeometry(Geometry* geometry);
  void Store(dshow::VideoFrame frame);

  CCritSec m_filterLock;
  InputPin* m_pInput = nullptr;
  CPosPassThru* m_pPosition = nullptr;

  std::mutex m_windowLock;  // guards the window properties and the surface
  std::unique_ptr<dshow::VideoWindowSurface> m_surface;
  LONG m_style = WS_OVERLAPPEDWINDOW;
  LONG m_visible = OATRUE;
  OAHWND m_owner = 0;
  OAHWND m_drain = 0;
  LONG m_fullScreen = OAFALSE;
  LONG m_left = 0, m_top = 0, m_width = 0, m_height = 0;

  std::mutex m_framesLock;  // guards the frames kept
  std::deque<dshow::VideoFrame> m_frames;
  LONG m_frameCount = 0;
};
