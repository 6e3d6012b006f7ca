/*
 * Writes a set of images to disk as PNG files in an icon theme layout. write_icon_folder() opens
 * the base, then walks down one folder at a time through enter(), each opened relative to the
 * descriptor of the one above, and stores each file through replace_file(). The text paths built
 * alongside serve for error messages and the returned folder, not for opening anything below the
 * base. The first failure ends the work, and files already written stay.
 */
#include "host/icon_folder.hpp"

#include <fcntl.h>
#include <gio/gunixoutputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "host/icons.hpp"
#include "platform/directory.hpp"
#include "platform/fd.hpp"

namespace velmora::host {

namespace {

using platform::UniqueFd;

std::string error_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The folder `name` below `parent`, made when missing; a link there is refused, not followed.
Result<UniqueFd> enter(int parent, const std::string& name, const std::string& shown) {
  // An existing entry is not yet an error: the open that follows decides whether it really is a
  // folder.
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return fail(error_text(shown, errno));
  UniqueFd fd(platform::open_dir_nofollow(parent, name.c_str()));
  // A refused link is reported as "Not a directory", which describes the problem better than the
  // system's text about too many levels of links.
  if (!fd) return fail(error_text(shown, errno == ELOOP ? ENOTDIR : errno));
  return fd;
}

bool write_all(int fd, const std::string& bytes) {
  // FALSE leaves the descriptor open when the stream is released; the caller still has to change
  // its mode and close it.
  GOutputStream* stream = g_unix_output_stream_new(fd, FALSE);
  const gboolean written = g_output_stream_write_all(stream, bytes.data(), bytes.size(), nullptr, nullptr, nullptr);
  g_object_unref(stream);
  return written;
}

// Written under a fresh name first, so a reader never sees half a file and whatever stood at
// `name` (a link included) is replaced rather than written through.
Status replace_file(int dir, const std::string& name, const std::string& bytes, const std::string& shown) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "app.png" this gives a name like ".app.png.12345.tmp". It lies in the same folder as the
    // target, so the rename stays within one file system and replaces the target in one step.
    const std::string temp = "." + name + "." + std::to_string(random()) + ".tmp";
    // O_EXCL makes the open fail if the name exists, and another random name is then tried, up to
    // 100 times. The file stays private at 0600 until all its bytes are written, and only then
    // becomes readable to others.
    UniqueFd fd(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return fail(error_text(shown, errno));
    }
    const bool written = write_all(fd.get(), bytes) && fchmod(fd.get(), 0644) == 0;
    // Saved before the descriptor is closed and the temporary file removed, since either call may
    // change errno.
    const int write_error = errno;
    fd.reset();
    if (!written || renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
      const int error = written ? errno : write_error;
      unlinkat(dir, temp.c_str(), 0);
      return fail(error_text(shown, error));
    }
    return ok_status();
  }
  return fail(error_text(shown, EEXIST));
}

}  // namespace

Result<std::string> write_icon_folder(const std::string& base, const std::vector<std::string>& subfolder,
                                      const std::string& icon_name, const std::vector<RgbaImage>& images) {
  if (images.empty()) return fail("no icon to write");
  // The base is the user's own setting, followed as given; the XDG rules ask it to be made when missing.
  UniqueFd folder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Only a missing base is created; any other failure, such as a denied permission, is reported as
  // it stands.
  if (!folder && errno == ENOENT && g_mkdir_with_parents(base.c_str(), 0700) == 0)
    folder.reset(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(error_text(base, errno));
  std::string path = base;
  for (const std::string& name : subfolder) {
    path += "/" + name;
    auto next = enter(folder.get(), name, path);
    if (!next) return fail(next.error());
    // The move closes the parent's descriptor and keeps the child's. With base "/run/x" and
    // subfolders "a" and "b", `folder` ends up at "/run/x/a/b", which is also the path returned.
    folder = std::move(*next);
  }
  auto theme = enter(folder.get(), "hicolor", path + "/hicolor");
  if (!theme) return fail(theme.error());
  const std::string file = icon_name + ".png";
  const RgbaImage* largest = &images.front();
  for (const RgbaImage& image : images) {
    // Compares widths only, and the first of equals stays: widths 16, 48, 32 leave the 48 pixel
    // image for the copy at the top.
    if (image.width > largest->width) largest = &image;
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    const std::string shown = path + "/hicolor/" + size;
    auto size_folder = enter(theme->get(), size, shown);
    if (!size_folder) return fail(size_folder.error());
    auto apps = enter(size_folder->get(), "apps", shown + "/apps");
    if (!apps) return fail(apps.error());
    auto png = encode_png(image);
    if (!png) return fail("the " + size + " icon cannot be encoded");
    if (Status s = replace_file(apps->get(), file, *png, shown + "/apps/" + file); !s) return fail(s.error());
  }
  auto png = encode_png(*largest);
  if (!png) return fail("the icon cannot be encoded");
  if (Status s = replace_file(folder.get(), file, *png, path + "/" + file); !s) return fail(s.error());
  return path;
}

}  // namespace velmora::host
