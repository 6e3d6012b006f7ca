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

}  // namespace velmora::runtime
