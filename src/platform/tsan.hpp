#pragma once
// Tells ThreadSanitizer about hand-offs it cannot see: those made inside libraries that are not
// built with it (GLib's futex locks, oneTBB's pooled task memory). Nothing happens in other builds.
#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_TSAN 1
#endif
#endif

#ifdef VELMORA_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace velmora::platform::tsan {

// What this thread wrote before release(what) is seen by a thread after its acquire(what).
inline void release([[maybe_unused]] void* what) {
#ifdef VELMORA_TSAN
  __tsan_release(what);
#endif
}
inline void acquire([[maybe_unused]] void* what) {
#ifdef VELMORA_TSAN
  __tsan_acquire(what);
#endif
}

}  // namespace velmora::platform::tsan
