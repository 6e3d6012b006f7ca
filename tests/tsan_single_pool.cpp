// Linked into the ThreadSanitizer tests only. The data-parallel pool (oneTBB) comes from a system
// library that is not built with the sanitizer, so the hand-offs inside it are invisible to it
// and read as races in whatever the pool's tasks touch. Here the pool runs its tasks on the
// thread that asks for them; every other thread (background jobs, the main loop, the tests'
// own threads, event delivery) runs as it always does, and its races are reported.
#include <oneapi/tbb/global_control.h>

namespace {
oneapi::tbb::global_control single_pool(oneapi::tbb::global_control::max_allowed_parallelism, 1);
}
