// Times the process list and one monitor poll inside one long-lived process, as the window
// runs them: the state's first snapshot, the first get_processes, later refreshes, and one
// poll of the four live commands. JSON serialization included (the answer text is built).
//   proc-driver [REFRESHES] [POLLS]      prints key=value pairs, times in seconds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_registry.hpp"

using namespace velmora;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int refreshes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int polls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

  double t0 = now();
  const app::SharedStates states = app::SharedStates::create();
  double created = now() - t0;
  auto dispatcher = app::create_dispatcher(states, [](const std::string&, const std::string&) {});

  size_t bytes = 0;
  auto call = [&](const char* name) {
    double start = now();
    bool ok = dispatcher->dispatch(name, "{}", [&](const Answer& a) { bytes = a.ok ? a.body.size() : 0; });
    double took = now() - start;
    if (!ok || bytes == 0) {
      std::fprintf(stderr, "%s failed\n", name);
      std::exit(1);
    }
    return took;
  };

  double first = call("get_processes");
  size_t processes = 0;
  dispatcher->dispatch("get_processes", "{}", [&](const Answer& a) {
    processes = static_cast<size_t>(std::count(a.body.begin(), a.body.end(), '{'));
  });
  std::vector<double> refresh;
  for (int i = 0; i < refreshes; ++i) refresh.push_back(call("get_processes"));
  const size_t json_bytes = bytes;

  std::vector<double> poll;
  for (int i = 0; i < polls; ++i) {
    double p = call("get_cpu_usage") + call("get_memory_usage") + call("get_network_stats") +
               call("get_disk_io_stats_cmd");
    poll.push_back(p);
  }
  std::printf(
      "processes=%zu json_bytes=%zu state_creation_s=%.6f first_get_processes_s=%.6f "
      "median_refresh_s=%.6f median_poll_s=%.6f\n",
      processes, json_bytes, created, first, median(refresh), median(poll));
  return 0;
}
