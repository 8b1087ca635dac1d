#pragma once
// The class driver's own objects behind KSDEVICE, KSFILTER, KSPIN and KSSTREAM_POINTER; not for drivers.
//
// Locks, in the order they may be taken: a filter's control mutex, then a pin's queue mutex, then a filter's
// processing mutex. None is held while a driver routine runs, except the control mutex around state changes,
// creates and closes (as the real class driver holds it).

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Streaming/KsTypes.h"

namespace ztc::ks {

class ObjectBag {
 public:
  ~ObjectBag();  // frees what is left
  NTSTATUS Add(PVOID item, PFNKSFREE free);
  ULONG Remove(PVOID item, bool free);

 private:
  std::mutex mutex_;  // guards items_
  std::map<PVOID, std::pair<PFNKSFREE, ULONG>> items_;
};

enum class ObjectKind { Device, Filter, Pin };

// What a file object's FsContext points to.
struct ObjectHeader {
  ObjectKind kind;
  void* object;
};

class FilterObject;
class PinObject;

class DeviceObject {
 public:
  DeviceObject(const KSDEVICE_DESCRIPTOR* descriptor, PDEVICE_OBJECT fdo, PDEVICE_OBJECT pdo,
               PDEVICE_OBJECT next);
  KSDEVICE ks{};
  ObjectBag bag;
  ObjectHeader header{ObjectKind::Device, this};
  PDMA_ADAPTER adapter = nullptr;
};

struct Frame {
  std::unique_ptr<UCHAR, void (*)(void*)> buffer{nullptr, nullptr};
  ULONG size = 0;  // buffer bytes
  std::uint64_t bus = 0;
  std::vector<KSMAPPING> mappings;  // one per page of the buffer
  std::unique_ptr<ULONGLONG[]> headerStorage;
  PKSSTREAM_HEADER header = nullptr;
  enum class State { Free, Queued, Completed } state = State::Free;
  bool passed = false;  // the leading edge has left it
  int holds = 0;        // clones on it
};

class StreamPointerObject {
 public:
  KSSTREAM_POINTER ks{};
  Frame* frame = nullptr;
  std::unique_ptr<ULONGLONG[]> context;
  ULONG consumedIn = 0;  // units (mappings or bytes) used of the frame
  ULONG consumedOut = 0;
  bool locked = false;
  bool clone = false;
};

class PinObject {
 public:
  PinObject(FilterObject& filter, const KSPIN_DESCRIPTOR_EX* descriptor, ULONG id,
            const KSDATAFORMAT* format);
  ~PinObject();

  KSPIN ks{};
  ObjectBag bag;
  ObjectHeader header{ObjectKind::Pin, this};
  FILE_OBJECT file{};
  FilterObject& filter;
  KSGATE gate{1, nullptr};
  std::vector<ULONGLONG> formatStorage;
  bool mappings = false;

  // Queue state; guarded by queueMutex.
  std::mutex queueMutex;
  std::condition_variable completedChanged;
  std::vector<std::unique_ptr<Frame>> frames;  // every frame the pin owns
  std::deque<Frame*> queue;                    // arrived, not completed, in order
  std::size_t edge = 0;                        // index in queue of the leading edge's frame
  unsigned long edgeMoves = 0;
  StreamPointerObject leading;
  std::list<StreamPointerObject*> clones;  // oldest first
  std::deque<Frame*> completed;            // output frames waiting for collection

  // Caller holds queueMutex.
  void PositionLeading();
  void CompleteFrames();
  Frame* NewFrame(ULONG size);
  void FillOffsets(StreamPointerObject& pointer);
  void QueueFrame(Frame* frame);
};

class FilterObject {
 public:
  FilterObject(DeviceObject& device, const KSFILTER_DESCRIPTOR* descriptor);
  ~FilterObject();  // stops the processing thread

  KSFILTER ks{};
  ObjectBag bag;
  ObjectHeader header{ObjectKind::Filter, this};
  FILE_OBJECT file{};
  DeviceObject& device;
  KSGATE gate{1, nullptr};
  std::recursive_mutex control;
  std::vector<std::vector<PinObject*>> pins;  // by pin id; guarded by control and pinsMutex
  std::mutex pinsMutex;

  void Kick();
  void StartProcessing();

 private:
  void Run();
  void ProcessPins();
  void ProcessFilter();
  bool PinReady(PinObject& pin, bool needFrame);

  std::mutex processMutex_;  // guards kicked_, stop_
  std::condition_variable processChanged_;
  bool kicked_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace ztc::ks
