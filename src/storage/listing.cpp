#include "storage/listing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "platform/shown_names.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::listing {
namespace {

using storage::DirectoryListing;
using storage::FileItem;

// The entry's own metadata (links not followed) gives size and time; whether it is a directory
// follows a link, so a link to a directory lists and sorts as one.
FileItem describe_entry(int dfd, const char* name, const std::string& dir_path) {
  FileItem item;
  item.path = platform::text::lossy_utf8(platform::join_path(dir_path, name));
  item.name = platform::text::lossy_utf8(name);
  struct stat own {};
  bool have_own = fstatat(dfd, name, &own, AT_SYMLINK_NOFOLLOW) == 0;
  if (have_own) {
    item.size = static_cast<uint64_t>(own.st_size);
    if (own.st_mtim.tv_sec >= 0) item.modified = static_cast<int64_t>(own.st_mtim.tv_sec);
  }
  if (have_own && !S_ISLNK(own.st_mode)) {
    item.is_dir = S_ISDIR(own.st_mode);
  } else {
    struct stat target {};
    item.is_dir = fstatat(dfd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
  }
  item.extension = extension_of(name);
  item.category = std::string(scan_accounting::get_file_category(item.extension.value_or(""), item.is_dir));
  return item;
}

}  // namespace

Result<DirectoryListing> list_directory_contents(const std::string& path) {
  const std::string shown = platform::text::lossy_utf8(path);
  // A path with a NUL byte would be cut short by the system; it names nothing that exists.
  if (platform::text::contains_nul(path)) return fail("Directory '" + shown + "' does not exist");
  // The page sends back the text it was shown: names that are not UTF-8 are found by it.
  auto real = platform::shown_names::spelled_out(path);
  if (!real) return fail(real.error());
  struct stat st {};
  if (stat(real->c_str(), &st) != 0) return fail("Directory '" + shown + "' does not exist");
  platform::Directory dir(*real);
  if (!dir.is_open()) return fail(std::string("Permission denied or read error: ") + std::strerror(dir.open_error()));

  DirectoryListing listing;
  listing.current_path = shown;
  listing.parent_path = platform::parent_path(path);
  if (listing.parent_path) listing.parent_path = platform::text::lossy_utf8(*listing.parent_path);
  std::string_view name;
  unsigned char type;
  while (dir.next(name, type)) {
    FileItem item = describe_entry(dir.fd(), name.data(), *real);
    if (!item.is_dir) listing.total_size += item.size;
    listing.items.push_back(std::move(item));
  }
  sort_listing_items(listing.items);
  return listing;
}

std::optional<std::string> extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view ext = name.substr(dot + 1);
  if (!platform::text::is_valid_utf8(ext)) return std::nullopt;
  return std::string(ext);
}

void sort_listing_items(std::vector<FileItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const FileItem& a, const FileItem& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.size > b.size;
  });
}

}  // namespace velmora::storage::listing
