#pragma once
// The command table: recognises a name, decodes the arguments, runs the body inline on the main
// thread or as a background job, and answers exactly once.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/answer.hpp"
#include "core/args.hpp"
#include "core/commands.hpp"
#include "core/states.hpp"

namespace velmora {

// Delivers an event to the page. May be called from any thread; the payload is JSON text.
using EventSink = std::function<void(const std::string& name, const std::string& payload_json)>;

struct CommandContext {
  std::shared_ptr<ScannerState> scanner;
  std::shared_ptr<MonitorState> monitor;
  EventSink emit;
};

using Reply = std::function<void(const Answer&)>;
using CommandBody = std::function<Answer(const Args&, const CommandContext&)>;
// Runs on the main thread when a background command is dispatched, before its job is started, so
// calls that follow on the main thread see its effects (the deep scan clears its flags here).
using DispatchHook = std::function<void(const Args&, const CommandContext&)>;

class CommandTable {
 public:
  // Runs on the main thread before the handler returns.
  void set_sync(CommandId id, CommandBody body);
  // Runs on a worker; a throw becomes `failure_prefix` + the reason.
  void set_background(CommandId id, std::string failure_prefix, CommandBody body,
                      DispatchHook on_dispatch = {});

  struct Entry {
    CommandBody body;
    bool background = false;
    std::string failure_prefix;
    DispatchHook on_dispatch;
  };
  const Entry& entry(CommandId id) const { return entries_[static_cast<size_t>(id)]; }

 private:
  std::array<Entry, kCommandCount> entries_;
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
  // `reply` is called exactly once, on the main thread (for background commands, from the main
  // loop later on).
  bool dispatch(std::string_view name, std::string_view raw_args, Reply reply);

  static std::string not_found_text(std::string_view name);

 private:
  CommandContext context_;
  CommandTable table_;
};

// Turns whatever a background job threw into the command's failure text.
std::string describe_exception(std::exception_ptr e);

}  // namespace velmora
