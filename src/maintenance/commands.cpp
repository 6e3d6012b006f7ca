// The maintenance commands: the cleanup catalogue and its execution, the trash, installed
// applications, application leftovers and autostart entries.
#include "maintenance/commands.hpp"

#include "maintenance/applications.hpp"
#include "maintenance/autostart.hpp"
#include "maintenance/cleanup.hpp"
#include "maintenance/leftovers.hpp"
#include "maintenance/trash.hpp"

namespace velmora {

namespace {

Answer scan_cleanup_candidates(const Args&, const CommandContext&) {
  return Answer::value(to_json(maintenance::cleanup::scan_all_cleanup_targets()));
}

Answer execute_cleanup(const Args& args, const CommandContext&) {
  auto items = args.required<std::vector<std::string>>("items");
  if (!items) return Answer::error(items.error());
  auto move_to_trash = args.optional<bool>("moveToTrash");
  if (!move_to_trash) return Answer::error(move_to_trash.error());
  auto result = maintenance::cleanup::execute_safe_cleanup(std::move(*items), move_to_trash->value_or(true));
  return Answer::value(to_json(result));
}

Answer get_trash_items_command(const Args&, const CommandContext&) {
  auto overview = maintenance::trash::get_trash_overview();
  if (!overview) return Answer::error(overview.error());
  return Answer::value(to_json(*overview));
}

Answer restore_trash_item_command(const Args& args, const CommandContext&) {
  auto id = args.required<std::string>("trashId");
  if (!id) return Answer::error(id.error());
  return Answer::from(maintenance::trash::restore_item_from_trash(*id));
}

Answer empty_trash_command(const Args&, const CommandContext&) {
  auto freed = maintenance::trash::empty_all_trash();
  if (!freed) return Answer::error(freed.error());
  return Answer::value(Json(*freed));
}

Answer get_installed_applications(const Args&, const CommandContext&) {
  return Answer::value(to_json(maintenance::apps::scan_installed_applications()));
}

Answer get_application_leftovers(const Args& args, const CommandContext&) {
  auto filter = args.optional<std::string>("appName");
  if (!filter) return Answer::error(filter.error());
  return Answer::value(to_json(maintenance::apps::scan_application_leftovers(*filter)));
}

Answer get_startup_applications(const Args&, const CommandContext&) {
  return Answer::value(to_json(maintenance::autostart::get_startup_items()));
}

Answer toggle_startup_application(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("filePath");
  if (!path) return Answer::error(path.error());
  auto enable = args.required<bool>("enable");
  if (!enable) return Answer::error(enable.error());
  return Answer::from(maintenance::autostart::toggle_startup_item(*path, *enable));
}

}  // namespace

CommandRows maintenance::command_rows() {
  using Text = std::string;
  using Texts = std::vector<std::string>;
  return {
      // The cleanup catalogue and its execution.
      Command::background("scan_cleanup_candidates", "Cleanup scan failed: ", {}, scan_cleanup_candidates),
      Command::background("execute_cleanup", "Cleanup execution failed: ",
                          {required_arg<Texts>("items"), arg<bool>("moveToTrash")}, execute_cleanup),

      // The trash; one lane with the storage commands' deletion.
      Command::worker("get_trash_items", {}, get_trash_items_command, "trash"),
      Command::worker("restore_trash_item", {required_arg<Text>("trashId")}, restore_trash_item_command, "trash"),
      Command::worker("empty_trash", {}, empty_trash_command, "trash"),

      // Installed applications and what they leave behind.
      Command::background("get_installed_applications", "Application scanning failed: ", {},
                          get_installed_applications),
      Command::background("get_application_leftovers", "Leftover scanning failed: ", {arg<Text>("appName")},
                          get_application_leftovers),

      // Autostart entries.
      Command::worker("get_startup_applications", {}, get_startup_applications, "autostart"),
      Command::worker("toggle_startup_application", {required_arg<Text>("filePath"), required_arg<bool>("enable")},
                      toggle_startup_application, "autostart"),
  };
}

}  // namespace velmora
