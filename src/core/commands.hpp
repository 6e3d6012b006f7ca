#pragma once
// One row of the command table: what the page calls a command by, where it runs, how a failed
// job answers, what it reads and what it does. Each subsystem contributes its rows; the dispatcher,
// the name matcher and the tests are all made from them.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/answer.hpp"
#include "core/args.hpp"

namespace velmora {

// Delivers an event to the page. May be called from any thread; the payload is JSON text.
using EventSink = std::function<void(const std::string& name, const std::string& payload_json)>;

// What every call may use besides its arguments. The shared states are not here: a subsystem's
// rows capture the state they need when the application builds the table.
struct CommandContext {
  EventSink emit;
  // A caller that takes a long list in parts (the window's bridge) sets their size; 0: every
  // answer is one text.
  std::size_t answer_part_bytes = 0;
};

using CommandBody = std::function<Answer(const Args&, const CommandContext&)>;
// Runs on the main thread when a background command is dispatched, before its job is started, so
// calls that follow on the main thread see its effects (the deep scan clears its flags here).
using DispatchHook = std::function<void(const Args&, const CommandContext&)>;

enum class RunMode {
  main_thread,  // runs and answers before the handler returns
  worker,       // touches the disk or runs programs, so stays off the main thread, but answers
                // exactly as a main-thread command would (no failure prefix)
  background,   // long work on a thread of its own; a throw answers `failure_prefix` + the reason
};

struct Command {
  std::string name;
  RunMode mode = RunMode::main_thread;
  // Worker commands that act on the same things share a lane: they run one after another in the
  // order they were sent, so each sees what the one before it did and answers in that order, as
  // when they ran on the main thread. Commands of different lanes (or of none) may overlap.
  std::string lane;
  std::string failure_prefix;
  std::vector<Param> params;  // in the order the body reads them; checked before it runs
  CommandBody body;
  DispatchHook on_dispatch;  // background commands only

  static Command main_thread(std::string name, std::vector<Param> params, CommandBody body) {
    return {std::move(name), RunMode::main_thread, {}, {}, std::move(params), std::move(body), {}};
  }
  static Command worker(std::string name, std::vector<Param> params, CommandBody body, std::string lane = {}) {
    return {std::move(name), RunMode::worker, std::move(lane), {}, std::move(params), std::move(body), {}};
  }
  static Command background(std::string name, std::string failure_prefix, std::vector<Param> params,
                            CommandBody body, DispatchHook on_dispatch = {}) {
    return {std::move(name),   RunMode::background, {}, std::move(failure_prefix), std::move(params),
            std::move(body), std::move(on_dispatch)};
  }
};

using CommandRows = std::vector<Command>;

}  // namespace velmora
