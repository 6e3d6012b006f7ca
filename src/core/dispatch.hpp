#pragma once
// The dispatcher: recognises a name among the table's rows, decodes the arguments, runs the body
// inline on the main thread, on a worker or as a background job, and answers exactly once.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/answer.hpp"
#include "core/args.hpp"
#include "core/commands.hpp"
#include "core/runtime.hpp"

namespace velmora::core {

// Takes the answer by value: the window hands a large answer's text to WebKit without copying it.
using Reply = std::function<void(Answer)>;

class Dispatcher {
 public:
  // Throws std::invalid_argument when two rows share a name.
  explicit Dispatcher(CommandContext context, CommandRows commands = {});
  // The name index holds views of the rows' names, which a move keeps in place and a copy would not.
  Dispatcher(Dispatcher&&) = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  const CommandContext& context() const { return context_; }
  const CommandRows& commands() const { return commands_; }

  // Exact, case-sensitive match of a whole name; no trimming, no prefixes. Null when none.
  const Command* find(std::string_view name) const;

  // Returns false when the name is none of the table's commands; `reply` is then not called and
  // the caller answers with not_found_text(). Otherwise `reply` is called exactly once, on the
  // main thread (for worker and background commands, from the main loop later on). `args` is the
  // decoded arguments; anything but an object makes every key's decoding fail.
  bool dispatch_parsed(std::string_view name, Json args, Reply reply);
  // The same from the arguments' JSON text.
  bool dispatch(std::string_view name, std::string_view raw_args, Reply reply);

  static std::string not_found_text(std::string_view name);

 private:
  CommandContext context_;
  CommandRows commands_;
  std::unordered_map<std::string_view, size_t> by_name_;  // views of commands_' names
  std::vector<std::shared_ptr<runtime::SerialLane>> lanes_;  // per row; none: a thread of its own
};

}  // namespace velmora::core

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using core::Reply;
using core::Dispatcher;
}  // namespace velmora
