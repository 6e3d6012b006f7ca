// The maintenance commands: the cleanup catalogue and its execution, the trash, installed
// applications, application leftovers and autostart entries.
#include "maintenance/commands.hpp"

#include "maintenance/applications.hpp"
#include "maintenance/autostart.hpp"
#include "maintenance/cleanup.hpp"
#include "maintenance/leftovers.hpp"
#include "maintenance/trash.hpp"

namespace velmora::maintenance {

namespace {

// Takes no arguments and has no error branch: the scan leaves out what it cannot read, so there is
// always a result to convert.
Answer scan_cleanup_candidates(const CommandContext&) {
  return Answer::value(to_json(maintenance::cleanup::scan_all_cleanup_targets()));
}

// Only the flag is optional; the list of paths has no default, so a request cannot mean
// "everything" by leaving it out.
struct ExecuteCleanupArgs {
  std::vector<std::string> items;
  std::optional<bool> move_to_trash;
};
VELMORA_ARGS(ExecuteCleanupArgs, items, move_to_trash);

// Takes the arguments by value so that the path list can be moved on, since execute_safe_cleanup
// also takes its vector by value.
Answer execute_cleanup(ExecuteCleanupArgs args, const CommandContext&) {
  // A flag left out counts as true: only an explicit false removes the paths for good.
  auto result = maintenance::cleanup::execute_safe_cleanup(std::move(args.items), args.move_to_trash.value_or(true));
  // Refused or failed paths are reported as messages inside the result, so even a run in which
  // some paths failed is answered as a value.
  return Answer::value(to_json(result));
}

Answer get_trash_items_command(const CommandContext&) {
  auto overview = maintenance::trash::get_trash_overview();
  if (!overview) return Answer::error(overview.error());
  return Answer::value(to_json(*overview));
}

struct RestoreTrashItemArgs {
  std::string trash_id;
};
VELMORA_ARGS(RestoreTrashItemArgs, trash_id);

Answer restore_trash_item_command(const RestoreTrashItemArgs& args, const CommandContext&) {
  return Answer::from(maintenance::trash::restore_item_from_trash(args.trash_id));
}

Answer empty_trash_command(const CommandContext&) {
  auto freed = maintenance::trash::empty_all_trash();
  if (!freed) return Answer::error(freed.error());
  // The answer is the bare value that empty_all_trash returned, not a record with named fields.
  return Answer::value(Json(*freed));
}

Answer get_installed_applications(const CommandContext&) {
  return Answer::value(to_json(maintenance::apps::scan_installed_applications()));
}

struct LeftoversArgs {
  std::optional<std::string> app_name;
};
VELMORA_ARGS(LeftoversArgs, app_name);

Answer get_application_leftovers(const LeftoversArgs& args, const CommandContext&) {
  // An unset app_name is handed on as an unset optional, not as empty text, so the scan can tell
  // the two apart.
  return Answer::value(to_json(maintenance::apps::scan_application_leftovers(args.app_name)));
}

Answer get_startup_applications(const CommandContext&) {
  return Answer::value(to_json(maintenance::autostart::get_startup_items()));
}

// Both fields are plain values: the wanted state is stated outright, never flipped from the
// current one, so repeating a request asks for the same state again.
struct ToggleStartupArgs {
  std::string file_path;
  bool enable;
};
VELMORA_ARGS(ToggleStartupArgs, file_path, enable);

// Enabling "x.desktop.disabled" leaves the entry as "x.desktop", so the path from an earlier
// listing stops existing and the caller has to list again before the next toggle.
Answer toggle_startup_application(const ToggleStartupArgs& args, const CommandContext&) {
  return Answer::from(maintenance::autostart::toggle_startup_item(args.file_path, args.enable));
}

}  // namespace

// Background rows carry the text that introduces a failure, worker rows a lane. Listing and
// toggling autostart entries belong on the same lane: while enabling a ".desktop.disabled" entry
// the toggle briefly has both names in the folder, and a listing at that moment would show the
// entry twice.
CommandRows command_rows() {
  return {
      // The cleanup catalogue and its execution.
      Command::background("scan_cleanup_candidates", "Cleanup scan failed: ", scan_cleanup_candidates),
      Command::background("execute_cleanup", "Cleanup execution failed: ", execute_cleanup),

      // The trash; one lane with the storage commands' deletion.
      Command::worker("get_trash_items", get_trash_items_command, core::lanes::trash),
      Command::worker("restore_trash_item", restore_trash_item_command, core::lanes::trash),
      Command::worker("empty_trash", empty_trash_command, core::lanes::trash),

      // Installed applications and what they leave behind.
      Command::background("get_installed_applications", "Application scanning failed: ", get_installed_applications),
      Command::background("get_application_leftovers", "Leftover scanning failed: ", get_application_leftovers),

      // Autostart entries.
      Command::worker("get_startup_applications", get_startup_applications, core::lanes::autostart),
      Command::worker("toggle_startup_application", toggle_startup_application, core::lanes::autostart),
  };
}

}  // namespace velmora::maintenance
