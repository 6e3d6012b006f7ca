#include "core/dispatch.hpp"

#include <exception>
#include <map>
#include <stdexcept>

#include "core/runtime.hpp"

namespace velmora::core {

namespace {

// The body decodes its own declared arguments (the first bad one answers); its answer becomes
// text where it ran, cut into parts when the caller takes them.
Answer run_body(const CommandBody& body, const Args& args, const CommandContext& context) {
  Answer answer = body(args, context);
  answer.settle(context.answer_part_bytes);
  return answer;
}

}  // namespace

Dispatcher::Dispatcher(CommandContext context, CommandRows commands)
    : context_(std::move(context)), commands_(std::move(commands)) {
  std::map<std::string, std::shared_ptr<runtime::SerialLane>, std::less<>> lanes;
  lanes_.resize(commands_.size());
  for (size_t i = 0; i < commands_.size(); ++i) {
    const Command& c = commands_[i];
    if (!by_name_.emplace(c.name, i).second) throw std::invalid_argument("command declared twice: " + c.name);
    if (c.mode == RunMode::worker && !c.lane.empty()) {
      auto& lane = lanes[c.lane];
      if (!lane) lane = runtime::SerialLane::create();
      lanes_[i] = lane;
    }
  }
}

const Command* Dispatcher::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &commands_[it->second];
}

std::string Dispatcher::not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

// Turns whatever a background job threw into the command's failure text.
static std::string describe_exception(std::exception_ptr e) {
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
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return false;
  const Command& command = commands_[it->second];

  Args args = Args::declared(command.name, std::move(raw), command.params);
  if (command.mode == RunMode::main_thread) {
    Answer answer;
    try {
      answer = run_body(command.body, args, context_);
    } catch (...) {
      // A main-thread body is not expected to throw; never let it take the process down.
      answer = Answer::error(describe_exception(std::current_exception()));
    }
    reply(std::move(answer));
    return true;
  }

  if (command.on_dispatch) command.on_dispatch(args, context_);
  // The call's data moves into the job; decoding happens there too. The job holds copies of what
  // it uses, so it may outlive the dispatcher.
  auto job = [body = command.body, prefix = command.failure_prefix, ctx = context_, args = std::move(args),
              reply = std::move(reply)]() mutable {
    Answer answer;
    try {
      answer = run_body(body, args, ctx);
    } catch (...) {
      answer = Answer::error(prefix + describe_exception(std::current_exception()));
    }
    // The answer's text was made here, on the worker; the main loop only passes it on.
    runtime::post_to_main(
        [reply = std::move(reply), answer = std::move(answer)]() mutable { reply(std::move(answer)); });
  };
  if (const auto& lane = lanes_[it->second]) lane->post(std::move(job));
  else runtime::spawn_background(std::move(job));
  return true;
}

}  // namespace velmora::core
