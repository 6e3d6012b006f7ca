// The storage commands: one path the user points at (list, open, reveal, delete), the deep scan
// and its controls, the treemap, the mounted disks, and the finders (large files and folders,
// duplicates).
#include "storage/commands.hpp"

#include <atomic>
#include <memory>

#include "platform/home.hpp"
#include "platform/path_gate.hpp"
#include "platform/text.hpp"
#include "storage/duplicates.hpp"
#include "storage/trash_folders.hpp"
#include "storage/trash_move.hpp"
#include "storage/finders.hpp"
#include "storage/listing.hpp"
#include "storage/mounts.hpp"
#include "storage/opener.hpp"
#include "storage/records.hpp"
#include "storage/deep_scan.hpp"
#include "storage/tree_removal.hpp"
#include "storage/treemap.hpp"

namespace velmora::storage {

namespace {

// Defaults apply to an absent or null argument only; an explicit 0 is used as given.

struct PathArgs {
  std::string path;
};
VELMORA_ARGS(PathArgs, path);

struct ListDirectoryArgs {
  std::optional<std::string> path;
};
VELMORA_ARGS(ListDirectoryArgs, path);

Answer list_directory(const ListDirectoryArgs& args, const CommandContext& context) {
  auto listing = storage::listing::list_directory_contents(args.path.value_or(platform::home_or_default()));
  if (!listing) return Answer::error(listing.error());
  return Answer::with_list(std::move(*listing), &storage::DirectoryListing::items, "items",
                           context.answer_part_bytes);
}

Answer open_file(const PathArgs& args, const CommandContext&) {
  return Answer::from(storage::opener::open_path_with_default_app(args.path));
}

Answer reveal_path(const PathArgs& args, const CommandContext&) {
  return Answer::from(storage::opener::reveal_in_file_manager(args.path));
}

Status delete_file_safely(const std::string& path, bool permanent) {
  // The path is resolved once; the gate judges what that found and the removal acts on the
  // directory it holds, never on the text again.
  const auto gate = platform::path_gate::Gate::real();
  bool missing = false;
  auto object = platform::path_gate::resolve_for_removal(gate, path, &missing);
  if (missing) return fail("Path does not exist: " + path);
  if (!object) return fail(object.error());
  // The trash's own folders: a move or a removal there would take the records from their
  // entries. A home trash that is no folder of its own holds nothing to protect here.
  auto trash = storage::trash_folders::open_home_trash(gate, !permanent);
  if (trash && trash->holds(*object)) return fail(storage::trash_folders::in_trash_text(path));
  if (!permanent) {
    if (!trash) return fail(trash.error());
    return storage::trash_move::move_resolved_to_trash(gate, *object, path, *trash);
  }
  bool directory = false;
  auto removed = storage::tree_removal::remove_resolved(*object, &directory);
  if (removed) return ok_status();
  return fail((directory ? "Failed to delete directory: " : "Failed to delete file: ") + removed.error());
}

struct DeleteArgs {
  std::string path;
  bool permanent;
};
VELMORA_ARGS(DeleteArgs, path, permanent);

Answer delete_file_safely_command(const DeleteArgs& args, const CommandContext&) {
  return Answer::from(delete_file_safely(args.path, args.permanent));
}

struct ScanArgs {
  std::optional<std::string> target_path;
  std::optional<uint32_t> max_depth;
  std::optional<bool> scan_hidden;
  std::optional<std::vector<std::string>> excluded_paths;
};
VELMORA_ARGS(ScanArgs, target_path, max_depth, scan_hidden, excluded_paths);

Answer start_storage_scan(const ScanArgs& args, const CommandContext& ctx,
                          const std::shared_ptr<storage::ScannerState>& scanner) {
  storage::ScanOptions options;
  // Its bytes are the path to act on, as for every other default target; records and texts are
  // made valid UTF-8 later.
  options.target_path = args.target_path ? *args.target_path : platform::home_or_default();
  options.max_depth = args.max_depth;
  options.scan_hidden = args.scan_hidden.value_or(false);
  options.excluded_paths = args.excluded_paths.value_or(std::vector<std::string>{});
  return Answer::from(storage::deep_scan::perform_deep_scan(ctx.emit, options, scanner));
}

// The home directory is looked up only when no target is given.
std::string target_or_home(const std::optional<std::string>& target) {
  return target ? *target : platform::home_or_default();
}

struct TreemapArgs {
  std::optional<std::string> target_path;
  std::optional<uint32_t> max_depth;
};
VELMORA_ARGS(TreemapArgs, target_path, max_depth);

Answer get_treemap_data(const TreemapArgs& args, const CommandContext&) {
  return Answer::from(
      storage::treemap::get_treemap_data_task(target_or_home(args.target_path), args.max_depth.value_or(4)));
}

Answer get_mount_points(const CommandContext&) {
  Json list = Json::array();
  for (const auto& disk : storage::mounts::list_disks()) {
    list.push_back(to_json(storage::mounts::drive_info(disk)));
  }
  return Answer::value(list);
}

Answer get_storage_overview(const CommandContext&) {
  return Answer::value(to_json(storage::mounts::storage_overview(storage::mounts::list_disks())));
}

struct LargeFilesArgs {
  std::optional<std::string> target_path;
  std::optional<uint64_t> min_size_bytes;
  std::optional<uint64_t> limit;
};
VELMORA_ARGS(LargeFilesArgs, target_path, min_size_bytes, limit);

Answer get_large_files(const LargeFilesArgs& args, const CommandContext&) {
  return Answer::value(to_json(storage::finders::find_large_files(
      target_or_home(args.target_path), args.min_size_bytes.value_or(storage::finders::kDefaultLargeFileMinSize),
      args.limit.value_or(storage::finders::kDefaultLargeFileLimit))));
}

struct LargeFoldersArgs {
  std::optional<std::string> target_path;
  std::optional<uint64_t> limit;
};
VELMORA_ARGS(LargeFoldersArgs, target_path, limit);

Answer get_large_folders(const LargeFoldersArgs& args, const CommandContext&) {
  return Answer::value(to_json(storage::finders::find_large_folders(
      target_or_home(args.target_path), args.limit.value_or(storage::finders::kDefaultLargeFolderLimit))));
}

struct FindDuplicatesArgs {
  std::optional<std::string> target_path;
  std::optional<uint64_t> min_size_bytes;
};
VELMORA_ARGS(FindDuplicatesArgs, target_path, min_size_bytes);

Answer find_duplicates(const FindDuplicatesArgs& args, const CommandContext&) {
  auto groups = storage::duplicates::find_duplicate_files(
      target_or_home(args.target_path), args.min_size_bytes.value_or(storage::duplicates::kDefaultMinDuplicateSize));
  if (!groups) return Answer::error(groups.error());
  return Answer::value(to_json(*groups));
}

}  // namespace

CommandRows command_rows(std::shared_ptr<storage::ScannerState> scanner) {
  return {
      // One path the user points at.
      Command::worker("list_directory", list_directory),
      Command::worker("open_file", open_file),
      Command::worker("reveal_path", reveal_path),
      Command::worker("delete_file_safely", delete_file_safely_command, core::lanes::trash),

      // The deep scan and its controls. A flag stays set until the next scan clears it, even
      // with no scan running.
      Command::background(
          "start_storage_scan", "Task execution failed: ",
          [scanner](const ScanArgs& args, const CommandContext& ctx) { return start_storage_scan(args, ctx, scanner); },
          // Cleared on the main thread as the call arrives, so a pause or cancel that follows
          // right after the start reaches this scan. A call whose arguments are refused never
          // gets here: nothing starts.
          [scanner](const ScanArgs&, const CommandContext&) {
            scanner->is_cancelled->store(false);
            scanner->is_paused->store(false);
          }),
      Command::main_thread("cancel_storage_scan",
                           [scanner](const CommandContext&) {
                             scanner->is_cancelled->store(true);
                             return Answer::null();
                           }),
      Command::main_thread("pause_storage_scan",
                           [scanner](const CommandContext&) {
                             scanner->is_paused->store(true);
                             return Answer::null();
                           }),
      Command::main_thread("resume_storage_scan",
                           [scanner](const CommandContext&) {
                             scanner->is_paused->store(false);
                             return Answer::null();
                           }),
      Command::background("get_treemap_data", "Treemap generation failed: ", get_treemap_data),

      // The mounted disks.
      Command::main_thread("get_mount_points", get_mount_points),
      Command::main_thread("get_storage_overview", get_storage_overview),

      // The finders.
      Command::background("get_large_files", "Large files scan failed: ", get_large_files),
      Command::background("get_large_folders", "Large folders scan failed: ", get_large_folders),
      Command::background("find_duplicates", "Duplicate detection task failed: ", find_duplicates),
  };
}

}  // namespace velmora::storage
