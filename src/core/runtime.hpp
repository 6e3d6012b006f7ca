#pragma once
// Background work for the long commands, and the way back to the main loop. Uses GLib only, so
// the same code serves the window and velmora-invoke.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora::core::runtime {

// Runs `fn` on the thread that owns the default GLib main context, in posting order.
void post_to_main(std::function<void()> fn);

// Runs `job` on a worker thread of its own: long commands may run for minutes and any number
// may run at once, so none waits for a free slot behind another.
void spawn_background(std::function<void()> job);

// Waits until every background job started so far has ended and its thread is gone. For a
// process that is about to exit (velmora-invoke): a thread still tearing down while exit runs
// races with the leak checker and with static destructors.
void join_background();

// Jobs that act on the same things (the trash, the autostart folder) run one at a time, in the
// order they were posted, on a background thread that lasts while the lane has work. Their
// answers, posted to the main loop from that thread, keep the same order.
class SerialLane : public std::enable_shared_from_this<SerialLane> {
 public:
  static std::shared_ptr<SerialLane> create() { return std::shared_ptr<SerialLane>(new SerialLane()); }
  void post(std::function<void()> job);

 private:
  SerialLane() = default;
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

}  // namespace velmora::core::runtime
