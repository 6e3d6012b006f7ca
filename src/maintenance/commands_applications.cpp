// Installed applications, application leftovers and autostart entries.
#include "app/command_registry.hpp"
#include "maintenance/applications.hpp"
#include "maintenance/leftovers.hpp"
#include "maintenance/autostart.hpp"

namespace velmora {
namespace {

// Works for any range whose elements have a to_json overload, and keeps their order. Starting from
// Json::array() makes an empty range come out as an empty list.
Json to_json_list(const auto& records) {
  Json list = Json::array();
  for (const auto& r : records) list.push_back(to_json(r));
  return list;
}

Answer get_installed_applications(const Args&, const CommandContext&) {
  return Answer::value(to_json_list(maintenance::apps::scan_installed_applications()));
}

// The lookup has two layers: the outer result fails when the argument cannot be used, while the
// inner optional is unset when it was left out. Only the first is an error; *filter passes the
// inner optional on unchanged.
Answer get_application_leftovers(const Args& args, const CommandContext&) {
  auto filter = args.optional<std::string>("appName");
  if (!filter) return Answer::error(filter.error());
  return Answer::value(to_json_list(maintenance::apps::scan_application_leftovers(*filter)));
}

Answer get_startup_applications(const Args&, const CommandContext&) {
  return Answer::value(to_json_list(maintenance::autostart::get_startup_items()));
}

// Both arguments are checked before the toggle runs, so a bad "enable" leaves the file untouched.
// When both are bad, the error for "filePath" is the one reported.
Answer toggle_startup_application(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("filePath");
  if (!path) return Answer::error(path.error());
  auto enable = args.required<bool>("enable");
  if (!enable) return Answer::error(enable.error());
  return Answer::from(maintenance::autostart::toggle_startup_item(*path, *enable));
}

}  // namespace

void register_application_commands(CommandTable& table) {
  table.set_background(CommandId::get_installed_applications, "Application scanning failed: ",
                       get_installed_applications);
  table.set_background(CommandId::get_application_leftovers, "Leftover scanning failed: ",
                       get_application_leftovers);
  table.set_worker(CommandId::get_startup_applications, get_startup_applications, Lane::autostart);
  table.set_worker(CommandId::toggle_startup_application, toggle_startup_application, Lane::autostart);
}

}  // namespace velmora
