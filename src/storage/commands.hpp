#pragma once
// The storage subsystem's rows of the command table: one path the user points at (list, open,
// reveal, delete), the deep scan and its controls, the treemap, the mounted disks and the finders.
#include <memory>

#include "core/commands.hpp"
#include "storage/scanner_state.hpp"

namespace velmora::storage {

// The scan commands share `scanner` with every scan they start.
CommandRows command_rows(std::shared_ptr<ScannerState> scanner);

}  // namespace velmora::storage
