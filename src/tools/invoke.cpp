// velmora-invoke COMMAND ['{"json":"args"}']
// Runs one command through the same dispatcher the window uses, on a GLib main loop without a
// window. Prints the answer as one JSON line on stdout (exit 0) or the rejection text on stderr
// (exit 1); events emitted meanwhile go to stderr as {"event": name, "payload": ...} lines.
//
// velmora-invoke --commands
// Prints the command table as one JSON line: every row's name and the arguments it declares
// (key, type, required), in table order. No command runs and no state is made.
#include <glib.h>
#include <oneapi/tbb/global_control.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "app/command_registry.hpp"
#include "core/answer_parts.hpp"
#include "core/runtime.hpp"
#include "platform/fd.hpp"
#include "platform/json.hpp"

using namespace velmora;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: velmora-invoke COMMAND ['{\"json\":\"args\"}'] | --commands\n");
    return 2;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--commands") {
    std::cout << dump_json(command_table_json(app::all_commands(app::SharedStates{}))) << std::endl;
    return 0;
  }
  platform::raise_open_file_limit();
  // Lets the end of main wait for the data-parallel pool's threads (see below).
  oneapi::tbb::task_scheduler_handle pool_handle{oneapi::tbb::attach{}};
  std::string name = argv[1];
  std::string raw = argc == 3 ? argv[2] : "{}";

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  EventSink emit = [](const std::string& event, const std::string& payload) {
    // Printed from the main loop so lines never interleave and keep their order with the reply.
    core::runtime::post_to_main([event, payload] {
      Json line = Json::object();
      line["event"] = event;
      line["payload"] = Json::parse(payload, nullptr, false);
      std::cerr << dump_json(line) << std::endl;
    });
  };
  // Long lists come in parts, written out one after the other: the whole text is never held.
  auto dispatcher =
      app::create_dispatcher(app::SharedStates::create(), std::move(emit), core::bridge::kAnswerPartBytes);

  int status = 1;
  bool done = false;
  bool handled = dispatcher->dispatch(name, raw, [&](const Answer& answer) {
    if (answer.ok && answer.split) {
      const core::bridge::SplitAnswer& split = *answer.split;
      const std::string_view frame = split.frame;
      std::cout << frame.substr(0, split.list_at + 1);
      for (std::size_t i = 0; i < split.parts.size(); ++i) {
        const std::string_view part = split.parts[i];
        std::cout << (i > 0 ? "," : "") << part.substr(1, part.size() - 2);
      }
      std::cout << frame.substr(split.list_at + 1) << std::endl;
      status = 0;
    } else if (answer.ok) {
      std::cout << answer.body << std::endl;
      status = 0;
    } else {
      std::cerr << answer.body << std::endl;
      status = 1;
    }
    done = true;
    g_main_loop_quit(loop);
  });
  if (!handled) {
    std::cerr << Dispatcher::not_found_text(name) << std::endl;
    g_main_loop_unref(loop);
    return 1;
  }
  if (!done) g_main_loop_run(loop);
  // Events posted before the answer are already printed; flush any that are still queued.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  g_main_loop_unref(loop);
  // No thread may still be running or tearing down when exit starts: the job's worker and the
  // pool's threads end here, with their thread-local state freed.
  core::runtime::join_background();
  oneapi::tbb::finalize(pool_handle, std::nothrow);
  return status;
}
