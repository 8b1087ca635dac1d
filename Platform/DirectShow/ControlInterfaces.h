/*
 * Declares the COM interfaces, with their IIDs, through which an application runs a graph,
 * collects its events, seeks in it and places its video window. Nothing is implemented here: a
 * caller asks an object for one of these IIDs and then calls through the matching struct. An
 * application typically starts the graph with IMediaControl, then waits on IMediaEvent for the end
 * of playback and releases what each event carries. The order of the virtual methods fixes their
 * vtable slots, so reordering or inserting one breaks callers and implementers built against the
 * old order.
 */
#pragma once
// The interfaces an application drives a graph through: control, events, seeking, video window.

#include "Platform/DirectShow/DirectShowTypes.h"

// {56A868B1-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IMediaControl = {
    0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// State changes can finish after the call returns, because filters may complete a transition on
// their own threads. GetState is the call that waits for the outcome.
struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // VFW_S_STATE_INTERMEDIATE when a filter has not finished its transition within the time-out.
  virtual HRESULT GetState(LONG milliSecondsTimeout, OAFilterState* state) = 0;
  // Lets the filters cue data as in a pause before stopping, so a seek made while stopped can
  // still show its new frame.
  virtual HRESULT StopWhenReady() = 0;
};

// {56A868B6-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IMediaEvent = {
    0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
struct IMediaEvent : IUnknown {
  // The handle stays the property of the event object. A caller may wait on it but must not close
  // it.
  virtual HRESULT GetEventHandle(OAEVENT* handle) = 0;
  // E_ABORT when no event arrives within the time-out (negative: wait forever).
  virtual HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG milliSecondsTimeout) = 0;
  // Waits for EC_COMPLETE, EC_ERRORABORT or EC_USERABORT; E_ABORT on time-out.
  virtual HRESULT WaitForCompletion(LONG milliSecondsTimeout, LONG* eventCode) = 0;
  virtual HRESULT CancelDefaultHandling(LONG eventCode) = 0;
  virtual HRESULT RestoreDefaultHandling(LONG eventCode) = 0;
  // Pairs with GetEvent: pass back the same code and both parameters after handling an event,
  // since some events carry strings or interface references that leak otherwise.
  virtual HRESULT FreeEventParams(LONG eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
};

// {56A868C0-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IMediaEventEx = {
    0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Deriving from IMediaEvent keeps its slots first, so a pointer to this interface also serves
// where the base is expected.
struct IMediaEventEx : IMediaEvent {
  // The posted message only says that events are waiting. The receiver should call GetEvent with a
  // zero time-out until it fails, as several events may stand behind one message.
  virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
  virtual HRESULT SetNotifyFlags(LONG noNotifyFlags) = 0;
  virtual HRESULT GetNotifyFlags(LONG* noNotifyFlags) = 0;
};

// {7B785574-8C82-11CF-BC0C-00AA00AC74F6}: positions in 100 ns units.
inline constexpr GUID TIME_FORMAT_MEDIA_TIME = {
    0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

// {36B73880-C2C8-11CF-8B46-00805F6CEF60}
inline constexpr IID IID_IMediaSeeking = {
    0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
// Positions are integers in the current time format. Under TIME_FORMAT_MEDIA_TIME one second is
// 10,000,000.
struct IMediaSeeking : IUnknown {
  virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
  // The argument goes both ways: the caller sets the capability bits it wants and reads back those
  // that are present.
  virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT IsFormatSupported(const GUID* format) = 0;
  virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
  virtual HRESULT GetTimeFormat(GUID* format) = 0;
  virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
  // Changes the unit of the positions passed afterwards, so values saved under the previous format
  // must be converted first.
  virtual HRESULT SetTimeFormat(const GUID* format) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  // Flags are AM_SEEKING_SEEKING_FLAGS; AM_SEEKING_ReturnTime writes the resulting position back.
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
  virtual HRESULT SetRate(double rate) = 0;
  virtual HRESULT GetRate(double* rate) = 0;
};

// {56A868B2-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IMediaPosition = {
    0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Works in seconds held as a double, unlike IMediaSeeking: 1.5 here is 15,000,000 in 100 ns units
// there.
struct IMediaPosition : IUnknown {
  virtual HRESULT get_Duration(REFTIME* length) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
  virtual HRESULT get_StopTime(REFTIME* time) = 0;
  virtual HRESULT put_StopTime(REFTIME time) = 0;
  virtual HRESULT put_Rate(double rate) = 0;
  virtual HRESULT get_Rate(double* rate) = 0;
  // The answer is an OABOOL in a LONG, where true is -1, so compare with OAFALSE and not with 1.
  virtual HRESULT CanSeekForward(LONG* canSeek) = 0;
  virtual HRESULT CanSeekBackward(LONG* canSeek) = 0;
};

// {56A868B4-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IVideoWindow = {
    0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
struct IVideoWindow : IUnknown {
  virtual HRESULT put_WindowStyle(LONG style) = 0;
  virtual HRESULT get_WindowStyle(LONG* style) = 0;
  virtual HRESULT put_Visible(LONG visible) = 0;
  virtual HRESULT get_Visible(LONG* visible) = 0;
  virtual HRESULT put_Owner(OAHWND owner) = 0;  // 0 detaches the window from its owner
  virtual HRESULT get_Owner(OAHWND* owner) = 0;
  // The drain window receives the mouse and keyboard messages that reach the video window.
  virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
  virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
  virtual HRESULT put_FullScreenMode(LONG fullScreen) = 0;  // OATRUE / OAFALSE
  virtual HRESULT get_FullScreenMode(LONG* fullScreen) = 0;
  virtual HRESULT SetWindowForeground(LONG focus) = 0;
  // Position in the owner's client coordinates.
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
};

// {56A868B5-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IBasicVideo = {
    0x56A868B5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
struct IBasicVideo : IUnknown {
  // The time is in seconds per frame: 25 frames a second gives 0.04.
  virtual HRESULT get_AvgTimePerFrame(REFTIME* time) = 0;
  virtual HRESULT get_SourceWidth(LONG* width) = 0;
  virtual HRESULT get_SourceHeight(LONG* height) = 0;
  virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;  // the native size
};

// {329BB360-F6EA-11D1-9038-00A0C9697298}
inline constexpr IID IID_IBasicVideo2 = {
    0x329BB360, 0xF6EA, 0x11D1, {0x90, 0x38, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x98}};
struct IBasicVideo2 : IBasicVideo {
  // The shape to display can differ from the ratio of the pixel size: 720 by 576 video may be
  // meant for 4:3 or for 16:9.
  virtual HRESULT GetPreferredAspectRatio(LONG* aspectX, LONG* aspectY) = 0;
};
