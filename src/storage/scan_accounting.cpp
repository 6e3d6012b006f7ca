/*
 * Does the bookkeeping of a scan: which paths to skip, what each file counts as, when to report
 * progress and how the totals become a result. plan_exclusions compares the exclusions with the
 * target once, and descend_exclusions then narrows them at each directory level. Each thread fills
 * its own Tally without locking; the tallies are merged before finish consumes the combined one.
 * Control is what the threads share: atomics carry its counters and stop flag, and a mutex orders
 * the events against a cancel.
 */
#include "storage/scan_accounting.hpp"

#include <thread>

#include "platform/json.hpp"
#include "platform/text.hpp"

namespace velmora::storage::scan_accounting {

namespace {

struct CategoryRow {
  std::string_view name;
  std::string_view color;
};
// The position of a row is also its index in Tally's category arrays. The last row must stay
// "Other", because category_row falls back to it, and the table order decides ties in the result's
// category list.
constexpr CategoryRow kCategoryTable[kCategoryRows] = {
    {"Documents", "#3584e4"}, {"Applications", "#77216f"}, {"Downloads", "#e95420"},
    {"Media", "#26a269"},     {"Pictures", "#06b6d4"},     {"Videos", "#f57900"},
    {"Audio", "#14b8a6"},     {"Archives", "#9b388d"},     {"Code", "#84cc16"},
    {"Installers", "#ff6e38"}, {"System", "#5e5c64"},      {"Other", "#888888"},
};

// Steady-clock time as a plain integer, so that it fits in an atomic. Only differences between two
// readings have a meaning.
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int64_t kProgressIntervalNs = 100'000'000;

struct Extension {
  std::string_view ext;
  std::string_view category;
};

// Entries must be lower case and without the dot, since lookup_lower compares them exactly.
constexpr Extension kExtensions[] = {
    {"jpg", "Pictures"},   {"jpeg", "Pictures"},  {"png", "Pictures"},        {"gif", "Pictures"},
    {"webp", "Pictures"},  {"svg", "Pictures"},   {"bmp", "Pictures"},        {"ico", "Pictures"},
    {"tiff", "Pictures"},  {"raw", "Pictures"},   {"heic", "Pictures"},       {"avif", "Pictures"},
    {"mp4", "Videos"},     {"mkv", "Videos"},     {"avi", "Videos"},          {"mov", "Videos"},
    {"wmv", "Videos"},     {"flv", "Videos"},     {"webm", "Videos"},         {"m4v", "Videos"},
    {"3gp", "Videos"},     {"mp3", "Audio"},      {"wav", "Audio"},           {"flac", "Audio"},
    {"aac", "Audio"},      {"ogg", "Audio"},      {"m4a", "Audio"},           {"wma", "Audio"},
    {"opus", "Audio"},     {"aiff", "Audio"},     {"pdf", "Documents"},       {"doc", "Documents"},
    {"docx", "Documents"}, {"xls", "Documents"},  {"xlsx", "Documents"},      {"ppt", "Documents"},
    {"pptx", "Documents"}, {"odt", "Documents"},  {"ods", "Documents"},       {"odp", "Documents"},
    {"txt", "Documents"},  {"rtf", "Documents"},  {"md", "Documents"},        {"csv", "Documents"},
    {"epub", "Documents"}, {"zip", "Archives"},   {"tar", "Archives"},        {"gz", "Archives"},
    {"bz2", "Archives"},   {"xz", "Archives"},    {"7z", "Archives"},         {"rar", "Archives"},
    {"zst", "Archives"},   {"tgz", "Archives"},   {"iso", "Archives"},        {"deb", "Installers"},
    {"rpm", "Installers"}, {"snap", "Installers"}, {"flatpakref", "Installers"}, {"appimage", "Installers"},
    {"sh", "Installers"},  {"run", "Installers"}, {"bin", "Installers"},      {"pkg", "Installers"},
    {"rs", "Code"},        {"js", "Code"},        {"ts", "Code"},             {"jsx", "Code"},
    {"tsx", "Code"},       {"py", "Code"},        {"java", "Code"},           {"c", "Code"},
    {"cpp", "Code"},       {"h", "Code"},         {"hpp", "Code"},            {"go", "Code"},
    {"html", "Code"},      {"css", "Code"},       {"json", "Code"},           {"yaml", "Code"},
    {"toml", "Code"},      {"xml", "Code"},       {"sql", "Code"},            {"log", "System"},
    {"tmp", "System"},     {"temp", "System"},    {"cache", "System"},        {"bak", "System"},
    {"swp", "System"},     {"lock", "System"},
};

// Also the size of the stack buffer in get_file_category. A longer table entry would never match
// unless this is raised with it.
constexpr size_t kLongestExtension = 10;  // "flatpakref"

std::string_view lookup_lower(std::string_view lower) {
  if (lower.empty() || lower.size() > kLongestExtension) return "Other";
  for (const auto& row : kExtensions) {
    if (row.ext == lower) return row.category;
  }
  return "Other";
}

}  // namespace

// Splits without touching the file system, so ".." stays an ordinary component and links are not
// resolved. For example "/a//./b/" gives "/", "a", "b", while "./a" gives ".", "a".
std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> out;
  size_t i = 0;
  if (!path.empty() && path[0] == '/') out.emplace_back("/");
  bool first = true;
  // The bound includes path.size(), which lets an empty path or a trailing slash end with one
  // empty part that is dropped. The step past the slash then ends the loop.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty()) {
      bool leading_dot = first && part == "." && path[0] != '/';
      if (part != "." || leading_dot) out.emplace_back(part);
      first = false;
    }
    i = j + 1;
  }
  return out;
}

// An empty prefix matches every path. The size test must come first, as std::equal reads as many
// elements of path as prefix has.
bool starts_with_components(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), path.begin());
}

// With target "/var", the exclusion "/var/run" leaves the remainder {"run"} in below. With target
// "/proc/1", the exclusion "/proc" sets target_excluded. Exclusions elsewhere in the tree are
// dropped, as the walk cannot reach them by name.
ExclusionPlan plan_exclusions(const std::string& target_text, const std::vector<std::string>& user) {
  ExclusionPlan plan;
  const auto target = path_components(target_text);
  auto consider = [&](std::string_view exclusion) {
    auto ex = path_components(exclusion);
    if (starts_with_components(target, ex)) {
      // Requiring more components than the target has keeps every remainder non-empty, which
      // descend_exclusions relies on when it calls front().
      plan.target_excluded = true;
    } else if (ex.size() > target.size() && starts_with_components(ex, target)) {
      plan.below.emplace_back(ex.begin() + static_cast<long>(target.size()), ex.end());
    }
  };
  for (std::string_view fixed : kFixedExclusions) consider(fixed);
  for (const auto& u : user) consider(u);
  return plan;
}

// From {"var", "run"}, entering "var" leaves {"run"}, and entering "run" below that sets
// *excluded. The flag is never cleared here, so the caller must set it to false beforehand.
std::vector<std::vector<std::string>> descend_exclusions(const std::vector<std::vector<std::string>>& active,
                                                         std::string_view name, bool* excluded) {
  std::vector<std::vector<std::string>> next;
  const std::string text = platform::text::lossy_utf8(name);
  for (const auto& rest : active) {
    if (rest.front() != text) continue;
    if (rest.size() == 1) {
      *excluded = true;
      // The whole subtree is skipped, so the remainders gathered so far are of no use.
      return {};
    }
    next.emplace_back(rest.begin() + 1, rest.end());
  }
  return next;
}

// "a.tar.GZ" gives "gz"; ".bashrc" and "name." both give an empty string.
std::string lower_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  bool ascii = true;
  for (char c : ext) ascii &= static_cast<unsigned char>(c) < 0x80;
  // ASCII names take a plain byte loop and avoid the UTF-8 check and Unicode lower-casing.
  if (ascii) {
    std::string out(ext);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  if (!platform::text::is_valid_utf8(ext)) return {};
  return platform::text::to_lower(ext);
}

// The mask tells whether the file system supplied the time at all; without that bit the field must
// not be used. Fractions of a second are dropped.
std::optional<int64_t> modified_seconds(const struct statx& st) {
  if (!(st.stx_mask & STATX_MTIME) || st.stx_mtime.tv_sec < 0) return std::nullopt;
  return st.stx_mtime.tv_sec;
}

// Accepts any letter case, so "JPG" gives "Pictures". The returned view points at string literals
// and stays valid after the argument is gone.
std::string_view get_file_category(std::string_view extension, bool is_dir) {
  if (is_dir) return "Folder";
  bool ascii = std::all_of(extension.begin(), extension.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    // Must precede the copy below, because lower holds just kLongestExtension bytes.
    if (extension.empty() || extension.size() > kLongestExtension) return "Other";
    char lower[kLongestExtension];
    for (size_t i = 0; i < extension.size(); ++i) {
      char c = extension[i];
      lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lookup_lower(std::string_view(lower, extension.size()));
  }
  // Some non-ASCII letters lower-case to ASCII (the Kelvin sign gives "k").
  return lookup_lower(platform::text::to_lower(extension));
}

// A name that is not in the table, "Folder" included, lands in the last row.
size_t category_row(std::string_view category) {
  for (size_t i = 0; i < kCategoryRows; ++i) {
    if (kCategoryTable[i].name == category) return i;
  }
  return kCategoryRows - 1;
}

// Adds up the counters and re-offers the other tally's largest items, so the top lists stay within
// their limit. The other tally's counters are not reset, so it must not be merged twice.
void Tally::merge(Tally&& other) {
  files += other.files;
  folders += other.folders;
  bytes += other.bytes;
  for (size_t i = 0; i < kCategoryRows; ++i) {
    category_bytes[i] += other.category_bytes[i];
    category_files[i] += other.category_files[i];
  }
  for (auto& [ext, b] : other.extensions) extensions[ext] += b;
  largest_files.merge(std::move(other.largest_files));
  largest_folders.merge(std::move(other.largest_folders));
}

// Files without a usable extension still count in a category, "Other", but get no entry in
// extensions.
std::string_view Tally::account_file(std::string_view name, uint64_t size) {
  std::string ext = lower_extension(name);
  std::string_view category = get_file_category(ext, false);
  size_t row = category_row(category);
  category_bytes[row] += size;
  category_files[row] += 1;
  if (!ext.empty()) {
    // Looks up through a view first, so the string is moved into the map only for an extension not
    // seen before. The category does not point into ext and survives that move.
    auto it = extensions.find(std::string_view(ext));
    if (it != extensions.end()) it->second += size;
    else extensions.emplace(std::move(ext), size);
  }
  return category;
}

// Starting the event clock at construction delays the first progress event by at least 100 ms.
Control::Control(const deep_scan::EventSink& emit, std::shared_ptr<ScannerState> state, const deep_scan::ScanHooks& hooks)
    : emit_(emit), state_(std::move(state)), hooks_(hooks), last_event_ns_(now_ns()) {}

// Cancel is tested before pause on every round, so a paused scan can still be cancelled, within
// about one 100 ms sleep. Once stopped_ is set, later polls return false whatever the shared flags
// say.
bool Control::poll() {
  for (;;) {
    if (stopped()) return false;
    if (state_->is_cancelled->load()) {
      // Taken under the event lock: an event being sent finishes first, none starts after.
      std::lock_guard lock(emit_mutex_);
      stopped_.store(true);
      return false;
    }
    if (!state_->is_paused->load()) return true;
    if (hooks_.on_paused_poll) hooks_.on_paused_poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Relaxed order is enough because these totals are for display and no other data depends on them.
// Zero amounts skip the atomic write, which all threads contend for.
void Control::add(uint64_t files, uint64_t folders, uint64_t bytes) {
  if (files) files_.fetch_add(files, std::memory_order_relaxed);
  if (folders) folders_.fetch_add(folders, std::memory_order_relaxed);
  if (bytes) bytes_.fetch_add(bytes, std::memory_order_relaxed);
}

bool Control::due() const {
  return now_ns() - last_event_ns_.load(std::memory_order_relaxed) >= kProgressIntervalNs;
}

// Runs with emit_mutex_ held by progress(). The three counters are read one after another, so they
// may differ slightly in age while other threads add.
void Control::emit_progress(const std::string& current_path) {
  storage::ScanProgressEvent ev;
  ev.current_path = platform::text::lossy_utf8(current_path);
  ev.files_scanned = files_.load();
  ev.folders_scanned = folders_.load();
  ev.bytes_scanned = bytes_.load();
  ev.progress_percent = std::nullopt;
  ev.phase = "Analyzing filesystem";
  ev.is_complete = false;
  if (emit_) emit_("scan-progress", dump_json(storage::to_json(ev)));
  // Stamped after the sink returns, so a slow sink still leaves a full interval before the next
  // event.
  last_event_ns_.store(now_ns());
}

// Waits for the lock, where progress() gives up, because this event must not be lost to one in
// flight. The stop flag is read under the lock, so nothing follows a cancel that a poll has seen.
// The totals come from the caller, not from the running counters.
void Control::final_event(const std::string& root, uint64_t files, uint64_t folders, uint64_t bytes) {
  std::lock_guard lock(emit_mutex_);
  if (stopped()) return;
  storage::ScanProgressEvent ev{
      platform::text::lossy_utf8(root), files, folders, bytes, 100.0, "Scan complete", true};
  if (emit_) emit_("scan-progress", dump_json(storage::to_json(ev)));
}

// Consumes the merged tally, so it must run once, after all threads have finished.
storage::StorageScanResult finish(Tally&& tally, const std::string& root, Clock::time_point start,
                                          Control& control) {
  storage::StorageScanResult result;
  result.root_path = root;
  result.total_bytes = tally.bytes;
  result.file_count = tally.files;
  result.folder_count = tally.folders;

  // Sizes are formatted here, for the kept items alone, and not for each candidate during the
  // walk.
  for (auto& hit : tally.largest_files.take_sorted()) {
    hit.item.readable_size = platform::text::format_bytes(hit.size);
    result.largest_files.push_back(std::move(hit.item));
  }
  for (auto& hit : tally.largest_folders.take_sorted()) {
    hit.item.readable_size = platform::text::format_bytes(hit.size);
    result.largest_folders.push_back(std::move(hit.item));
  }

  for (size_t i = 0; i < kCategoryRows; ++i) {
    uint64_t bytes = tally.category_bytes[i];
    uint64_t count = tally.category_files[i];
    // Tests the count too, so a category made up of empty files still gets a row.
    if (bytes == 0 && count == 0) continue;
    // 256 of 1024 bytes gives 25.0; a tree with no bytes gives 0.0 instead of dividing by zero.
    double pct = tally.bytes ? static_cast<double>(bytes) / static_cast<double>(tally.bytes) * 100.0 : 0.0;
    result.categories.push_back({std::string(kCategoryTable[i].name), bytes,
                                 platform::text::format_bytes(bytes), count, pct,
                                 std::string(kCategoryTable[i].color)});
  }
  // The stable sort keeps categories of equal size in table order.
  std::stable_sort(result.categories.begin(), result.categories.end(),
                   [](const auto& a, const auto& b) { return a.bytes > b.bytes; });

  for (auto& [ext, bytes] : tally.extensions) result.extension_stats.emplace(ext, bytes);

  // Taken before the final event, so time spent in the sink is not counted.
  auto elapsed = Clock::now() - start;
  result.duration_ms =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // After a cancel this sends nothing, yet the result is still returned.
  control.final_event(root, tally.files, tally.folders, tally.bytes);
  return result;
}

}  // namespace velmora::storage::scan_accounting
