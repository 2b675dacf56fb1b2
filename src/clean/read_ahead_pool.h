// The file check's read-ahead: a few worker threads read the files the walk lists next and take
// what their content gives (fingerprints, the content checks) while the walking thread decides,
// in its own order, on the files before them. A worker that begins a file first tells the
// system which files are queued behind it (sys/read_hint.h), so that the device reads those
// while the workers hash: the depth of the drive's queue follows the files queued, not the
// number of workers, and the cost of asking is shared among the workers. Nothing here decides,
// counts or changes anything: every decision and every change stays on the walking thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "clean/file_check.h"

namespace nox {

// Never more read-ahead threads than this, whatever the CPU has.
inline constexpr int kMaxReadAheadThreads = 4;

// What may be in flight ahead of a walk at once, whatever the number of workers: the files whose
// reading was asked for and not yet handed to the walk, and the folders listed ahead
// (read_ahead_listing.h); so also the most files the pool holds waiting or being read. Enough to
// keep a drive's queue deep while the files before them are hashed, few enough that the walk
// never runs far ahead of its decisions: a file queued holds its path and its reading (a few
// hundred bytes), and only a worker holds content, in its one buffer.
inline constexpr int kReadAheadWindow = 256;

// The threads a walk reads with when `asked` for that many: at most kMaxReadAheadThreads; 0 or
// less asks for as many as the processors the process may run on. One means no worker at all:
// the walking thread reads every file itself.
int ReadAheadThreadsFor(int asked);

class ReadAheadPool {
 public:
  using Ticket = std::uint64_t;

  // Starts `threads` workers; with fewer than two none start and Submit refuses every file. A
  // worker the system cannot start is done without.
  ReadAheadPool(const FileCheck& check, int threads);
  // Forgets the files not begun and joins every worker, each after the file it is reading.
  ~ReadAheadPool();
  ReadAheadPool(const ReadAheadPool&) = delete;
  ReadAheadPool& operator=(const ReadAheadPool&) = delete;

  // The workers running.
  int workers() const { return static_cast<int>(workers_.size()); }
  // Queues the file at `path` for reading. False, queuing nothing, when there is no worker or
  // the queue is full (kReadAheadWindow files wait or are being read); readings done and not
  // yet taken are bounded by the listings' window.
  bool Submit(const std::wstring& path, Ticket* ticket);
  // The reading of `ticket`, once done. None when no worker has begun it yet: it leaves the
  // queue and the caller reads the file itself rather than wait behind later files. None at
  // once for a ticket dropped or unknown.
  std::optional<ContentReading> Take(Ticket ticket);
  // Forgets `ticket` (a walk that ends early): its reading, done or not, is thrown away.
  void Drop(Ticket ticket);

 private:
  enum class JobState { kWaiting, kReading, kDone };
  struct Job {
    std::wstring path;
    JobState state = JobState::kWaiting;
    bool hinted = false;  // the system was told it will be read
    bool dropped = false;
    ContentReading reading;
  };

  void RunWorker();
  // The paths of the waiting files not yet hinted, in queue order, marked as hinted now.
  void TakeHints(std::vector<std::wstring>* paths);

  const FileCheck& check_;
  int capacity_ = 0;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable reading_done_;
  bool stopping_ = false;
  Ticket next_ticket_ = 0;
  std::deque<Ticket> waiting_;  // the hinted ones first: they are hinted in queue order
  int reading_ = 0;
  std::unordered_map<Ticket, Job> jobs_;
  std::vector<std::thread> workers_;
};

}  // namespace nox
