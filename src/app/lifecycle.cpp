#include "app/lifecycle.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/context.hpp"
#include "app/command_registry.hpp"
#include "core/answer_parts.hpp"
#include "platform/fd.hpp"
#include "platform/priority.hpp"

namespace velmora::app {

using namespace velmora;
using namespace velmora::host;

namespace {

constexpr int kFatalStatus = 101;
constexpr size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  _exit(kFatalStatus);
}

[[noreturn]] void finish(int status) {
  std::fflush(nullptr);
  // Background commands still running end with the process; nothing waits for them, and no
  // static destructor runs under their feet.
  _exit(status);
}

// The context is built on a short-lived thread with a large stack, and joined.
AppContext build_context_on_thread() {
  struct Job {
    std::optional<AppContext> context;
    bool failed = false;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  int error = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* work = static_cast<Job*>(data);
        pthread_setname_np(pthread_self(), "velmora-context");
        try {
          work->context = build_context();
        } catch (...) {
          work->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) die("the generated application context failed during its creation");
  return std::move(*job.context);
}

void show_and_focus(WindowHandle& window) {
  (void)window.show();  // an error of either step is ignored and does not stop the other
  (void)window.set_focus();
}

}  // namespace

Status setup_hook(AppHandle& app) {
  auto quit = app.create_menu_item("quit", "Quit Velmora", true, "");
  if (!quit) return fail(quit.error());
  auto show = app.create_menu_item("show", "Open Velmora", true, "");
  if (!show) return fail(show.error());
  auto scan = app.create_menu_item("scan", "Scan Storage", true, "");
  if (!scan) return fail(scan.error());
  auto menu = app.create_menu({*show, *scan, *quit});
  if (!menu) return fail(menu.error());

  TrayIconSpec tray;
  tray.menu = *menu;
  tray.tooltip = "Velmora - System Utility";
  tray.on_menu_event = tray_menu_event_handler;
  (void)app.build_tray_icon(std::move(tray));  // without a tray the window works as usual
  return ok_status();
}

void tray_menu_event_handler(AppHandle& app, const MenuEvent& event) {
  if (event.id == "quit") {
    app.exit(0);
  } else if (event.id == "show") {
    if (WindowHandle* window = app.get_window("main")) show_and_focus(*window);
  } else if (event.id == "scan") {
    WindowHandle* window = app.get_window("main");
    if (!window) return;
    show_and_focus(*window);
    (void)app.emit("navigate-to", "\"storage\"");
  }
}

void run() { run(RunOptions{}); }

void run(const RunOptions& options) {
  platform::raise_open_file_limit();
  // Disk work on worker threads yields the CPU to the window's drawing.
  platform::enable_background_priority(10);
  const SharedStates states = SharedStates::create();

  Builder builder;
  // The framework's plugins, with their default settings: none of their commands is served to the
  // page (only event listen / unlisten are), so there is nothing to set up; they keep their place
  // in the start-up order.
  for (const char* name : {"shell", "dialog", "process", "notification", "fs"}) {
    Plugin plugin{name, nullptr};
    if (plugin.name == options.failing_plugin) {
      std::string reason = options.failing_plugin_reason;
      plugin.initialise = [reason] { return Status(fail(reason)); };
    }
    builder.plugin(std::move(plugin));
  }
  builder.setup(setup_hook);
  // The page's bridge fetches a long list part by part.
  builder.invoke_handler([states](EventSink emit) {
    return create_dispatcher(states, std::move(emit), core::bridge::kAnswerPartBytes);
  });
  builder.options(options.host);

  AppContext context = build_context_on_thread();
  auto app = builder.build(std::move(context));
  if (!app) die("error while running velmora application: " + app.error());

  RunOutcome outcome = (*app)->run();
  if (outcome.setup_failure) die("Failed to setup app: " + *outcome.setup_failure);
  finish(outcome.status);
}

}  // namespace velmora::app
