/*
 * Joins the four subsystems' rows into one command table and gives it to a dispatcher, so
 * dispatchers built from the same SharedStates work on one scanner and one monitor.
 */
#include "app/command_registry.hpp"

#include <iterator>

#include "health/commands.hpp"
#include "maintenance/commands.hpp"
#include "monitoring/commands.hpp"
#include "monitoring/monitor_state.hpp"
#include "storage/commands.hpp"

namespace velmora::app {

SharedStates SharedStates::create() {
  return SharedStates{std::make_shared<storage::ScannerState>(), monitoring::create_monitor_state()};
}

CommandRows all_commands(const SharedStates& states) {
  CommandRows all;
  // Elements of a braced list are const, so `rows` is a copy by value; a const reference would
  // turn the moves below into copies.
  for (CommandRows rows : {storage::command_rows(states.scanner), maintenance::command_rows(),
                           monitoring::command_rows(states.monitor), health::command_rows()}) {
    all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  return all;
}

std::unique_ptr<Dispatcher> create_dispatcher(const SharedStates& states, EventSink emit,
                                              std::size_t answer_part_bytes) {
  return std::make_unique<Dispatcher>(CommandContext{std::move(emit), answer_part_bytes}, all_commands(states));
}

}  // namespace velmora::app
