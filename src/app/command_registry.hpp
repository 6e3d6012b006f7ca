#pragma once
// The command table of the application: every subsystem's rows, wired to the two states shared by
// every call. A name no subsystem declares answers "not found".
#include <memory>

#include "core/dispatch.hpp"
#include "storage/scanner_state.hpp"

namespace velmora::monitoring {
class MonitorState;  // monitoring/monitor_state.hpp
}

namespace velmora::app {

// Created once at start-up and kept for the life of the window (or of velmora-invoke's call).
struct SharedStates {
  std::shared_ptr<storage::ScannerState> scanner;
  std::shared_ptr<monitoring::MonitorState> monitor;

  // Takes the first system snapshot.
  static SharedStates create();
};

// Every command, each capturing the state it uses.
CommandRows all_commands(const SharedStates& states);

// `answer_part_bytes`: see CommandContext (0: every answer one text).
std::unique_ptr<Dispatcher> create_dispatcher(const SharedStates& states, EventSink emit,
                                              std::size_t answer_part_bytes = 0);

}  // namespace velmora::app
