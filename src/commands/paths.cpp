// Actions on one path the user points at: list a directory, open it, reveal it, delete it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/registry.hpp"
#include "services/filesystem.hpp"
#include "services/home.hpp"
#include "services/listing.hpp"
#include "services/opener.hpp"
#include "services/tree_removal.hpp"
#include "util/text.hpp"

namespace velmora {
namespace {

namespace fsvc = services::filesystem;

// A missing or null path lists home_or_default(). An empty string counts as given and is passed on
// as it is.
Answer list_directory(const Args& args, const CommandContext&) {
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

// Looks with lstat, so a link to a directory is seen as a link and goes to unlink; with stat it
// would count as a directory and be handed to the tree removal. Each message reads errno straight
// after the call that failed, before another call can change it.
Status delete_path_permanently(const std::string& path) {
  struct stat own {};
  if (lstat(path.c_str(), &own) != 0) {
    return fail("Failed to delete file: " + std::string(std::strerror(errno)));
  }
  // A link is removed itself, whatever it points at.
  if (S_ISDIR(own.st_mode)) {
    auto removed = fsvc::remove_directory_tree(path);
    if (!removed) return fail("Failed to delete directory: " + removed.error());
    return ok_status();
  }
  if (unlink(path.c_str()) != 0) {
    return fail("Failed to delete file: " + std::string(std::strerror(errno)));
  }
  return ok_status();
}

// The checks come before the choice and cover both ways of deleting: `permanent` picks between
// removal at once and the trash, and does not skip is_safe_path.
Status delete_file_safely(const std::string& path, bool permanent) {
  struct stat st {};
  // A NUL byte would cut the path short and point the delete at another file.
  if (text::contains_nul(path) || stat(path.c_str(), &st) != 0) {
    // stat follows links, so a link whose target is gone gets this answer too, as does a path that
    // cannot be looked up for another reason, such as a directory without search permission.
    return fail("Path does not exist: " + path);
  }
  if (auto safe = fsvc::is_safe_path(path); !safe) return safe;
  if (permanent) return delete_path_permanently(path);
  return services::trash::move_to_trash(path);
}

Answer delete_file_safely_command(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  // Read as required, so a call without the flag is refused before anything is touched.
  auto permanent = args.required<bool>("permanent");
  if (!permanent) return Answer::error(permanent.error());
  return Answer::from(delete_file_safely(*path, *permanent));
}

}  // namespace

void register_path_commands(CommandTable& table) {
  table.set_worker(CommandId::list_directory, list_directory);
  table.set_worker(CommandId::open_file, open_file);
  table.set_worker(CommandId::reveal_path, reveal_path);
  // The lane is chosen per command, not per call, so permanent deletes run on Lane::trash as well.
  table.set_worker(CommandId::delete_file_safely, delete_file_safely_command, Lane::trash);
}

}  // namespace velmora
