/*
 * Finds or makes the three folders of a trash and hands them back as open descriptors, working
 * from the top down. hold_folder does the work for one folder: it looks at the name, opens it
 * relative to the held parent, and fills the Folder only once the checks have passed.
 * open_trash_at starts from a given path, while open_volume_trash works out the top of the
 * object's file system and tries two places there. Both finish with hold_inner, which needs the
 * root settled first because files/ and info/ are opened through its descriptor.
 */
#include "storage/trash_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/home.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmora::storage::trash_folders {
namespace {

using platform::anchored::Identity;
using platform::path_gate::HeldDir;

// For a folder that breaks a rule; a failed system call is reported through unusable, with its
// errno.
std::string not_own(const std::string& text, const std::string& reason) {
  return "Trash folder '" + platform::text::lossy_utf8(text) + "' is not a folder of its own (" + reason +
         ")";
}

// `err` arrives by value, so the caller's errno is read before the string work here can overwrite
// it.
std::string unusable(const std::string& text, int err) {
  return "Trash folder '" + platform::text::lossy_utf8(text) + "' cannot be used: " + std::strerror(err);
}

// What hold_folder demands of one folder. The shared .Trash is the one case with `own` off, since
// it serves several users and the sticky bit is asked for instead.
struct Needs {
  bool create = false;
  bool own = true;      // owned by the user
  bool sticky = false;  // the shared $topdir/.Trash
};

// Holds the folder `name` of `parent` after judging it; makes it (0700) when it is missing and
// `needs.create`, unless the gate refuses the place.
Status hold_folder(const platform::path_gate::Gate& gate, const HeldDir& parent, const std::string& name,
                   const std::string& text, const Needs& needs, Folder* out) {
  // Set before any check, so a folder that turns out to be missing still has its path for
  // messages.
  out->text = text;
  out->present = false;
  struct stat seen {};
  if (fstatat(parent.fd.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return fail(unusable(text, errno));
    // Missing is a success here, so callers have to look at `present` and not only at the status.
    if (!needs.create) return ok_status();
    // Judged before mkdirat, so a refused place is left without a new folder.
    auto place = parent.child(name);
    if (!place) return fail(unusable(text, place.failure().error));
    if (auto v = gate.judge(*place); !v) return fail(not_own(text, v.error()));
    // EEXIST means another process made the entry in the meantime; it goes through the same checks
    // below as one that was there from the start.
    if (mkdirat(parent.fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
      return fail(unusable(text, errno));
    // The first fstatat failed and left no metadata, and the comparison after the open needs it.
    if (fstatat(parent.fd.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
      return fail(unusable(text, errno));
  }
  if (S_ISLNK(seen.st_mode)) return fail(not_own(text, "it is a symbolic link"));
  if (!S_ISDIR(seen.st_mode)) return fail(not_own(text, "it is not a folder"));
  platform::UniqueFd fd(
      openat(parent.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fail(unusable(text, errno));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return fail(unusable(text, errno));
  // The name can be given to another directory between fstatat and openat; O_NOFOLLOW stops a link
  // there, but only the identity shows a swapped directory.
  if (platform::anchored::identity_of(st) != platform::anchored::identity_of(seen)) {
    return fail(not_own(text, "it changed while it was being opened"));
  }
  if (needs.own && st.st_uid != geteuid()) return fail(not_own(text, "it belongs to another user"));
  if (needs.sticky && !(st.st_mode & S_ISVTX)) return fail(not_own(text, "it has no sticky bit"));
  auto self = parent.child(name);
  if (!self) return fail(unusable(text, self.failure().error));
  // The gate judges `self`, which comes from a fresh lookup by name, so it must be the same object
  // as the descriptor that will be kept.
  if (!self->exists() || self->identity() != platform::anchored::identity_of(st)) {
    return fail(not_own(text, "it changed while it was being opened"));
  }
  if (auto v = gate.judge(*self); !v) return fail(not_own(text, v.error()));

  out->present = true;
  out->dir.fd = std::move(fd);
  out->dir.st = st;
  out->dir.canonical = self->canonical;
  out->dir.ancestors = std::move(self->ancestors);
  return ok_status();
}

// files/ and info/ of a trash folder that is held.
Status hold_inner(const platform::path_gate::Gate& gate, TrashFolders* t, bool create) {
  // Without a root there is nothing to open: only the texts are filled in and both folders stay
  // not present.
  if (!t->root.present) {
    t->files.text = platform::join_path(t->root.text, "files");
    t->info.text = platform::join_path(t->root.text, "info");
    return ok_status();
  }
  Needs needs{create, true, false};
  if (auto s = hold_folder(gate, t->root.dir, "files", platform::join_path(t->root.text, "files"), needs,
                           &t->files);
      !s) {
    return s;
  }
  return hold_folder(gate, t->root.dir, "info", platform::join_path(t->root.text, "info"), needs, &t->info);
}

bool contains(const std::vector<Identity>& ids, const Identity& id) {
  for (const auto& i : ids) {
    if (i == id) return true;
  }
  return false;
}

}  // namespace

bool TrashFolders::holds(const platform::anchored::Resolved& object) const {
  for (const Folder* f : {&root, &files, &info}) {
    if (!f->present) continue;
    const Identity id = f->dir.identity();
    // The ancestors are compared even when the object itself is missing, so a vanished entry of
    // files/ still counts as inside the trash.
    if ((object.exists() && object.identity() == id) || contains(object.ancestors, id)) return true;
  }
  return false;
}

Result<TrashFolders> open_trash_at(const platform::path_gate::Gate& gate, const std::string& root_text,
                                   bool create) {
  TrashFolders t;
  t.root.text = root_text;
  auto parent_text = platform::parent_path(root_text);
  const std::string name = platform::last_component(root_text);
  // A name of ".." would make hold_folder open the folder above the held parent. EINVAL stands in
  // because no system call has failed yet.
  if (root_text.empty() || root_text.front() != '/' || !parent_text || name == root_text || name == "..") {
    return fail(unusable(root_text, EINVAL));
  }

  // The folder that holds the trash may be reached through links like any other path.
  HeldDir data;
  if (create) {
    auto made = platform::path_gate::make_judged_dirs(gate, *parent_text, 0700);
    if (!made.ok) {
      // An error of 0 marks a refusal that carries a text instead of an errno.
      if (made.failure.error == 0) return fail(not_own(root_text, made.failure.text));
      return fail(unusable(root_text, made.failure.error));
    }
    data = std::move(made.dir);
  } else {
    platform::anchored::Options follow;
    follow.follow_final = true;
    follow.match_shown_names = false;  // folder texts are exact bytes, never shown names
    auto found = platform::anchored::resolve(*parent_text, follow);
    if (!found) {
      if (!found.failure().missing()) return fail(unusable(root_text, found.failure().error));
    }
    if (!found || !found->is_directory()) {  // no trash yet
      // The root is not present at this point, so this call only fills in texts and its status can
      // be ignored.
      hold_inner(gate, &t, false);
      return t;
    }
    data.fd = platform::path_gate::open_resolved_directory(*found);
    if (!data.fd.valid()) return fail(unusable(root_text, errno));
    if (fstat(data.fd.get(), &data.st) != 0) return fail(unusable(root_text, errno));
    data.canonical = found->canonical;
    data.ancestors = found->ancestors;
  }

  // Without `create` a missing root passes as success, and hold_inner then leaves the other two
  // not present as well.
  if (auto s = hold_folder(gate, data, name, root_text, Needs{create, true, false}, &t.root); !s)
    return fail(s.error());
  if (auto s = hold_inner(gate, &t, create); !s) return fail(s.error());
  return t;
}

std::string home_trash_text() {
  auto root = platform::user_trash_directory();
  return root ? *root : std::string("/home/.local/share/Trash");
}

Result<TrashFolders> open_home_trash(const platform::path_gate::Gate& gate, bool create) {
  // The fallback below "/home" is only ever read, never made.
  if (create && !platform::user_trash_directory()) return fail("There is no home directory for the trash");
  return open_trash_at(gate, home_trash_text(), create);
}

Result<TrashFolders> open_volume_trash(const platform::path_gate::Gate& gate,
                                       const platform::anchored::Resolved& object) {
  if (!object.exists() || object.ancestors.empty()) return fail("nothing to trash");
  // The top of the object's file system: the highest folder above it on the same device.
  const dev_t dev = object.object->st_dev;
  // Ancestors run from "/" at index 0 to the direct parent at the end. For /mnt/usb/a/b.txt with a
  // volume mounted at /mnt/usb, `top` starts at 3 (a) and stops at 2 (usb).
  size_t top = object.ancestors.size() - 1;
  // A parent on another device means the object is itself a mount point, with no folder above it
  // on its own file system.
  if (object.ancestors[top].dev != dev) return fail("the item is the top of its file system");
  while (top > 0 && object.ancestors[top - 1].dev == dev) --top;

  std::string top_text = "/";
  {
    size_t start = 1, taken = 0;
    const std::string& c = object.canonical;
    // Takes `top` components from the canonical path: with 2, "mnt" and then "usb" give
    // "/mnt/usb". With 0 the text stays "/".
    while (taken < top) {
      size_t end = c.find('/', start);
      if (end == std::string::npos) return fail("the item's path is shorter than its folders");
      top_text = platform::join_path(top_text, std::string_view(c).substr(start, end - start));
      start = end + 1;
      ++taken;
    }
  }
  platform::anchored::Options exact;
  exact.match_shown_names = false;  // a canonical text of real bytes
  auto found = platform::anchored::resolve(top_text, exact);
  // The text was rebuilt from an earlier resolution, so the identity ties it to the ancestor seen
  // then.
  if (!found || !found->is_directory() || found->identity() != object.ancestors[top]) {
    return fail("the top of the file system changed");
  }
  HeldDir topdir;
  topdir.fd = platform::path_gate::open_resolved_directory(*found);
  if (!topdir.fd.valid() || fstat(topdir.fd.get(), &topdir.st) != 0) return fail(std::strerror(errno));
  topdir.canonical = found->canonical;
  topdir.ancestors = found->ancestors;

  const std::string uid = std::to_string(geteuid());
  // $topdir/.Trash/$uid: only under a shared folder that is a real sticky directory.
  {
    Folder shared;
    const std::string shared_text = platform::join_path(top_text, ".Trash");
    // A failure in this block is not reported; it leads on to the user's own folder below. The
    // shared folder is never made here, only used when present.
    if (hold_folder(gate, topdir, ".Trash", shared_text, Needs{false, false, true}, &shared) &&
        shared.present) {
      TrashFolders t;
      if (hold_folder(gate, shared.dir, uid, platform::join_path(shared_text, uid), Needs{true, true, false},
                      &t.root) &&
          hold_inner(gate, &t, true)) {
        return t;
      }
    }
  }
  // Starts empty, so nothing half filled by the first attempt is carried over. For uid 1000 on
  // /mnt/usb the first place is /mnt/usb/.Trash/1000 and this one /mnt/usb/.Trash-1000.
  TrashFolders t;
  const std::string own = ".Trash-" + uid;
  if (auto s = hold_folder(gate, topdir, own, platform::join_path(top_text, own), Needs{true, true, false},
                           &t.root);
      !s) {
    return fail(s.error());
  }
  if (auto s = hold_inner(gate, &t, true); !s) return fail(s.error());
  return t;
}

std::string in_trash_text(const std::string& path) {
  return "'" + path + "' is in the trash; use the trash view";
}

}  // namespace velmora::storage::trash_folders
