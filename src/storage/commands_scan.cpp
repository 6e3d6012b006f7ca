#include "app/command_registry.hpp"
#include "platform/home.hpp"
#include "storage/scanner.hpp"

namespace velmora {

namespace {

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

}  // namespace

void register_scan_commands(CommandTable& table) {
  table.set_background(
      CommandId::start_storage_scan, "Task execution failed: ",
      [](const Args& args, const CommandContext& ctx) {
        auto options = scan_options(args);
        if (!options) return Answer::error(options.error());
        auto result = storage::scanner::perform_deep_scan(ctx.emit, *options, ctx.scanner);
        return Answer::from(result);
      },
      // Cleared on the main thread as the call arrives, so a pause or cancel that follows
      // right after the start reaches this scan.
      [](const Args& args, const CommandContext& ctx) {
        if (!scan_options(args)) return;  // rejected: nothing starts
        ctx.scanner->is_cancelled->store(false);
        ctx.scanner->is_paused->store(false);
      });

  table.set_background(CommandId::get_treemap_data, "Treemap generation failed: ",
                       [](const Args& args, const CommandContext&) {
                         auto target = args.optional<std::string>("targetPath");
                         if (!target) return Answer::error(target.error());
                         auto depth = args.optional<uint32_t>("maxDepth");
                         if (!depth) return Answer::error(depth.error());
                         std::string path = target.value() ? *target.value() : home_or_default();
                         return Answer::from(storage::scanner::get_treemap_data_task(path, depth.value().value_or(4)));
                       });
}

}  // namespace velmora
