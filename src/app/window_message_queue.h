// The window's message queue as PostMessage keeps it, for the hosts that keep their own: posts
// from any thread delivered in order on the UI thread, a timer tick never queued twice, and
// the loop's end (WM_QUIT) taken only once the messages posted before it have been delivered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "app/window_messages.h"

namespace nox::app {

class WindowMessageQueue {
 public:
  struct Message {
    std::uint32_t message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    bool has_volume = false;
    DeviceBroadcastVolume volume{};  // what lparam points at for a volume notice
  };

  // False when the message was dropped (the loop has been asked to end); true also tells the
  // caller whether the queue was empty before, in `was_empty`, so that it can wake its loop.
  bool Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam, bool* was_empty = nullptr);
  // WM_DEVICECHANGE for a volume notice; the volume header lives in the queue until delivered.
  bool PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask, bool* was_empty = nullptr);
  // A WM_TIMER for timer `id`, unless one is still waiting.
  bool PostTick(std::uint32_t id, bool* was_empty = nullptr);
  // Asks the loop to end with `exit_code`; false when it was asked already.
  bool Quit(int exit_code);

  // The next message, or false when none is waiting.
  bool Take(Message* next);
  // Waits for the next message; false once the loop is to end and nothing is left.
  bool WaitAndTake(Message* next);
  // The loop is to end and nothing is left to deliver.
  bool Ended();
  int exit_code();

  // Calls the window's procedure with a taken message, lparam pointing at its volume header.
  template <typename Window>
  static void Deliver(Window& window, Message& message) {
    if (message.has_volume) message.lparam = reinterpret_cast<std::intptr_t>(&message.volume);
    window.ProcessWindowMessage(message.message, message.wparam, message.lparam);
  }

 private:
  bool Push(const Message& message, bool* was_empty);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace nox::app
