#pragma once
// One row of the command table: what the page calls a command by, where it runs, how a failed
// job answers, what it reads (its body's declared struct) and what it does. Each subsystem
// contributes its rows; the dispatcher, the name matcher, the printed table and the tests are all
// made from them.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/answer.hpp"
#include "core/args.hpp"
#include "core/declared_args.hpp"

namespace velmora::core {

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

// The type-erased forms the dispatcher runs. The factories below make them from a body that takes
// its declared struct (or only the context, for a command that takes no argument), so a row's
// argument list and what its body reads cannot drift apart.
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

// Worker commands that act on the same things share a lane: they run one after another in the
// order they were sent, so each sees what the one before it did and answers in that order, as
// when they ran on the main thread. Commands of different lanes (or of none) may overlap. Rows
// name a lane by one of the constants below, never by a text of their own, so two rows cannot
// miss each other by a typo. They live here, not in a subsystem, because a lane may cross
// subsystems (deleting a path is storage, the trash listing is maintenance).
struct Lane {
  std::string_view name;
};
namespace lanes {
inline constexpr Lane trash{"trash"};          // the trash folders: moving into, listing, restoring, emptying
inline constexpr Lane autostart{"autostart"};  // the autostart entries: listing, switching on and off
}  // namespace lanes

namespace command_detail {

template <class Signature>
struct body_args;
// A body of a command with arguments: its declared struct, by reference or by value (a body
// that keeps a long list takes it by value and moves it on).
template <class A>
struct body_args<Answer(A, const CommandContext&)> {
  using type = std::remove_cvref_t<A>;
};
// A body of a command that takes no argument.
template <>
struct body_args<Answer(const CommandContext&)> {
  using type = void;
};
template <class F>
struct signature_of;
template <class S>
struct signature_of<std::function<S>> {
  using type = S;
};

// The struct a body declares (void: none), read off its one non-template call signature.
template <class Body>
using args_of = typename body_args<typename signature_of<decltype(std::function{std::declval<Body>()})>::type>::type;

template <class A>
std::vector<Param> params() {
  if constexpr (std::is_void_v<A>) return {};
  else return params_of<A>();
}

template <class A, class Body>
CommandBody erase(Body body) {
  if constexpr (std::is_void_v<A>) {
    return [body = std::move(body)](const Args&, const CommandContext& context) { return body(context); };
  } else {
    return [body = std::move(body)](const Args& args, const CommandContext& context) {
      auto decoded = decode_args<A>(args);
      if (!decoded) return Answer::error(decoded.error());
      return body(std::move(*decoded), context);
    };
  }
}

// A hook sees the same struct as its body; a call whose arguments do not decode starts nothing,
// so the hook does not run for it.
template <class A, class Hook>
DispatchHook erase_hook(Hook hook) {
  static_assert(!std::is_void_v<A>, "a dispatch hook belongs to a command with arguments");
  static_assert(std::is_invocable_v<Hook&, const A&, const CommandContext&>,
                "a dispatch hook takes the same argument struct as its body");
  return [hook = std::move(hook)](const Args& args, const CommandContext& context) {
    auto decoded = decode_args<A>(args);
    if (decoded) hook(*decoded, context);
  };
}

}  // namespace command_detail

struct Command {
  std::string name;
  RunMode mode = RunMode::main_thread;
  std::string lane;  // a Lane's name; empty: none
  std::string failure_prefix;
  std::vector<Param> params;  // from the body's declared struct, in decoding order
  CommandBody body;
  DispatchHook on_dispatch;  // background commands only

  template <class Body>
  static Command main_thread(std::string name, Body body) {
    return make(std::move(name), RunMode::main_thread, {}, {}, std::move(body));
  }
  template <class Body>
  static Command worker(std::string name, Body body, Lane lane = {}) {
    return make(std::move(name), RunMode::worker, lane, {}, std::move(body));
  }
  template <class Body>
  static Command background(std::string name, std::string failure_prefix, Body body) {
    return make(std::move(name), RunMode::background, {}, std::move(failure_prefix), std::move(body));
  }
  template <class Body, class Hook>
  static Command background(std::string name, std::string failure_prefix, Body body, Hook on_dispatch) {
    Command c = background(std::move(name), std::move(failure_prefix), std::move(body));
    c.on_dispatch = command_detail::erase_hook<command_detail::args_of<Body>>(std::move(on_dispatch));
    return c;
  }

 private:
  template <class Body>
  static Command make(std::string name, RunMode mode, Lane lane, std::string failure_prefix, Body body) {
    using A = command_detail::args_of<Body>;
    return {std::move(name), mode, std::string(lane.name), std::move(failure_prefix),
            command_detail::params<A>(), command_detail::erase<A>(std::move(body)), {}};
  }
};

using CommandRows = std::vector<Command>;

// The table as the page sees it, in row order: [{"name", "args": [{"key", "type", "required"}]}].
// What a check of the page's calls against the rows reads.
Json command_table_json(const CommandRows& rows);

}  // namespace velmora::core

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using core::EventSink;
using core::CommandContext;
using core::CommandBody;
using core::DispatchHook;
using core::RunMode;
using core::Lane;
using core::Command;
using core::CommandRows;
using core::command_table_json;
}  // namespace velmora
