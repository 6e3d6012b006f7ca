/*
 * Connects the cleanup and trash functions to the command table. Each handler takes its arguments
 * out by name, returns the first argument error before doing any work, then calls one maintenance
 * function and converts its result to JSON. The handlers keep no state between calls;
 * register_cleanup_commands ties them to their ids.
 */
#include "app/command_registry.hpp"
#include "maintenance/cleanup.hpp"
#include "maintenance/trash.hpp"

namespace velmora {

namespace commands::cleanup {

Answer scan_cleanup_candidates(const Args&, const CommandContext&) {
  return Answer::value(to_json(maintenance::cleanup::scan_all_cleanup_targets()));
}

Answer execute_cleanup(const Args& args, const CommandContext&) {
  auto items = args.required<std::vector<std::string>>("items");
  if (!items) return Answer::error(items.error());
  auto move_to_trash = args.optional<bool>("moveToTrash");
  if (!move_to_trash) return Answer::error(move_to_trash.error());
  // The check above covered only the outer result; the arrow reaches the optional inside it. A
  // missing "moveToTrash" therefore means true, and only an explicit false deletes for good.
  auto result = maintenance::cleanup::execute_safe_cleanup(std::move(*items), move_to_trash->value_or(true));
  return Answer::value(to_json(result));
}

Answer get_trash_items_command(const Args&, const CommandContext&) {
  return Answer::value(to_json(maintenance::trash::get_trash_overview()));
}

Answer restore_trash_item_command(const Args& args, const CommandContext&) {
  auto id = args.required<std::string>("trashId");
  if (!id) return Answer::error(id.error());
  return Answer::from(maintenance::trash::restore_item_from_trash(*id));
}

Answer empty_trash_command(const Args&, const CommandContext&) {
  return Answer::value(Json(maintenance::trash::empty_all_trash()));
}

}  // namespace commands::cleanup

void register_cleanup_commands(CommandTable& table) {
  using namespace commands::cleanup;
  table.set_background(CommandId::scan_cleanup_candidates, "Cleanup scan failed: ", scan_cleanup_candidates);
  table.set_background(CommandId::execute_cleanup, "Cleanup execution failed: ", execute_cleanup);
  // Listing, restoring and emptying work on the same trash, so the three share one lane.
  table.set_worker(CommandId::get_trash_items, get_trash_items_command, Lane::trash);
  table.set_worker(CommandId::restore_trash_item, restore_trash_item_command, Lane::trash);
  table.set_worker(CommandId::empty_trash, empty_trash_command, Lane::trash);
}

}  // namespace velmora
