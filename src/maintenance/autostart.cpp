#include "maintenance/autostart.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "maintenance/desktop_entry.hpp"
#include "platform/directory.hpp"
#include "platform/fd.hpp"
#include "platform/home.hpp"
#include "platform/paths.hpp"
#include "platform/regular_file.hpp"
#include "platform/text.hpp"

namespace velmora::maintenance::autostart {
namespace {

constexpr std::string_view kDesktop = ".desktop";
constexpr std::string_view kDisabled = ".disabled";
constexpr std::string_view kEnabledKey = "X-GNOME-Autostart-enabled=";
constexpr std::string_view kHiddenKey = "Hidden=";

bool is_autostart_name(std::string_view name) {
  return name.ends_with(".desktop") || name.ends_with(".desktop.disabled");
}

std::string remove_all(std::string s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) {
    s.erase(at, what.size());
  }
  return s;
}

std::string does_not_exist(const std::string& path) { return "File '" + path + "' does not exist"; }

Failure update_failed(int err) {
  return fail(std::string("Failed to update autostart file: ") + std::strerror(err));
}

// Writes `content` to a fresh temporary file in `dir_fd` with `like`'s mode and owner, synced to
// disk. Returns its name, or fails with errno set.
std::optional<std::string> write_temp(int dir_fd, const std::string& base, const std::string& content,
                                      const struct stat& like) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
    std::string name = "." + base + suffix + ".tmp";
    platform::UniqueFd fd(openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
      ssize_t n = write(fd.get(), content.data() + done, content.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
    if (ok) {
      // Ownership is kept where we may (running as root on another user's file); the mode always.
      if (fchown(fd.get(), like.st_uid, like.st_gid) != 0) errno = 0;
      ok = fchmod(fd.get(), like.st_mode & 07777) == 0 && fsync(fd.get()) == 0;
    }
    if (!ok) {
      int err = errno;
      unlinkat(dir_fd, name.c_str(), 0);
      errno = err;
      return std::nullopt;
    }
    return name;
  }
  errno = EEXIST;
  return std::nullopt;
}

// One line of a file and the line end that followed it.
struct Line {
  std::string text;
  std::string_view end;  // "\n", "\r\n", or "" for a last line without one
};

// The lines as split_lines() finds them, each with its line end.
std::vector<Line> split_keeping_ends(std::string_view content) {
  std::vector<Line> lines;
  for (size_t start = 0; start < content.size();) {
    size_t nl = content.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back({std::string(content.substr(start)), ""});
      break;
    }
    const bool crlf = nl > start && content[nl - 1] == '\r';
    lines.push_back({std::string(content.substr(start, nl - start - (crlf ? 1 : 0))), crlf ? "\r\n" : "\n"});
    start = nl + 1;
  }
  return lines;
}

// The folders of this session (home directory lookup).
AutostartFolders system_autostart_folders() {
  AutostartFolders folders;
  if (auto home = platform::home_directory()) folders.user = platform::join_path(*home, ".config/autostart");
  return folders;
}

}  // namespace

std::optional<maintenance::StartupItem> parse_startup_entry(std::string_view file_name,
                                                       std::string_view content) {
  maintenance::StartupItem item;
  const std::string default_name = remove_all(remove_all(std::string(file_name), kDesktop), kDisabled);
  item.name = default_name;
  item.is_enabled = !file_name.ends_with(kDisabled);

  for (const std::string& raw : platform::text::split_lines(content)) {
    std::string_view line = desktop_entry::trim_space(raw);
    if (line.size() < 5) continue;
    if (line.starts_with("Name=")) {
      if (item.name.empty() || item.name == default_name) {
        item.name = std::string(desktop_entry::strip_key(line, "Name="));
      }
    } else if (line.starts_with("Exec=")) {
      item.exec = std::string(desktop_entry::strip_key(line, "Exec="));
    } else if (line.starts_with("Comment=")) {
      item.comment = std::string(desktop_entry::strip_key(line, "Comment="));
    } else if (line.starts_with("Hidden=true") ||
               line.starts_with("X-GNOME-Autostart-enabled=false")) {
      // Nothing switches an entry back on: the state starts from the name and can only go off.
      item.is_enabled = false;
    }
  }
  if (item.exec.empty()) return std::nullopt;
  return item;
}

std::vector<maintenance::StartupItem> get_startup_items(const AutostartFolders& folders) {
  struct Source {
    const std::optional<std::string>& folder;
    const char* label;
    bool editable;
  };
  const std::optional<std::string> system = folders.system;
  const Source sources[] = {{folders.user, "User Autostart", true},
                            {system, "System Autostart", false}};

  std::vector<maintenance::StartupItem> items;
  for (const Source& source : sources) {
    if (!source.folder) continue;
    platform::Directory dir(*source.folder);
    std::string_view entry;
    unsigned char type;
    while (dir.next(entry, type)) {
      std::string raw_name(entry);
      std::string name = platform::text::lossy_utf8(raw_name);
      if (!is_autostart_name(name)) continue;
      // A linked entry (dotfiles managers link them into place) still starts at login, so it is
      // listed; the toggle would have to write through the link, so it is not editable here.
      auto file = platform::regular_file::read_through(dir.fd(), raw_name);
      if (!file || !platform::text::is_valid_utf8(file->bytes)) continue;
      auto item = parse_startup_entry(name, file->bytes);
      if (!item) continue;
      std::string path = platform::join_path(*source.folder, raw_name);
      item->id = platform::text::lossy_utf8(path);
      item->file_path = item->id;
      item->source_type = source.label;
      item->is_editable = source.editable && !file->linked;
      items.push_back(std::move(*item));
    }
  }

  return platform::text::sorted_by_folded_name(std::move(items));
}

std::vector<maintenance::StartupItem> get_startup_items() {
  return get_startup_items(system_autostart_folders());
}

std::string rewrite_autostart_content(std::string_view content, bool enable) {
  // Each line keeps its own line end, and the file its final one (or the lack of it): editors,
  // diffs and dotfiles repositories see only the changed keys.
  std::vector<Line> lines = split_keeping_ends(content);
  // Added lines end the way the file's first line does.
  const std::string_view eol = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";

  const std::string enabled_line = std::string(kEnabledKey) + (enable ? "true" : "false");
  const std::string hidden_line = std::string(kHiddenKey) + (enable ? "false" : "true");

  bool matched = false;
  for (Line& line : lines) {
    // Keys are recognised after leading blanks, as the listing reads them.
    size_t indent = desktop_entry::leading_space(line.text);
    std::string_view key_part = std::string_view(line.text).substr(indent);
    if (key_part.starts_with(kEnabledKey)) {
      line.text = line.text.substr(0, indent) + enabled_line;
      matched = true;
    } else if (key_part.starts_with(kHiddenKey)) {
      line.text = line.text.substr(0, indent) + hidden_line;
      matched = true;
    }
  }

  if (!matched) {
    // Appended at the end, unless another group (a desktop action) follows the entry group: the
    // keys must stay in the entry group for the session to honour them.
    size_t insert_at = lines.size();
    size_t group = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (desktop_entry::trim_space(lines[i].text) == "[Desktop Entry]") {
        group = i;
        break;
      }
    }
    for (size_t i = group + 1; i < lines.size(); ++i) {
      std::string_view t = desktop_entry::trim_space(lines[i].text);
      if (!t.empty() && t.front() == '[') {
        insert_at = i;
        while (insert_at > group + 1 && desktop_entry::trim_space(lines[insert_at - 1].text).empty())
          --insert_at;
        break;
      }
    }
    std::string_view last_end = eol;
    if (insert_at == lines.size() && !lines.empty() && lines.back().end.empty()) {
      // The file ended without a line end: the old last line gets one, the new last line none.
      lines.back().end = eol;
      last_end = "";
    } else if (lines.empty()) {
      last_end = "";
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at),
                 {Line{enabled_line, eol}, Line{hidden_line, last_end}});
  }

  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    out += line.end;
  }
  return out;
}

Status toggle_startup_item(const std::string& path, bool enable,
                           const std::optional<std::string>& user_folder) {
  struct stat st {};
  if (platform::text::contains_nul(path) || stat(path.c_str(), &st) != 0) return fail(does_not_exist(path));

  // Only the user's own entries are ours to rewrite: a direct child of the user's autostart
  // folder (the folder itself may be reached through links), named like an entry.
  const std::string not_user_entry = "File '" + path + "' is not a user autostart entry";
  size_t slash = path.rfind('/');
  std::string dir_path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!user_folder || !is_autostart_name(name)) return fail(not_user_entry);
  platform::UniqueFd dir(open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat dir_st {}, user_st {};
  if (dir.get() < 0 || fstat(dir.get(), &dir_st) != 0 || stat(user_folder->c_str(), &user_st) != 0 ||
      dir_st.st_dev != user_st.st_dev || dir_st.st_ino != user_st.st_ino) {
    return fail(not_user_entry);
  }

  // Rewriting a linked entry would either edit the file it points to (in a dotfiles folder, say)
  // or replace the link with a copy that no longer follows it; the user changes it there.
  if (auto target = platform::regular_file::link_text(dir.get(), name)) {
    return fail("Autostart entry '" + path + "' is a link to '" + platform::text::lossy_utf8(*target) +
                "'; change it there");
  }
  auto file = platform::regular_file::read(dir.get(), name);
  if (!file) return fail("Cannot read autostart file: " + file.error());
  if (!platform::text::is_valid_utf8(file->bytes)) {
    return fail("Cannot read autostart file: File is not valid UTF-8");
  }
  // Writing in place would need write access to the file; keep that requirement.
  if (faccessat(dir.get(), name.c_str(), W_OK, AT_EACCESS) != 0) return update_failed(errno);

  const std::string content = rewrite_autostart_content(file->bytes, enable);

  // An enabled entry must not keep the ".disabled" name the listing reads as disabled.
  const bool rename_to_enabled = enable && name.ends_with(".desktop.disabled");
  const std::string target = rename_to_enabled ? name.substr(0, name.size() - kDisabled.size()) : name;
  struct stat taken {};
  if (rename_to_enabled && fstatat(dir.get(), target.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    return fail("Cannot enable '" + path + "': '" + dir_path + "/" + target + "' already exists");
  }

  auto temp = write_temp(dir.get(), target, content, file->info);
  if (!temp) return update_failed(errno);
  if (!rename_to_enabled) {
    if (renameat(dir.get(), temp->c_str(), dir.get(), name.c_str()) != 0) {
      int err = errno;
      unlinkat(dir.get(), temp->c_str(), 0);
      return update_failed(err);
    }
  } else {
    if (renameat2(dir.get(), temp->c_str(), dir.get(), target.c_str(), RENAME_NOREPLACE) != 0) {
      int err = errno;
      unlinkat(dir.get(), temp->c_str(), 0);
      return update_failed(err);
    }
    if (unlinkat(dir.get(), name.c_str(), 0) != 0) {
      int err = errno;
      unlinkat(dir.get(), target.c_str(), 0);  // leave the entry as it was
      return update_failed(err);
    }
  }
  fsync(dir.get());
  return ok_status();
}

Status toggle_startup_item(const std::string& path, bool enable) {
  return toggle_startup_item(path, enable, system_autostart_folders().user);
}

}  // namespace velmora::maintenance::autostart
