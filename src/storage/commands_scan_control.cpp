#include "app/command_registry.hpp"

namespace velmora {

void register_scan_control_commands(CommandTable& table) {
  // The flag stays set until the next scan clears it, even with no scan running.
  table.set_sync(CommandId::cancel_storage_scan, [](const Args&, const CommandContext& ctx) {
    ctx.scanner->is_cancelled->store(true);
    return Answer::null();
  });
  table.set_sync(CommandId::pause_storage_scan, [](const Args&, const CommandContext& ctx) {
    ctx.scanner->is_paused->store(true);
    return Answer::null();
  });
  table.set_sync(CommandId::resume_storage_scan, [](const Args&, const CommandContext& ctx) {
    ctx.scanner->is_paused->store(false);
    return Answer::null();
  });
}

}  // namespace velmora
