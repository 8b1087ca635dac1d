#pragma once
// The filter graph manager (CLSID_FilterGraph): holds the filters, connects them (directly, or through
// registered filters inserted by merit), runs, pauses and stops them downstream first, collects their events
// (one EC_COMPLETE once every renderer has completed), forwards seeking to the renderers and the video
// window calls to the renderer that has a window.
//
// Locks: m_lock (recursive) guards the filter list and the state and is held by the application's calls;
// m_eventLock guards the event queue and the completion count and is the only lock that a filter's
// notification takes, so streaming threads never wait for the application's calls. A Stop from a
// streaming thread while another Stop is under way returns at once.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/DirectShow/CUnknown.h"
#include "Platform/DirectShow/ControlInterfaces.h"
#include "Platform/DirectShow/CritSec.h"
#include "Platform/DirectShow/FilterInterfaces.h"

class CFilterGraph : public CUnknown,
                     public IGraphBuilder,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public IMediaSeeking,
                     public IVideoWindow,
                     public IBasicVideo2 {
 public:
  CFilterGraph(LPCSTR objectName, LPUNKNOWN outer, HRESULT* result);
  ~CFilterGraph() override;
  // A new graph manager with one reference for the caller.
  static HRESULT Create(REFIID iid, void** object);
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  HRESULT RemoveFilter(IBaseFilter* filter) override;
  HRESULT EnumFilters(IEnumFilters** filters) override;
  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
  HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override;
  HRESULT Reconnect(IPin* pin) override;
  HRESULT Disconnect(IPin* pin) override;
  HRESULT SetDefaultSyncSource() override;
  // IGraphBuilder
  HRESULT Connect(IPin* output, IPin* input) override;
  HRESULT Render(IPin* output) override;

  // IMediaControl
  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(LONG milliSecondsTimeout, OAFilterState* state) override;
  HRESULT StopWhenReady() override;

  // IMediaEvent(Ex)
  HRESULT GetEventHandle(OAEVENT* handle) override;
  HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG milliSecondsTimeout) override;
  HRESULT WaitForCompletion(LONG milliSecondsTimeout, LONG* eventCode) override;
  HRESULT CancelDefaultHandling(LONG eventCode) override;
  HRESULT RestoreDefaultHandling(LONG eventCode) override;
  HRESULT FreeEventParams(LONG eventCode, LONG_PTR param1, LONG_PTR param2) override;
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;
  HRESULT SetNotifyFlags(LONG noNotifyFlags) override;
  HRESULT GetNotifyFlags(LONG* noNotifyFlags) override;

  // IMediaEventSink
  HRESULT Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) override;

  // IMediaSeeking
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;

  // IVideoWindow (the renderer's)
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

  // IBasicVideo2 (the renderer's)
  HRESULT get_AvgTimePerFrame(REFTIME* time) override;
  HRESULT get_SourceWidth(LONG* width) override;
  HRESULT get_SourceHeight(LONG* height) override;
  HRESULT GetVideoSize(LONG* width, LONG* height) override;
  HRESULT GetPreferredAspectRatio(LONG* aspectX, LONG* aspectY) override;

 private:
  struct Member {
    IBaseFilter* filter;  // one reference
    std::u16string name;
  };
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };

  bool InGraph(IBaseFilter* filter);
  // The filters ordered so that every filter comes before the filters upstream of it.
  std::vector<IBaseFilter*> DownstreamFirst();
  std::vector<IBaseFilter*> Renderers();
  void StopFilters();
  void ResetCompletion();

  HRESULT ConnectVia(IPin* output, IPin* input, int depth);
  HRESULT RenderVia(IPin* output, int depth);
  HRESULT RenderThroughFilter(IPin* output, IBaseFilter* filter, int depth);
  HRESULT AddRegisteredFilter(const GUID& clsid, const std::u16string& name, IBaseFilter** filter);
  void RemoveAndDisconnect(IBaseFilter* filter);

  template <typename Interface>
  HRESULT FindInterface(REFIID iid, Interface** found);
  void QueueEvent(const Event& event);

  CCritSec m_lock;
  std::atomic<bool> m_bStopping{false};
  std::vector<Member> m_filters;
  FILTER_STATE m_state = State_Stopped;
  IReferenceClock* m_pClock = nullptr;  // one reference
  REFERENCE_TIME m_tStart = 0;          // clock time of stream time 0 while running
  REFERENCE_TIME m_tPausedAt = 0;       // stream time reached when paused or stopped
  double m_rate = 1.0;

  std::mutex m_eventLock;
  std::condition_variable m_eventArrived;
  std::deque<Event> m_events;
  bool m_defaultCompletion = true;
  bool m_completionSent = false;
  std::set<IBaseFilter*> m_awaitingCompletion;  // renderers that have not yet completed
  size_t m_renderersCounted = 0;
  OAHWND m_notifyWindow = 0;
  LONG m_notifyMessage = 0;
  LONG_PTR m_notifyInstance = 0;
  LONG m_notifyFlags = 0;
};
