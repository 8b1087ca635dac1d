/*
 * Submit numbers each job and queues it; a worker takes the oldest, runs it with no lock held and
 * files the words in done_ under that number. Whichever worker completes the run starting at
 * nextDeliver_ passes that run to the sink. deliverMutex_ stays held across the sink calls, so a
 * later batch cannot overtake an earlier one.
 */
#include "Platform/Board/Chip/EncodePipeline.h"

namespace board {

EncodePipeline::EncodePipeline(int workers, Sink sink) : sink_(std::move(sink)) {
  for (int i = 0; i < (workers > 0 ? workers : 1); ++i) threads_.emplace_back([this] { Work(); });
}

EncodePipeline::~EncodePipeline() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void EncodePipeline::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(nextSubmit_++, std::move(job));
  }
  wake_.notify_one();
}

std::size_t EncodePipeline::InFlight() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(nextSubmit_ - nextDeliver_);
}

void EncodePipeline::Work() {
  for (;;) {
    std::pair<std::uint64_t, Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::vector<std::uint32_t> words = job.second();
    // Deliver every result that is next in order, whoever coded it.
    std::lock_guard deliver(deliverMutex_);
    std::vector<std::vector<std::uint32_t>> ready;
    {
      std::lock_guard lock(mutex_);
      done_.emplace(job.first, std::move(words));
      // If job 1 finishes before job 0, it waits here; the worker finishing 0 then delivers both.
      while (!done_.empty() && done_.begin()->first == nextDeliver_) {
        ready.push_back(std::move(done_.begin()->second));
        done_.erase(done_.begin());
        ++nextDeliver_;
      }
    }
    for (auto& r : ready)
      if (!r.empty()) sink_(std::move(r));
  }
}

}  // namespace board
