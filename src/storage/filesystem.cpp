/*
 * Gives four separate helpers: byte counts as text, a verdict on whether a path may be touched, a
 * category for a file extension, and the totals of a directory tree. The verdict looks at a path
 * twice, once for where it leads and once for the entry itself, and both must pass. Categories
 * come from one fixed table of lower-case extensions, so input is lowered before the lookup. No
 * state is kept here between calls.
 */
#include "storage/filesystem.hpp"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/home.hpp"
#include "platform/path_gate.hpp"
#include "platform/paths.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::filesystem {

namespace {

// Fixed-point text of `value` with `decimals` digits; to_chars rounds the exact binary value
// (ties to even) and never looks at the locale, which GTK sets.
std::string fixed(double value, int decimals, std::string_view unit) {
  // The longest text format_bytes asks for is "16777216.00", from the largest 64-bit count: eleven
  // characters. More decimals or larger values must still fit in 64.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // to_chars writes no terminating NUL, so the end pointer sets the length.
  std::string out(buf, res.ptr);
  out.push_back(' ');
  out.append(unit);
  return out;
}

struct Extension {
  std::string_view ext;
  std::string_view category;
};

// Rows must be lower case, as the comparison is exact, and the first match wins. The views refer
// to string literals, so a returned category stays valid for the whole run.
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

// Also the size of the lowering buffer in get_file_category. A longer row would never match until
// this is raised.
constexpr size_t kLongestExtension = 10;  // "flatpakref"

std::string_view lookup_lower(std::string_view lower) {
  if (lower.empty() || lower.size() > kLongestExtension) return "Other";
  for (const auto& row : kExtensions) {
    if (row.ext == lower) return row.category;
  }
  return "Other";
}

}  // namespace

// The unit is chosen from the whole byte count, before rounding: 1023 gives "1023 B", 1536 gives
// "1.5 KB", and 1048575, one short of a megabyte, gives "1024.0 KB".
std::string format_bytes(uint64_t bytes) {
  constexpr uint64_t KB = 1ull << 10, MB = 1ull << 20, GB = 1ull << 30, TB = 1ull << 40;
  const double v = static_cast<double>(bytes);
  if (bytes >= TB) return fixed(v / static_cast<double>(TB), 2, "TB");
  if (bytes >= GB) return fixed(v / static_cast<double>(GB), 2, "GB");
  if (bytes >= MB) return fixed(v / static_cast<double>(MB), 1, "MB");
  if (bytes >= KB) return fixed(v / static_cast<double>(KB), 1, "KB");
  return std::to_string(bytes) + " B";
}

Status is_safe_path(const std::string& path) {
  return detail::judge_path(path, protected_locations(), home_directory(), system_accounts());
}

// Takes its lists as arguments, so the verdict can be worked out for lists other than those
// is_safe_path gathers. For a link /data/a to /etc, the first half judges /etc and the second
// judges the link inside /data; a refusal from either is final.
Status detail::judge_path(const std::string& path, const std::vector<std::string>& locations,
                          const std::optional<std::string>& home, const std::vector<Account>& accounts) {
  Gate gate(locations, home, accounts);
  // A relative path is judged where the working directory puts it (the destructive commands
  // refuse it before they get here).
  std::string absolute = path;
  if (!path.empty() && path.front() != '/') {
    // getcwd allocates the buffer with malloc here, hence free as the deleter. It returns null
    // when the working directory has been removed, for example, and then only the text can be
    // judged.
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd) return gate.judge_text(text::lossy_utf8(path));
    absolute = platform::join_path(cwd.get(), path);
  }

  // Where the path leads, as stat() would see it; what does not resolve is judged as written.
  platform::anchored::Options follow;
  follow.follow_final = true;
  follow.trailing_slash_needs_directory = true;
  auto target = platform::anchored::resolve(absolute, follow);
  // Resolving can succeed for a name where nothing exists, so both conditions are tested.
  if (target && target->exists()) {
    if (auto v = gate.judge(*target); !v) return v;
  } else {
    if (auto v = gate.judge_text(text::lossy_utf8(path)); !v) return v;
    // A missing target goes on to the second half, because a dangling link is still an entry that
    // can be judged. A failure of another kind is refused, since it leaves unknown where the path
    // leads.
    if (!target && !target.failure().missing()) return fail(target.failure().refusal(path));
  }

  // The entry itself: removing a link changes the directory it lies in.
  auto object = platform::anchored::resolve(absolute);
  // Resolved without following a final link. If nothing is there, no entry is left to judge and
  // the first half has already accepted the path.
  if (!object) {
    if (object.failure().missing()) return ok_status();
    return fail(object.failure().refusal(path));
  }
  return gate.judge(*object);
}

// Expects the extension without its dot: "JPG" gives "Pictures", ".jpg" gives "Other". Non-ASCII
// text is lowered before its length is checked, as lowering can shorten it.
std::string_view get_file_category(std::string_view extension, bool is_dir) {
  if (is_dir) return "Folder";
  bool ascii = std::all_of(extension.begin(), extension.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    // Must come before the copy below, which writes one byte per character into a buffer of ten.
    if (extension.empty() || extension.size() > kLongestExtension) return "Other";
    char lower[kLongestExtension];
    for (size_t i = 0; i < extension.size(); ++i) {
      char c = extension[i];
      lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The result points into the table or at a literal, not into the local buffer, so it outlives
    // this call.
    return lookup_lower(std::string_view(lower, extension.size()));
  }
  // Some non-ASCII letters lower-case to ASCII (the Kelvin sign gives "k").
  return lookup_lower(text::to_lower(extension));
}

// The directory itself is not counted, only what lies below it. Errors are skipped without notice,
// so the totals can be lower than what is really there.
DirTotal get_dir_size_and_count(const std::string& dir) {
  DirTotal total;
  storage::walker::Walker walk(dir, {.min_depth = 1});
  while (const storage::walker::Entry* e = walk.next()) {
    if (e->is_error()) continue;
    switch (e->type()) {
      case storage::walker::Type::directory: ++total.dirs; break;
      case storage::walker::Type::regular: {
        ++total.files;
        // A file that cannot be examined still counts as a file, with no bytes. The size is the
        // file's length, not the disk blocks it takes, so a sparse file counts in full.
        if (const struct statx* st = e->stat()) total.bytes += st->stx_size;
        break;
      }
      default: break;
    }
  }
  return total;
}

}  // namespace velmora::storage::filesystem
