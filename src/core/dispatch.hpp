#pragma once
// The command table: recognises a name, decodes the arguments, runs the body inline on the main
// thread, on a worker or as a background job, and answers exactly once.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/answer.hpp"
#include "core/args.hpp"
#include "core/commands.hpp"
#include "core/runtime.hpp"
#include "core/states.hpp"

namespace velmora {

// Delivers an event to the page. May be called from any thread; the payload is JSON text.
using EventSink = std::function<void(const std::string& name, const std::string& payload_json)>;

struct CommandContext {
  std::shared_ptr<ScannerState> scanner;
  std::shared_ptr<MonitorState> monitor;
  EventSink emit;
};

// Takes the answer by value: the window hands a large answer's text to WebKit without copying it.
using Reply = std::function<void(Answer)>;
using CommandBody = std::function<Answer(const Args&, const CommandContext&)>;
// Runs on the main thread when a background command is dispatched, before its job is started, so
// calls that follow on the main thread see its effects (the deep scan clears its flags here).
using DispatchHook = std::function<void(const Args&, const CommandContext&)>;

// Worker commands that act on the same things share a lane: they run one after another in the
// order they were sent, so each sees what the one before it did and answers in that order, as
// when they ran on the main thread. Commands of different lanes (or of none) may overlap.
enum class Lane { own, trash, autostart };

class CommandTable {
 public:
  CommandTable();

  // Runs on the main thread before the handler returns.
  void set_sync(CommandId id, CommandBody body);
  // Runs on a worker; a throw becomes `failure_prefix` + the reason.
  void set_background(CommandId id, std::string failure_prefix, CommandBody body,
                      DispatchHook on_dispatch = {});
  // Touches the disk or runs programs, so it stays off the main thread, but answers exactly as a
  // main-thread command would (no failure prefix).
  void set_worker(CommandId id, CommandBody body, Lane lane = Lane::own);

  struct Entry {
    CommandBody body;
    bool background = false;
    std::string failure_prefix;
    DispatchHook on_dispatch;
    std::shared_ptr<runtime::SerialLane> lane;  // none: a thread of its own
  };
  const Entry& entry(CommandId id) const { return entries_[static_cast<size_t>(id)]; }

 private:
  std::array<Entry, kCommandCount> entries_;
  std::shared_ptr<runtime::SerialLane> trash_lane_;
  std::shared_ptr<runtime::SerialLane> autostart_lane_;
};

class Dispatcher {
 public:
  explicit Dispatcher(CommandContext context);

  // Every feature's commands registered; used by the window and by velmora-invoke.
  static std::unique_ptr<Dispatcher> create_default(CommandContext context);

  CommandTable& table() { return table_; }
  const CommandContext& context() const { return context_; }

  // Returns false when the name is none of the 32 commands, or names a command whose feature is
  // not built; `reply` is then not called and the caller answers with not_found_text(). Otherwise
  // `reply` is called exactly once, on the main thread (for worker and background commands, from
  // the main loop later on). `args` is the decoded arguments; anything but an object makes every
  // key's decoding fail.
  bool dispatch_parsed(std::string_view name, Json args, Reply reply);
  // The same from the arguments' JSON text.
  bool dispatch(std::string_view name, std::string_view raw_args, Reply reply);

  static std::string not_found_text(std::string_view name);

 private:
  CommandContext context_;
  CommandTable table_;
};

// Turns whatever a background job threw into the command's failure text.
std::string describe_exception(std::exception_ptr e);

}  // namespace velmora
