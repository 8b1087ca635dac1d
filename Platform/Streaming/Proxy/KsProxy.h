#pragma once
// The user-side proxy of a kernel-streaming filter: a media graph filter that stands for one board filter,
// with one pin per pin descriptor, IKsPropertySet over the filter's property requests, the interface handlers
// registered for its property sets aggregated into it, and the property pages registered for those sets.
//
// Registry (HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control):
//   MediaInterfaces\{set}        "IID": the interface the handler answers (REG_BINARY GUID or REG_SZ text);
//                                the handler is the COM class whose class id is the set GUID.
//   MediaSets\{set}\PropertyPages\{page class id}   one subkey per page.
//
// A pin's kernel pin is created with the connection format when the connection completes and closed when it
// breaks; the graph's stop, pause and run step it through the kernel states.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/DirectShow/CBaseFilter.h"
#include "Platform/DirectShow/CPosPassThru.h"
#include "Platform/DirectShow/CBaseInputPin.h"
#include "Platform/DirectShow/CBaseOutputPin.h"
#include "Platform/DirectShow/CRenderedInputPin.h"
#include "Platform/DirectShow/KsInterfaces.h"
#include "Platform/DirectShow/PropertyPageInterfaces.h"
#include "Platform/Streaming/DeviceControl.h"

namespace ksproxy {

// {17CCA71B-ECD7-11D0-B908-00A0C9223196}
inline constexpr CLSID CLSID_Proxy = {
    0x17CCA71B, 0xECD7, 0x11D0, {0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// A connection format from a media type: the 64-byte header, then the format block.
std::vector<ULONGLONG> FormatFromMediaType(const AM_MEDIA_TYPE& type);
HRESULT MediaTypeFromFormat(const KSDATAFORMAT* format, ULONG size, CMediaType* type);

class CKsProxyFilter;

// What both pin kinds share: the descriptor, the kernel pin and the state steps.
class KsPinPart {
 public:
  KsPinPart(CKsProxyFilter& filter, ULONG id, ztc::ks::PinInfo info)
      : owner(filter), pinId(id), pinInfo(std::move(info)) {}
  HRESULT CheckType(const CMediaType* type) const;
  HRESULT TypeAt(int position, CMediaType* type) const;
  // The pin's data ranges as the driver has them now: a driver may rebuild a range, for example an output
  // range that follows the format of a connected input.
  std::vector<std::vector<UCHAR>> CurrentRanges() const;
  HRESULT CreateKernelPin(const CMediaType& type);
  void CloseKernelPin();
  HRESULT SetState(KSSTATE state);

  CKsProxyFilter& owner;
  const ULONG pinId;
  const ztc::ks::PinInfo pinInfo;
  std::atomic<ztc::ks::KsHandle> kernelPin{0};
};

class CKsProxyOutputPin final : public CBaseOutputPin, public IKsPin {
 public:
  CKsProxyOutputPin(CKsProxyFilter& filter, ULONG id, ztc::ks::PinInfo info, HRESULT* result);
  ~CKsProxyOutputPin() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  HRESULT CheckMediaType(const CMediaType* type) override { return part_.CheckType(type); }
  HRESULT GetMediaType(int position, CMediaType* type) override { return part_.TypeAt(position, type); }
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT Pause() { return part_.SetState(KSSTATE_PAUSE); }
  // The input reached its end: once no frame is left in progress or completed, end of stream goes
  // downstream.
  void EndOfInput() { endOfInput_ = true; }

 private:
  void Stream();  // the delivery thread: collects completed frames and delivers them downstream

  KsPinPart part_;
  CPosPassThru* position_ = nullptr;  // seeking passed to the filter's input, made on the first query
  std::atomic<bool> stop_{false};
  std::atomic<bool> endOfInput_{false};
  std::thread thread_;
};

// At end of stream it waits for the kernel pin's frames to complete; then a filter with output pins passes
// the end on through them, and a rendering filter reports EC_COMPLETE.
class CKsProxyInputPin final : public CRenderedInputPin, public IKsPin {
 public:
  CKsProxyInputPin(CKsProxyFilter& filter, ULONG id, ztc::ks::PinInfo info, HRESULT* result);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  HRESULT CheckMediaType(const CMediaType* type) override { return part_.CheckType(type); }
  HRESULT GetMediaType(int position, CMediaType* type) override { return part_.TypeAt(position, type); }
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT Pause() { return part_.SetState(KSSTATE_PAUSE); }
  // Queues the sample on the kernel pin; waits while more than a few frames are outstanding.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;

 private:
  KsPinPart part_;
};

class CKsProxyFilter final : public CBaseFilter, public IKsPropertySet, public ISpecifyPropertyPages {
 public:
  // A new proxy on the board filter (a new kernel filter instance); null with *result on failure.
  static CKsProxyFilter* Create(const ztc::ks::FilterInfo& info, HRESULT* result);
  ~CKsProxyFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
  int GetPinCount() override { return static_cast<int>(pins_.size()); }
  CBasePin* GetPin(int n) override;
  // From running, the kernel pins go back to pause as well.
  HRESULT Pause() override;

  HRESULT Set(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
              DWORD dataLength) override;
  HRESULT Get(REFGUID propertySet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
              DWORD dataLength, DWORD* bytesReturned) override;
  HRESULT QuerySupported(REFGUID propertySet, DWORD id, DWORD* typeSupport) override;
  HRESULT GetPages(CAUUID* pages) override;

  ztc::ks::KsHandle KernelFilter() const { return kernelFilter_; }
  // The first input pin, or null: seeking goes upstream through it (a file played through the board's
  // codec or to its render filter is rewound at its source).
  IPin* FirstInputPin() const;
  const ztc::ks::FilterInfo& Info() const { return info_; }

 private:
  CKsProxyFilter(const ztc::ks::FilterInfo& info, ztc::ks::KsHandle kernelFilter, HRESULT* result);
  HRESULT Request(REFGUID set, DWORD id, ULONG flags, LPVOID instance, DWORD instanceLength, LPVOID data,
                  DWORD dataLength, DWORD* bytesReturned);
  void LoadHandlers();  // caller holds handlersLock_

  struct Handler {
    IID iid;
    IUnknown* inner;  // one reference
  };
  ztc::ks::FilterInfo info_;
  ztc::ks::KsHandle kernelFilter_;
  CCritSec filterLock_;
  std::vector<CBasePin*> pins_;        // owned
  CPosPassThru* position_ = nullptr;   // the filter's seeking, for a rendering filter; made on first query
  std::recursive_mutex handlersLock_;  // guards handlers_, handlersLoaded_; a handler may query us while made
  std::vector<Handler> handlers_;
  bool handlersLoaded_ = false;
};

// The process's system device enumerator (CLSID_SystemDeviceEnum), registered when the library loads.
void RegisterDeviceEnumerator();

// The display name of a board filter's moniker; characters 74 and 75 tell the boards apart.
std::u16string DisplayNameOf(const ztc::ks::FilterInfo& info, const GUID& category);

}  // namespace ksproxy
