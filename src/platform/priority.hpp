#pragma once
// In the windowed program, work off the main thread gives way to the window. A scan keeps every
// core busy with twice as many threads as there are cores; at the same priority the window's web
// process, which draws the page on a few threads of its own, gets only its share of the CPU and its
// frames come hundreds of milliseconds apart. At a lower priority the disk work still takes every
// core the window leaves idle, so it is no slower when nothing else runs.
namespace velmora::platform {

// Threads that call lower_thread_priority() from now on go down by `nice_increment` (1 to 19).
// The command-line tool and the tests leave it off: they have no window to give way to.
void enable_background_priority(int nice_increment);

// Lowers the calling thread's priority once, when enabled (a no-op otherwise, and always on the
// main thread). It stays lowered: an unprivileged thread cannot raise it again.
void lower_thread_priority();

}  // namespace velmora::platform
