#pragma once
// Background work for the long commands, and the way back to the main loop. Uses GLib only, so
// the same code serves the window and velmora-invoke.
#include <functional>

namespace velmora::runtime {

// Runs `fn` on the thread that owns the default GLib main context, in posting order.
void post_to_main(std::function<void()> fn);

// Runs `job` on a worker thread of its own: long commands may run for minutes and any number
// may run at once, so none waits for a free slot behind another.
void spawn_background(std::function<void()> job);

// Waits until every background job started so far has ended and its thread is gone. For a
// process that is about to exit (velmora-invoke): a thread still tearing down while exit runs
// races with the leak checker and with static destructors.
void join_background();

}  // namespace velmora::runtime
