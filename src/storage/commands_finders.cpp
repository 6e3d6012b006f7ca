// get_large_files, get_large_folders, find_duplicates: long walks, each on a worker of its own.
#include <atomic>
#include <memory>

#include "app/command_registry.hpp"
#include "storage/records_files.hpp"
#include "storage/duplicates.hpp"
#include "storage/finders.hpp"
#include "platform/home.hpp"

namespace velmora {
namespace {

// The home directory is looked up only when no target is given.
std::string target_or_home(const std::optional<std::string>& target) {
  return target ? *target : home_or_default();
}

template <class Record>
Json list_json(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const Record& r : records) out.push_back(storage::to_json(r));
  return out;
}

// Defaults apply to an absent or null argument only; an explicit 0 is used as given.
Answer get_large_files(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto min_size = args.optional<uint64_t>("minSizeBytes");
  if (!min_size) return Answer::error(min_size.error());
  auto limit = args.optional<uint64_t>("limit");
  if (!limit) return Answer::error(limit.error());
  return Answer::value(list_json(storage::finders::find_large_files(
      target_or_home(*target), min_size->value_or(storage::finders::kDefaultLargeFileMinSize),
      limit->value_or(storage::finders::kDefaultLargeFileLimit))));
}

Answer get_large_folders(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto limit = args.optional<uint64_t>("limit");
  if (!limit) return Answer::error(limit.error());
  return Answer::value(list_json(storage::finders::find_large_folders(
      target_or_home(*target), limit->value_or(storage::finders::kDefaultLargeFolderLimit))));
}

Answer find_duplicates(const Args& args, const CommandContext&) {
  auto target = args.optional<std::string>("targetPath");
  if (!target) return Answer::error(target.error());
  auto min_size = args.optional<uint64_t>("minSizeBytes");
  if (!min_size) return Answer::error(min_size.error());
  // A flag of this call's own: the deep scan's cancel does not reach a duplicate search.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto groups = storage::hashing::find_duplicate_files(
      target_or_home(*target), min_size->value_or(storage::hashing::kDefaultMinDuplicateSize), cancel);
  if (!groups) return Answer::error(groups.error());
  return Answer::value(list_json(*groups));
}

}  // namespace

void register_finder_commands(CommandTable& table) {
  table.set_background(CommandId::get_large_files, "Large files scan failed: ", get_large_files);
  table.set_background(CommandId::get_large_folders, "Large folders scan failed: ", get_large_folders);
  table.set_background(CommandId::find_duplicates, "Duplicate detection task failed: ", find_duplicates);
}

}  // namespace velmora
