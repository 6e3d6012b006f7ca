// Actions on one path the user points at: list a directory, open it, reveal it, delete it.
#include "app/command_registry.hpp"
#include "storage/filesystem.hpp"
#include "platform/home.hpp"
#include "storage/listing.hpp"
#include "storage/opener.hpp"
#include "platform/path_gate.hpp"
#include "storage/tree_removal.hpp"
#include "platform/text.hpp"

namespace velmora {
namespace {

namespace fsvc = storage::filesystem;

Answer list_directory(const Args& args, const CommandContext&) {
  // Two layers: the outer result fails when the argument cannot be read, while the inner optional
  // is merely empty when no path was sent, and then the home directory is listed.
  auto path = args.optional<std::string>("path");
  if (!path) return Answer::error(path.error());
  return Answer::from(fsvc::list_directory_contents(path->value_or(home_or_default())));
}

Answer open_file(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  return Answer::from(fsvc::open_path_with_default_app(*path));
}

Answer reveal_path(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  return Answer::from(fsvc::reveal_in_file_manager(*path));
}

Status delete_file_safely(const std::string& path, bool permanent) {
  // The path is resolved once; the gate judges what that found and the removal acts on the
  // directory it holds, never on the text again.
  const auto gate = fsvc::Gate::real();
  // A missing path is reported through this flag, apart from the other errors, and has to be
  // tested before the object so that it gets its own text.
  bool missing = false;
  auto object = fsvc::resolve_for_removal(gate, path, &missing);
  if (missing) return fail("Path does not exist: " + path);
  if (!object) return fail(object.error());
  // The trash move's status is returned as it is; the "Failed to delete" prefixes below belong to
  // permanent removal only.
  if (!permanent) return maintenance::trash::move_resolved_to_trash(*object, path);
  // Filled in by the removal and read only on failure, to pick the prefix: a directory failing
  // with "busy" answers "Failed to delete directory: busy".
  bool directory = false;
  auto removed = fsvc::remove_resolved(*object, &directory);
  if (removed) return ok_status();
  return fail((directory ? "Failed to delete directory: " : "Failed to delete file: ") + removed.error());
}

Answer delete_file_safely_command(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  // There is no default here: a call that leaves out the choice between trash and permanent
  // removal is refused before the path is resolved.
  auto permanent = args.required<bool>("permanent");
  if (!permanent) return Answer::error(permanent.error());
  return Answer::from(delete_file_safely(*path, *permanent));
}

}  // namespace

void register_path_commands(CommandTable& table) {
  table.set_worker(CommandId::list_directory, list_directory);
  table.set_worker(CommandId::open_file, open_file);
  table.set_worker(CommandId::reveal_path, reveal_path);
  // Of these four commands only the delete names a lane.
  table.set_worker(CommandId::delete_file_safely, delete_file_safely_command, Lane::trash);
}

}  // namespace velmora
