#include "Platform/Files/OwnThreads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ztc::files {
namespace {

struct OwnThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

class OwnThreadList {
 public:
  ~OwnThreadList() {
    std::lock_guard lock(mutex_);
    // The finished threads are joined; those still running stay on their own, as before.
    for (OwnThread& own : threads_) {
      if (own.done->load())
        own.thread.join();
      else
        own.thread.detach();
    }
  }

  void Add(OwnThread own) {
    std::lock_guard lock(mutex_);
    std::erase_if(threads_, [](OwnThread& old) {
      if (!old.done->load()) return false;
      old.thread.join();
      return true;
    });
    threads_.push_back(std::move(own));
  }

 private:
  std::mutex mutex_;
  std::vector<OwnThread> threads_;
};

OwnThreadList& List() {
  static OwnThreadList list;
  return list;
}

}  // namespace

void StartOwnThread(std::function<void()> body) {
  OwnThreadList& list = List();  // made before the first thread, so it outlives them at exit
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([body = std::move(body), done] {
    body();
    done->store(true);
  });
  list.Add({std::move(thread), std::move(done)});
}

}  // namespace ztc::files
