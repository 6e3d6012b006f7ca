#include "core/runtime.hpp"

#include <glib.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/priority.hpp"
#include "platform/tsan.hpp"

namespace velmora::core::runtime {

namespace {

// GLib hands a posted function to the main thread under its own locks, which ThreadSanitizer
// does not see (they are futexes, not pthread mutexes); the hand-off is told to it here.
void handed_over(void* what) { platform::tsan::release(what); }

void taken_over(void* what) { platform::tsan::acquire(what); }

}  // namespace

void post_to_main(std::function<void()> fn) {
  // Always queued as a source of the default context, never run on the posting thread:
  // g_main_context_invoke would run `fn` right here when no thread owns the context yet (before
  // the loop starts), so a reply could quit a loop that then starts and waits forever.
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        taken_over(data);
        (*static_cast<std::function<void()>*>(data))();
        handed_over(data);  // to whichever thread drops the source's last reference
        return G_SOURCE_REMOVE;
      },
      boxed,
      [](gpointer data) {
        taken_over(data);
        delete static_cast<std::function<void()>*>(data);
      });
  handed_over(boxed);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

namespace {

// Background threads are kept joinable and reaped at the next spawn once their job is done,
// so join_background() can wait for the ones still running.
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

std::mutex workers_mutex;
std::list<Worker>& workers() {
  static auto* list = new std::list<Worker>();  // never destroyed: threads may outlive main
  return *list;
}

}  // namespace

void spawn_background(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(workers_mutex);
  auto& list = workers();
  for (auto it = list.begin(); it != list.end();) {
    if (it->done->load()) {
      it->thread.join();  // its job has returned; only the thread's own exit is left
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  Worker w;
  w.thread = std::thread([job = std::move(job), done = w.done]() mutable {
    platform::lower_thread_priority();
    job();
    job = nullptr;
    done->store(true);
  });
  list.push_back(std::move(w));
}

void join_background() {
  std::list<Worker> taken;
  {
    std::lock_guard<std::mutex> lock(workers_mutex);
    taken.swap(workers());
  }
  for (Worker& w : taken) w.thread.join();
}

void SerialLane::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
  }
  spawn_background([self = shared_from_this()] { self->drain(); });
}

void SerialLane::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.empty()) {
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace velmora::core::runtime
