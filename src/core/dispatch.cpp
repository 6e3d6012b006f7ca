#include "core/dispatch.hpp"

#include <exception>

#include "app/command_registry.hpp"
#include "core/runtime.hpp"

namespace velmora {

CommandTable::CommandTable()
    : trash_lane_(runtime::SerialLane::create()), autostart_lane_(runtime::SerialLane::create()) {}

void CommandTable::set_sync(CommandId id, CommandBody body) {
  entries_[static_cast<size_t>(id)] = Entry{std::move(body), false, {}};
}

void CommandTable::set_background(CommandId id, std::string failure_prefix, CommandBody body,
                                  DispatchHook on_dispatch) {
  entries_[static_cast<size_t>(id)] =
      Entry{std::move(body), true, std::move(failure_prefix), std::move(on_dispatch)};
}

void CommandTable::set_worker(CommandId id, CommandBody body, Lane lane) {
  std::shared_ptr<runtime::SerialLane> serial;
  if (lane == Lane::trash) serial = trash_lane_;
  if (lane == Lane::autostart) serial = autostart_lane_;
  entries_[static_cast<size_t>(id)] = Entry{std::move(body), true, {}, {}, std::move(serial)};
}

Dispatcher::Dispatcher(CommandContext context) : context_(std::move(context)) {}

std::unique_ptr<Dispatcher> Dispatcher::create_default(CommandContext context) {
  auto d = std::make_unique<Dispatcher>(std::move(context));
  register_all_commands(d->table());
  return d;
}

std::string Dispatcher::not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string describe_exception(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return std::string("task panicked: ") + ex.what();
  } catch (...) {
    return "task panicked";
  }
}

bool Dispatcher::dispatch(std::string_view name, std::string_view raw_args, Reply reply) {
  return dispatch_parsed(name, Json::parse(raw_args.begin(), raw_args.end(), nullptr, /*allow_exceptions=*/false),
                         std::move(reply));
}

bool Dispatcher::dispatch_parsed(std::string_view name, Json raw, Reply reply) {
  auto id = match_command(name);
  if (!id) return false;
  const CommandTable::Entry& entry = table_.entry(*id);
  if (!entry.body) return false;

  Args args = Args::from_json(std::string(name), std::move(raw));
  if (!entry.background) {
    Answer answer;
    try {
      answer = entry.body(args, context_);
    } catch (...) {
      // A sync body is not expected to throw; never let it take the process down.
      answer = Answer::error(describe_exception(std::current_exception()));
    }
    reply(std::move(answer));
    return true;
  }

  if (entry.on_dispatch) entry.on_dispatch(args, context_);
  // The call's data moves into the job; decoding happens there too.
  auto job = [body = entry.body, prefix = entry.failure_prefix, ctx = context_, args = std::move(args),
              reply = std::move(reply)]() mutable {
    Answer answer;
    try {
      answer = body(args, ctx);
    } catch (...) {
      answer = Answer::error(prefix + describe_exception(std::current_exception()));
    }
    // The answer's text was made here, on the worker; the main loop only passes it on.
    runtime::post_to_main(
        [reply = std::move(reply), answer = std::move(answer)]() mutable { reply(std::move(answer)); });
  };
  if (entry.lane) entry.lane->post(std::move(job));
  else runtime::spawn_background(std::move(job));
  return true;
}

}  // namespace velmora
