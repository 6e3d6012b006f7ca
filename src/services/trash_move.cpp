#include <gio/gio.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string_view>

#include "services/filesystem.hpp"
#include "services/home.hpp"

namespace velmora::services::trash {

namespace {

// "/x//a/" and "/x/a" name the same directory.
std::string collapse_slashes(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// GIO picks the home trash from its own reading of HOME and XDG_DATA_HOME; the trash view reads
// user_trash_directory(). When the two disagree (a relative XDG_DATA_HOME, an empty HOME), an
// item trashed by GIO would vanish from the trash view, so trashing is refused instead.
std::optional<std::string> trash_disagreement() {
  auto ours = user_trash_directory();
  std::unique_ptr<gchar, decltype(&g_free)> gio(g_build_filename(g_get_user_data_dir(), "Trash", nullptr),
                                                &g_free);
  if (ours && collapse_slashes(*ours) == collapse_slashes(gio.get())) return std::nullopt;
  return "the desktop trash '" + std::string(gio.get()) + "' is not the user trash '" +
         (ours ? *ours : std::string("(no home directory)")) + "'";
}

}  // namespace

Status move_to_trash(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return fail("Path does not exist: " + path);

  Status safe = filesystem::is_safe_path(path);
  if (!safe) return safe;

  const std::string failed = "Failed to move '" + path + "' to trash: ";
  if (auto why = trash_disagreement()) return fail(failed + *why);

  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  gboolean ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!ok) {
    std::string reason = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail(failed + reason);
  }
  return ok_status();
}

}  // namespace velmora::services::trash
