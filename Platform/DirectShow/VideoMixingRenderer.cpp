/*
 * Ends a video branch of the graph: each sample accepted by the input pin is copied into a frame,
 * shown on an optional window surface and kept in a bounded queue that callers can read. Picture
 * size, aspect ratio and frame time are worked out on request from the pin's current media type.
 * Window settings are stored in the filter and passed on to the surface, so they read back the
 * same when there is none. The filter lock guards the media type, the window lock the surface and
 * its settings, and the frames lock the queue and its counter.
 */
#include "Platform/DirectShow/VideoMixingRenderer.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "Platform/DirectShow/Uuids.h"

namespace dshow {
namespace {
// Atomic because the factory may be installed on one thread while another creates a renderer. Null
// means that renderers get no window.
std::atomic<VideoWindowFactory> g_windowFactory{nullptr};
}
// The renderer reads the factory once, in its constructor, so a change affects only renderers
// created later.
void SetVideoWindowFactory(VideoWindowFactory factory) {
  g_windowFactory = factory;
}
VideoWindowFactory GetVideoWindowFactory() {
  return g_windowFactory;
}
}  // namespace dshow

namespace {

// The result points into the type's own format block and is valid only while that type is
// unchanged. The size is checked before each cast; a short block or another format gives null.
const BITMAPINFOHEADER* BitmapHeaderOf(const CMediaType& type) {
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return nullptr;
}

}  // namespace

// A negative height, which marks top-down rows, is accepted; the code that reads the size takes
// its absolute value.
bool CVideoMixingRenderer::IsRenderableType(const CMediaType& type) {
  if (type.majortype != MEDIATYPE_Video) return false;
  if (type.subtype != MEDIASUBTYPE_YUY2 && type.subtype != MEDIASUBTYPE_IYUV &&
      type.subtype != MEDIASUBTYPE_RGB24 && type.subtype != MEDIASUBTYPE_RGB32)
    return false;
  const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
  return header != nullptr && header->biWidth > 0 && header->biHeight != 0;
}

CVideoMixingRenderer::CVideoMixingRenderer(LPUNKNOWN outer, HRESULT* result, REFCLSID clsid)
    : CBaseFilter("Video mixing renderer", outer, &m_filterLock, clsid, result) {
  // The pin comes first because the position object is built on it. A constructor cannot return an
  // error, so a failed allocation is reported through result.
  m_pInput = new (std::nothrow) InputPin(this, result);
  if (m_pInput != nullptr)
    m_pPosition = new (std::nothrow) CPosPassThru("Renderer position", GetOwner(), result, m_pInput);
  if ((m_pInput == nullptr || m_pPosition == nullptr) && result != nullptr) *result = E_OUTOFMEMORY;
  // Without a factory m_surface stays empty, so each use of it has to test it first.
  if (auto factory = dshow::GetVideoWindowFactory()) m_surface = factory();
}

CVideoMixingRenderer::~CVideoMixingRenderer() {
  // Deleted before the pin it was constructed with.
  delete m_pPosition;
  delete m_pInput;
}

CUnknown* CVideoMixingRenderer::CreateVmr7(LPUNKNOWN outer, HRESULT* result) {
  return new (std::nothrow) CVideoMixingRenderer(outer, result, CLSID_VideoMixingRenderer);
}

CUnknown* CVideoMixingRenderer::CreateVmr9(LPUNKNOWN outer, HRESULT* result) {
  return new (std::nothrow) CVideoMixingRenderer(outer, result, CLSID_VideoMixingRenderer9);
}

HRESULT CVideoMixingRenderer::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IVideoWindow) return GetInterface(static_cast<IVideoWindow*>(this), object);
  if (iid == IID_IBasicVideo || iid == IID_IBasicVideo2)
    return GetInterface(static_cast<IBasicVideo2*>(this), object);
  if (iid == IID_IRecentVideoFrames) return GetInterface(static_cast<IRecentVideoFrames*>(this), object);
  // The position object has the same owner as this filter. Its delegating QueryInterface would go
  // to that owner and could come back here without end, so the non-delegating one is called.
  if ((iid == IID_IMediaSeeking || iid == IID_IMediaPosition) && m_pPosition != nullptr)
    return m_pPosition->NonDelegatingQueryInterface(iid, object);
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* CVideoMixingRenderer::GetPin(int n) {
  return n == 0 ? m_pInput : nullptr;
}

// Input pin.

CVideoMixingRenderer::InputPin::InputPin(CVideoMixingRenderer* filter, HRESULT* result)
    : CRenderedInputPin("VMR input pin", filter, &filter->m_filterLock, result, u"VMR Input0"),
      m_pRenderer(filter) {}

HRESULT CVideoMixingRenderer::InputPin::CheckMediaType(const CMediaType* type) {
  return IsRenderableType(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoMixingRenderer::InputPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Anything but S_OK stops the sample here, including the success code S_FALSE, which the base
  // class returns while flushing.
  if (hr != S_OK) return hr;
  // A format change that the upstream filter attached becomes the connection's type.
  if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType != nullptr) {
    // The pin shares the filter lock, under which CurrentGeometry reads this type from other
    // threads.
    CAutoLock lock(m_pLock);
    m_mt = *m_SampleProps.pMediaType;
  }
  dshow::VideoFrame frame;
  {
    // Held just long enough to read subtype and size together; copying the picture and drawing it
    // happen without the filter lock.
    CAutoLock lock(m_pLock);
    frame.subtype = m_mt.subtype;
    if (const BITMAPINFOHEADER* header = BitmapHeaderOf(m_mt)) {
      frame.width = header->biWidth;
      frame.height = std::abs(header->biHeight);
    }
  }
  if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TIMEVALID) frame.start = m_SampleProps.tStart;
  BYTE* data = nullptr;
  // A sample without data still goes on as a frame with an empty buffer, and is counted.
  if (SUCCEEDED(sample->GetPointer(&data)) && data != nullptr) {
    LONG length = sample->GetActualDataLength();
    if (length > 0) frame.data.assign(data, data + length);
  }
  m_pRenderer->Store(std::move(frame));
  return S_OK;
}

// Shows the frame before moving it into the queue, since the move empties it. The window lock is
// released before the frames lock is taken, so readers of the queue do not wait for drawing.
void CVideoMixingRenderer::Store(dshow::VideoFrame frame) {
  {
    std::lock_guard lock(m_windowLock);
    if (m_surface) m_surface->ShowFrame(frame);
  }
  std::lock_guard lock(m_framesLock);
  // Counts each frame stored, also those the queue has since dropped, so it can exceed the number
  // GetRecentFrames returns.
  ++m_frameCount;
  m_frames.push_back(std::move(frame));
  while (m_frames.size() > kKeptFrames) m_frames.pop_front();
}

// Geometry.

bool CVideoMixingRenderer::CurrentGeometry(Geometry* geometry) {
  // Held to the end, because type and header refer directly to the pin's media type, which Receive
  // may replace.
  CAutoLock lock(&m_filterLock);
  if (!m_pInput->IsConnected()) return false;
  const CMediaType& type = m_pInput->CurrentMediaType();
  const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
  if (header == nullptr) return false;
  geometry->width = header->biWidth;
  geometry->height = std::abs(header->biHeight);
  DWORD aspectX = 0, aspectY = 0;
  if (type.formattype == FORMAT_VideoInfo2) {
    auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
    aspectX = info->dwPictAspectRatioX;
    aspectY = info->dwPictAspectRatioY;
    geometry->avgTimePerFrame = info->AvgTimePerFrame;
  } else {
    // BitmapHeaderOf returned a header and the format is not FORMAT_VideoInfo2, so the block must
    // be a VIDEOINFOHEADER.
    geometry->avgTimePerFrame = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
  }
  // Both parts must be nonzero: this keeps the division below valid, and otherwise the pixel size
  // serves as the ratio.
  const bool pictureAspect = aspectX != 0 && aspectY != 0;
  // A sample of one field holds half the picture's lines: it is shown as a frame of twice its lines. The
  // field flags alone do not tell (they are also set on progressive pictures); the aspect ratio does.
  const DWORD fields = AMINTERLACE_IsInterlaced | AMINTERLACE_1FieldPerSample;
  if (pictureAspect && type.formattype == FORMAT_VideoInfo2 &&
      (reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->dwInterlaceFlags & fields) == fields) {
    const double pictureRatio = static_cast<double>(aspectX) / aspectY;
    const double asField = static_cast<double>(geometry->width) / geometry->height;
    // Doubles the lines when that brings the shape nearer to the stated ratio. For 4:3 (1.333),
    // 720x288 gives 2.5, halved 1.25, which is closer, so the height becomes 576. A 720x576
    // picture with the same flags gives 1.25, halved 0.625, which is further off, so it stays at
    // 576.
    if (std::abs(asField / 2 - pictureRatio) < std::abs(asField - pictureRatio)) geometry->height *= 2;
  }
  geometry->aspectX = pictureAspect ? static_cast<LONG>(aspectX) : geometry->width;
  geometry->aspectY = pictureAspect ? static_cast<LONG>(aspectY) : geometry->height;
  return true;
}

// The format holds the time in units of 100 ns: 400000 becomes 0.04 seconds, or 25 frames a
// second.
HRESULT CVideoMixingRenderer::get_AvgTimePerFrame(REFTIME* time) {
  if (time == nullptr) return E_POINTER;
  Geometry geometry;
  if (!CurrentGeometry(&geometry)) return VFW_E_NOT_CONNECTED;
  *time = static_cast<double>(geometry.avgTimePerFrame) / 1e7;
  return S_OK;
}

// The local height only satisfies GetVideoSize, which rejects null pointers; a null width is
// caught there too.
HRESULT CVideoMixingRenderer::get_SourceWidth(LONG* width) {
  LONG height;
  return GetVideoSize(width, &height);
}

HRESULT CVideoMixingRenderer::get_SourceHeight(LONG* height) {
  LONG width;
  return GetVideoSize(&width, height);
}

HRESULT CVideoMixingRenderer::GetVideoSize(LONG* width, LONG* height) {
  if (width == nullptr || height == nullptr) return E_POINTER;
  Geometry geometry;
  if (!CurrentGeometry(&geometry)) return VFW_E_NOT_CONNECTED;
  *width = geometry.width;
  *height = geometry.height;
  return S_OK;
}

HRESULT CVideoMixingRenderer::GetPreferredAspectRatio(LONG* aspectX, LONG* aspectY) {
  if (aspectX == nullptr || aspectY == nullptr) return E_POINTER;
  Geometry geometry;
  if (!CurrentGeometry(&geometry)) return VFW_E_NOT_CONNECTED;
  *aspectX = geometry.aspectX;
  *aspectY = geometry.aspectY;
  return S_OK;
}

// Frames kept.

HRESULT CVideoMixingRenderer::GetFrameCount(LONG* count) {
  if (count == nullptr) return E_POINTER;
  std::lock_guard lock(m_framesLock);
  *count = m_frameCount;
  return S_OK;
}

// Copies the frames with their picture data, oldest first. The caller's vector is then independent
// of the queue, but Store waits while the copy is made.
HRESULT CVideoMixingRenderer::GetRecentFrames(std::vector<dshow::VideoFrame>* frames) {
  if (frames == nullptr) return E_POINTER;
  std::lock_guard lock(m_framesLock);
  frames->assign(m_frames.begin(), m_frames.end());
  return S_OK;
}

// Video window.

HRESULT CVideoMixingRenderer::put_WindowStyle(LONG style) {
  std::lock_guard lock(m_windowLock);
  m_style = style;
  // The surface takes style and owner in one call, so this method and put_Owner both send the
  // stored pair. Their order does not matter for the final state.
  if (m_surface) m_surface->SetOwner(m_owner, m_style);
  return S_OK;
}

HRESULT CVideoMixingRenderer::get_WindowStyle(LONG* style) {
  if (style == nullptr) return E_POINTER;
  std::lock_guard lock(m_windowLock);
  *style = m_style;
  return S_OK;
}

HRESULT CVideoMixingRenderer::put_Visible(LONG visible) {
  std::lock_guard lock(m_windowLock);
  // Any nonzero value is stored as OATRUE, so a caller that sets 1 does not read 1 back.
  m_visible = visible ? OATRUE : OAFALSE;
  if (m_surface) m_surface->SetVisible(m_visible == OATRUE);
  return S_OK;
}

HRESULT CVideoMixingRenderer::get_Visible(LONG* visible) {
  if (visible == nullptr) return E_POINTER;
  std::lock_guard lock(m_windowLock);
  *visible = m_visible;
  return S_OK;
}

HRESULT CVideoMixingRenderer::put_Owner(OAHWND owner) {
  std::lock_guard lock(m_windowLock);
  // Stored as a plain handle: the filter takes no ownership of the window and does not check that
  // it exists.
  m_owner = owner;
  if (m_surface) m_surface->SetOwner(m_owner, m_style);
  return S_OK;
}

HRESULT CVideoMixingRenderer::get_Owner(OAHWND* owner) {
  if (owner == nullptr) return E_POINTER;
  std::lock_guard lock(m_windowLock);
  *owner = m_owner;
  return S_OK;
}

HRESULT CVideoMixingRenderer::put_MessageDrain(OAHWND drain) {
  std::lock_guard lock(m_windowLock);
  m_drain = drain;
  if (m_surface) m_surface->SetMessageDrain(m_drain);
  return S_OK;
}

HRESULT CVideoMixingRenderer::get_MessageDrain(OAHWND* drain) {
  if (drain == nullptr) return E_POINTER;
  std::lock_guard lock(m_windowLock);
  *drain = m_drain;
  return S_OK;
}

HRESULT CVideoMixingRenderer::put_FullScreenMode(LONG fullScreen) {
  std::lock_guard lock(m_windowLock);
  m_fullScreen = fullScreen ? OATRUE : OAFALSE;
  // The stored position is left alone here, so GetWindowPosition gives the same rectangle in full
  // screen as before.
  if (m_surface) m_surface->SetFullScreen(m_fullScreen == OATRUE);
  return S_OK;
}

HRESULT CVideoMixingRenderer::get_FullScreenMode(LONG* fullScreen) {
  if (fullScreen == nullptr) return E_POINTER;
  std::lock_guard lock(m_windowLock);
  *fullScreen = m_fullScreen;
  return S_OK;
}

// An action, not a setting: nothing is stored, and without a surface it succeeds with no effect.
HRESULT CVideoMixingRenderer::SetWindowForeground(LONG focus) {
  std::lock_guard lock(m_windowLock);
  if (m_surface) m_surface->BringToFront(focus != OAFALSE);
  return S_OK;
}

HRESULT CVideoMixingRenderer::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
  // Checked before anything is stored, so a rejected call leaves the old position in place. Zero
  // is allowed, and GetWindowPosition treats it as not placed.
  if (width < 0 || height < 0) return E_INVALIDARG;
  std::lock_guard lock(m_windowLock);
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  if (m_surface) m_surface->SetPosition(left, top, width, height);
  return S_OK;
}

HRESULT CVideoMixingRenderer::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
  Geometry geometry;
  // Called before the window lock is taken, so this method never holds the filter lock and the
  // window lock together. When it fails, geometry stays unset and is not read: an unplaced window
  // then reports size 0. Width and height are decided separately, so a stored 0 by 300 with a
  // 720x576 video reads back as 720 by 300.
  bool connected = CurrentGeometry(&geometry);
  std::lock_guard lock(m_windowLock);
  *left = m_left;
  *top = m_top;
  // Until it is placed, the window takes the video's native size.
  *width = m_width == 0 && connected ? geometry.width : m_width;
  *height = m_height == 0 && connected ? geometry.height : m_height;
  return S_OK;
}
