/*
 * Gathers the installed applications from desktop-entry folders and from what flatpak and snap
 * list, into one list sorted by name. The sources fill one AppCatalog in turn: the folders in the
 * order given, then flatpak, then snap. The catalog keeps the first record for an id, so this
 * order decides which source describes an application found twice. Entries and lines that cannot
 * be used are skipped without ending the scan.
 */
#include "maintenance/applications.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "maintenance/desktop_entry.hpp"
#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "platform/home.hpp"
#include "platform/spawn.hpp"
#include "platform/regular_file.hpp"
#include "platform/text.hpp"

namespace velmora::maintenance::apps {
namespace {

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Fields split at every TAB, not at runs.
std::vector<std::string_view> split_tabs(std::string_view line) {
  // Empty fields are kept so that later columns hold their index: "id, TAB, name, TAB, TAB, size"
  // yields four fields, the third empty. A trailing TAB yields an empty last field, since substr
  // at the very end is valid. The views point into `line` and must not outlive it.
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// The whole file name has to end in ".desktop" after a non-empty stem: ".desktop" alone is a
// hidden file without an extension.
bool has_desktop_extension(std::string_view name) {
  constexpr std::string_view ext = ".desktop";
  return name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext;
}

maintenance::InstalledApp record_from_entry(const desktop_entry::DesktopEntry& entry,
                                            const std::string& raw_name, const std::string& raw_path,
                                            const struct stat& file_info) {
  maintenance::InstalledApp app;
  // 8 is the length of ".desktop": "org.example.Editor.desktop" becomes "org.example.Editor". The
  // caller has checked the extension, so the subtraction cannot wrap.
  app.id = platform::text::lossy_utf8(std::string_view(raw_name).substr(0, raw_name.size() - 8));
  app.name = entry.name;
  app.generic_name = entry.generic_name;
  app.comment = entry.comment;
  app.exec = entry.exec;
  app.icon_name_or_path = entry.icon;
  app.desktop_file_path = platform::text::lossy_utf8(raw_path);
  app.package_type = package_type_for_path(*app.desktop_file_path);
  // Removability follows from the path alone: an entry under /usr/share/applications is a "System
  // Package" and so not removable.
  app.is_removable = app.package_type != "System Package";
  app.categories = entry.categories;

  // The first word of Exec, taken literally: quotes and field codes are not interpreted.
  if (entry.exec) {
    auto words = desktop_entry::split_whitespace(*entry.exec);
    // "/opt/editor/run %U" gives /opt/editor/run; a bare "editor %U" or a path in quotes does not
    // start with a slash and leaves location and size unset.
    if (!words.empty() && words.front().front() == '/') {
      std::string location(words.front());
      struct stat target {};
      // Follows links, so the size is that of the file the path leads to, and of that one file,
      // not of the application's folder.
      if (stat(location.c_str(), &target) == 0) {
        app.install_location = location;
        app.estimated_size_bytes = static_cast<uint64_t>(target.st_size);
        app.estimated_size_readable = platform::text::format_bytes(*app.estimated_size_bytes);
      }
    }
  }
  // The time belongs to the entry file, not to the program; one before 1970 is left unset.
  if (file_info.st_mtime >= 0) app.last_modified = static_cast<int64_t>(file_info.st_mtime);
  return app;
}

// Standard output of a listing program that ran to a successful end; nothing otherwise.
std::optional<std::string> program_output(const std::vector<std::string>& argv, const AppScanSources& sources) {
  platform::spawn::CaptureOptions options;
  options.env.search_path = sources.search_path;
  options.deadline = sources.program_deadline;
  options.capture_stderr = false;
  auto result = platform::spawn::run_capture(argv, options);
  // Output from an unsuccessful run is dropped whole, so a partial listing is not parsed.
  if (!result.succeeded()) return std::nullopt;
  return std::move(result.out);
}

// The desktop-entry folders, in reading order; the user's own two (entries and Flatpak exports)
// are left out without a home directory.
std::vector<std::string> desktop_entry_dirs(const std::optional<std::string>& home) {
  // For an id present in several folders, the earliest folder here supplies the record.
  std::vector<std::string> dirs = {"/usr/share/applications", "/usr/local/share/applications"};
  if (home) dirs.push_back(platform::join_path(*home, ".local/share/applications"));
  dirs.push_back("/var/lib/flatpak/exports/share/applications");
  dirs.push_back("/var/lib/snapd/desktop/applications");
  return dirs;
}

// The folders of this session (home directory lookup) and the inherited PATH.
AppScanSources system_app_sources() {
  AppScanSources sources;
  sources.desktop_dirs = desktop_entry_dirs(platform::home_directory());
  return sources;
}

}  // namespace

bool AppCatalog::add(maintenance::InstalledApp app) {
  // A duplicate leaves the earlier record as it is. The id is copied into the set before the next
  // line moves the record away.
  if (!ids_.insert(app.id).second) return false;
  apps_.push_back(std::move(app));
  return true;
}

std::vector<maintenance::InstalledApp> AppCatalog::take_sorted() {
  auto sorted = platform::text::sorted_by_folded_name(std::move(apps_));
  // A moved-from vector has no promised content, so it is cleared explicitly; with the ids gone
  // too, the catalog can be filled afresh.
  apps_.clear();
  ids_.clear();
  return sorted;
}

std::string package_type_for_path(std::string_view path) {
  // Tested in order, first match wins: a path under .local/share/flatpak is "Flatpak", not "User
  // Desktop", and /var/lib/snapd counts as "Snap" through its folder name.
  if (contains(path, "flatpak")) return "Flatpak";
  if (contains(path, "snap")) return "Snap";
  if (contains(path, ".local/share")) return "User Desktop";
  return "System Package";
}

// Every launcher entry of one folder (listing order, one level).
static void add_desktop_entries(AppCatalog& catalog, const std::string& dir_path) {
  platform::Directory dir(dir_path);
  std::string_view entry;
  unsigned char type;
  while (dir.next(entry, type)) {
    std::string raw_name(entry);
    if (!has_desktop_extension(raw_name)) continue;
    // Read through a link: every Flatpak export is one, into its application's folder.
    auto file = platform::regular_file::read_through(dir.fd(), raw_name);
    // A file skipped here or by the parser does not claim its id, so a later folder or listing can
    // still supply it.
    if (!file || !platform::text::is_valid_utf8(file->bytes)) continue;
    auto parsed = desktop_entry::parse_desktop_entry(file->bytes);
    if (!parsed) continue;
    // Looked up before building the record, which stats the Exec target.
    std::string id = platform::text::lossy_utf8(std::string_view(raw_name).substr(0, raw_name.size() - 8));
    if (catalog.contains(id)) continue;
    // The id was derived the same way just above and found to be new, so the result of add needs
    // no check.
    catalog.add(record_from_entry(*parsed, raw_name, platform::join_path(dir_path, raw_name), file->info));
  }
}

void add_flatpak_listing(AppCatalog& catalog, std::string_view output) {
  for (const std::string& line : platform::text::split_lines(output)) {
    auto fields = split_tabs(line);
    // Id and name are required; version and size are filled in only when their columns are there.
    if (fields.size() < 2) continue;
    std::string id(desktop_entry::trim_space(fields[0]));
    // Exported entries are named after the application id, so one already read from a folder keeps
    // its fuller record.
    if (catalog.contains(id)) continue;
    maintenance::InstalledApp app;
    app.id = id;
    app.name = std::string(desktop_entry::trim_space(fields[1]));
    app.comment = "Flatpak Application";
    if (fields.size() >= 3) app.version = std::string(desktop_entry::trim_space(fields[2]));
    app.package_type = "Flatpak";
    app.exec = "flatpak run " + id;
    app.install_location = "/var/lib/flatpak/app/" + id;
    // Kept as the text flatpak prints; the byte count stays unset.
    if (fields.size() >= 4) app.estimated_size_readable = std::string(desktop_entry::trim_space(fields[3]));
    app.categories = {"Flatpak"};
    app.is_removable = true;
    catalog.add(std::move(app));
  }
}

void add_snap_listing(AppCatalog& catalog, std::string_view output) {
  auto lines = platform::text::split_lines(output);
  for (size_t i = 1; i < lines.size(); ++i) {
    auto fields = desktop_entry::split_whitespace(lines[i]);
    // "editor 1.2 57" gives id "snap.editor" and version "1.2"; the third column is required but
    // not stored.
    if (fields.size() < 3) continue;
    std::string name(fields[0]);
    std::string key = "snap." + name;
    // Both forms are checked because a desktop entry called editor.desktop has the id "editor",
    // without the prefix.
    if (catalog.contains(key) || catalog.contains(name)) continue;
    maintenance::InstalledApp app;
    app.id = key;
    app.name = name;
    app.comment = "Snap Package";
    app.version = std::string(fields[1]);
    app.package_type = "Snap";
    app.exec = "snap run " + name;
    app.install_location = "/snap/" + name;
    app.categories = {"Snap"};
    app.is_removable = true;
    catalog.add(std::move(app));
  }
}

std::vector<maintenance::InstalledApp> scan_installed_applications(const AppScanSources& sources) {
  AppCatalog catalog;
  for (const auto& dir : sources.desktop_dirs) add_desktop_entries(catalog, dir);

  // A listing program that is missing, fails or hangs past the deadline contributes nothing.
  if (auto out = program_output({"flatpak", "list", "--app", "--columns=application,name,version,size"}, sources)) {
    // The columns asked for above must keep the order add_flatpak_listing reads by index. The
    // converted text is a temporary that lasts until the call returns, which is enough because the
    // records copy what they keep.
    add_flatpak_listing(catalog, platform::text::lossy_utf8(*out));
  }
  if (auto out = program_output({"snap", "list"}, sources)) {
    add_snap_listing(catalog, platform::text::lossy_utf8(*out));
  }
  return catalog.take_sorted();
}

std::vector<maintenance::InstalledApp> scan_installed_applications() {
  return scan_installed_applications(system_app_sources());
}

}  // namespace velmora::maintenance::apps
