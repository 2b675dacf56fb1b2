#include "clean/read_ahead_pool.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "sys/processor_count.h"
#include "sys/read_hint.h"

namespace nox {

int ReadAheadThreadsFor(int asked) {
  if (asked > 0) return std::min(asked, kMaxReadAheadThreads);
  // The processors this process may run on; where that cannot be told, those the machine has,
  // and one where neither can, as on a single core.
  int cores = sys::UsableProcessorCount();
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxReadAheadThreads);
}

ReadAheadPool::ReadAheadPool(const FileCheck& check, int threads) : check_(check) {
  if (threads < 2) return;
  workers_.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { RunWorker(); });
    } catch (const std::system_error&) {
      // Out of threads: the walk reads with the workers it has, or by itself.
      break;
    }
  }
  if (workers() > 0) capacity_ = kReadAheadWindow;
}

ReadAheadPool::~ReadAheadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool ReadAheadPool::Submit(const std::wstring& path, Ticket* ticket) {
  {
    std::lock_guard lock(mutex_);
    if (static_cast<int>(waiting_.size()) + reading_ >= capacity_) return false;
    *ticket = next_ticket_++;
    jobs_[*ticket].path = path;
    waiting_.push_back(*ticket);
  }
  work_ready_.notify_one();
  return true;
}

std::optional<ContentReading> ReadAheadPool::Take(Ticket ticket) {
  std::unique_lock lock(mutex_);
  const auto found = jobs_.find(ticket);
  // A dropped ticket is refused at once: its worker erases the job when it is done with it.
  if (found == jobs_.end() || found->second.dropped) return std::nullopt;
  if (found->second.state == JobState::kWaiting) {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    jobs_.erase(found);
    return std::nullopt;
  }
  // The job is looked up afresh at every wake: nothing held across the wait can dangle.
  const auto done = [this, ticket] {
    const auto job = jobs_.find(ticket);
    return job == jobs_.end() || job->second.dropped || job->second.state == JobState::kDone;
  };
  reading_done_.wait(lock, done);
  const auto job = jobs_.find(ticket);
  if (job == jobs_.end() || job->second.state != JobState::kDone) return std::nullopt;
  std::optional<ContentReading> reading(std::move(job->second.reading));
  jobs_.erase(job);
  return reading;
}

void ReadAheadPool::Drop(Ticket ticket) {
  std::lock_guard lock(mutex_);
  const auto found = jobs_.find(ticket);
  if (found == jobs_.end()) return;
  switch (found->second.state) {
    case JobState::kWaiting:
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
      jobs_.erase(found);
      break;
    // The worker reading it throws it away when it is done.
    case JobState::kReading: found->second.dropped = true; break;
    case JobState::kDone: jobs_.erase(found); break;
  }
}

void ReadAheadPool::TakeHints(std::vector<std::wstring>* paths) {
  paths->clear();
  auto first = waiting_.end();
  while (first != waiting_.begin() && !jobs_.at(*std::prev(first)).hinted) --first;
  for (auto ticket = first; ticket != waiting_.end(); ++ticket) {
    Job& job = jobs_.at(*ticket);
    job.hinted = true;
    paths->push_back(job.path);
  }
}

void ReadAheadPool::RunWorker() {
  // This worker's one content buffer, kept for every file it reads.
  ContentBuffer buffer;
  std::vector<std::wstring> hints;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const Ticket ticket = waiting_.front();
    waiting_.pop_front();
    // Stays in place while it is read: Take waits for it and Drop only marks it.
    Job& job = jobs_.at(ticket);
    job.state = JobState::kReading;
    ++reading_;
    TakeHints(&hints);
    lock.unlock();
    // A hint the system does not take only leaves the file to be read when its turn comes.
    for (const std::wstring& path : hints) static_cast<void>(sys::HintRead(path));
    ContentReading reading = check_.ReadContent(job.path, buffer);
    lock.lock();
    --reading_;
    if (job.dropped) {
      jobs_.erase(ticket);
    } else {
      job.reading = std::move(reading);
      job.state = JobState::kDone;
    }
    reading_done_.notify_all();
  }
}

}  // namespace nox
