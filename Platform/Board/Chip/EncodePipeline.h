#pragma once
// The encoder's parallel coding pipeline: pictures are coded on several workers at once (as the chip's
// coding engines would), and their results leave in the order the pictures came in.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace board {

class EncodePipeline {
 public:
  using Job = std::function<std::vector<std::uint32_t>()>;  // the words for the port; empty: nothing to send
  using Sink = std::function<void(std::vector<std::uint32_t>&&)>;

  EncodePipeline(int workers, Sink sink);
  ~EncodePipeline();  // drops jobs not begun, waits for the running ones
  EncodePipeline(const EncodePipeline&) = delete;
  EncodePipeline& operator=(const EncodePipeline&) = delete;

  int Workers() const { return static_cast<int>(threads_.size()); }
  void Submit(Job job);
  std::size_t InFlight() const;  // submitted, not yet delivered

 private:
  void Work();

  const Sink sink_;
  mutable std::mutex mutex_;  // guards the members below
  std::condition_variable wake_;
  bool stop_ = false;
  std::deque<std::pair<std::uint64_t, Job>> queue_;
  std::map<std::uint64_t, std::vector<std::uint32_t>> done_;
  std::uint64_t nextSubmit_ = 0;
  std::uint64_t nextDeliver_ = 0;
  std::mutex deliverMutex_;  // keeps deliveries in order; taken after mutex_ is released
  std::vector<std::thread> threads_;
};

}  // namespace board
