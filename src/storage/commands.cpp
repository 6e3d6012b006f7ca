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

namespace velmora {

namespace {

Answer list_directory(const Args& args, const CommandContext& context) {
  auto path = args.optional<std::string>("path");
  if (!path) return Answer::error(path.error());
  auto listing = storage::listing::list_directory_contents(path->value_or(home_or_default()));
  if (!listing) return Answer::error(listing.error());
  return Answer::with_list(std::move(*listing), &storage::DirectoryListing::items, "items",
                           context.answer_part_bytes);
}

Answer open_file(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  return Answer::from(storage::opener::open_path_with_default_app(*path));
}

Answer reveal_path(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  return Answer::from(storage::opener::reveal_in_file_manager(*path));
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

Answer delete_file_safely_command(const Args& args, const CommandContext&) {
  auto path = args.required<std::string>("path");
  if (!path) return Answer::error(path.error());
  auto permanent = args.required<bool>("permanent");
  if (!permanent) return Answer::error(permanent.error());
  return Answer::from(delete_file_safely(*path, *permanent));
}

// Arguments in the order the command reads them; the first failure answers.
Result<storage::ScanOptions> scan_options(const Args& args) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return fail(target.error());
  auto depth = args.optional<uint32_t>("maxDepth");
  if (!depth) return fail(depth.error());
  auto hidden = args.optional<bool>("scanHidden");
  if (!hidden) return fail(hidden.error());
  auto excluded = args.optional<std::vector<std::string>>("excludedPaths");
  if (!excluded) return fail(excluded.error());

  storage::ScanOptions options;
  // The home directory is looked up only when no target is sent. Its bytes are the path to act
  // on, as for every other default target; records and texts are made valid UTF-8 later.
  options.target_path = target.value() ? *target.value() : home_or_default();
  options.max_depth = depth.value();
  options.scan_hidden = hidden.value().value_or(false);
  options.excluded_paths = excluded.value().value_or(std::vector<std::string>{});
  return options;
}

Answer start_storage_scan(const Args& args, const CommandContext& ctx,
                          const std::shared_ptr<storage::ScannerState>& scanner) {
  auto options = scan_options(args);
  if (!options) return Answer::error(options.error());
  auto result = storage::deep_scan::perform_deep_scan(ctx.emit, *options, scanner);
  return Answer::from(result);
}

Answer get_treemap_data(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto depth = args.optional<uint32_t>("maxDepth");
  if (!depth) return Answer::error(depth.error());
  std::string path = target.value() ? *target.value() : home_or_default();
  return Answer::from(storage::treemap::get_treemap_data_task(path, depth.value().value_or(4)));
}

Answer get_mount_points(const Args&, const CommandContext&) {
  Json list = Json::array();
  for (const auto& disk : storage::mounts::list_disks()) {
    list.push_back(to_json(storage::mounts::drive_info(disk)));
  }
  return Answer::value(list);
}

Answer get_storage_overview(const Args&, const CommandContext&) {
  return Answer::value(to_json(storage::mounts::storage_overview(storage::mounts::list_disks())));
}

// The home directory is looked up only when no target is given.
std::string target_or_home(const std::optional<std::string>& target) {
  return target ? *target : home_or_default();
}

// Defaults apply to an absent or null argument only; an explicit 0 is used as given.
Answer get_large_files(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto min_size = args.optional<uint64_t>("minSizeBytes");
  if (!min_size) return Answer::error(min_size.error());
  auto limit = args.optional<uint64_t>("limit");
  if (!limit) return Answer::error(limit.error());
  return Answer::value(to_json(storage::finders::find_large_files(
      target_or_home(*target), min_size->value_or(storage::finders::kDefaultLargeFileMinSize),
      limit->value_or(storage::finders::kDefaultLargeFileLimit))));
}

Answer get_large_folders(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto limit = args.optional<uint64_t>("limit");
  if (!limit) return Answer::error(limit.error());
  return Answer::value(to_json(storage::finders::find_large_folders(
      target_or_home(*target), limit->value_or(storage::finders::kDefaultLargeFolderLimit))));
}

Answer find_duplicates(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto min_size = args.optional<uint64_t>("minSizeBytes");
  if (!min_size) return Answer::error(min_size.error());
  auto groups = storage::duplicates::find_duplicate_files(
      target_or_home(*target), min_size->value_or(storage::duplicates::kDefaultMinDuplicateSize));
  if (!groups) return Answer::error(groups.error());
  return Answer::value(to_json(*groups));
}

}  // namespace

CommandRows storage::command_rows(std::shared_ptr<storage::ScannerState> scanner) {
  using Text = std::string;
  using Texts = std::vector<std::string>;
  return {
      // One path the user points at.
      Command::worker("list_directory", {arg<Text>("path")}, list_directory),
      Command::worker("open_file", {required_arg<Text>("path")}, open_file),
      Command::worker("reveal_path", {required_arg<Text>("path")}, reveal_path),
      Command::worker("delete_file_safely", {required_arg<Text>("path"), required_arg<bool>("permanent")},
                      delete_file_safely_command, "trash"),

      // The deep scan and its controls. A flag stays set until the next scan clears it, even
      // with no scan running.
      Command::background(
          "start_storage_scan", "Task execution failed: ",
          {arg<Text>("targetPath"), arg<uint32_t>("maxDepth"), arg<bool>("scanHidden"), arg<Texts>("excludedPaths")},
          [scanner](const Args& args, const CommandContext& ctx) { return start_storage_scan(args, ctx, scanner); },
          // Cleared on the main thread as the call arrives, so a pause or cancel that follows
          // right after the start reaches this scan.
          [scanner](const Args& args, const CommandContext&) {
            if (!scan_options(args)) return;  // rejected: nothing starts
            scanner->is_cancelled->store(false);
            scanner->is_paused->store(false);
          }),
      Command::main_thread("cancel_storage_scan", {},
                           [scanner](const Args&, const CommandContext&) {
                             scanner->is_cancelled->store(true);
                             return Answer::null();
                           }),
      Command::main_thread("pause_storage_scan", {},
                           [scanner](const Args&, const CommandContext&) {
                             scanner->is_paused->store(true);
                             return Answer::null();
                           }),
      Command::main_thread("resume_storage_scan", {},
                           [scanner](const Args&, const CommandContext&) {
                             scanner->is_paused->store(false);
                             return Answer::null();
                           }),
      Command::background("get_treemap_data", "Treemap generation failed: ",
                          {arg<Text>("targetPath"), arg<uint32_t>("maxDepth")}, get_treemap_data),

      // The mounted disks.
      Command::main_thread("get_mount_points", {}, get_mount_points),
      Command::main_thread("get_storage_overview", {}, get_storage_overview),

      // The finders.
      Command::background("get_large_files", "Large files scan failed: ",
                          {arg<Text>("targetPath"), arg<uint64_t>("minSizeBytes"), arg<uint64_t>("limit")},
                          get_large_files),
      Command::background("get_large_folders", "Large folders scan failed: ",
                          {arg<Text>("targetPath"), arg<uint64_t>("limit")}, get_large_folders),
      Command::background("find_duplicates", "Duplicate detection task failed: ",
                          {arg<Text>("targetPath"), arg<uint64_t>("minSizeBytes")}, find_duplicates),
  };
}

}  // namespace velmora
