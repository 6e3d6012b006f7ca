/*
 * Walks a tree depth first with an explicit stack of open directories instead of recursion.
 * Walker::next() refills one Entry in place, and a directory it reports is opened only on the
 * following call; in that gap skip_subtree() can still cancel the descent. Entries below the root
 * borrow their descriptor and parent path from the frame on top of the stack.
 * get_dir_size_and_count() drives such a walk and sums what it yields.
 */
#include "storage/walker.hpp"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "platform/directory.hpp"
#include "platform/paths.hpp"

namespace velmora::storage::walker {

const struct statx* Entry::stat() const {
  if (!stat_tried_) {
    stat_tried_ = true;
    // Depth 0 is the root, whose link is followed; below it a link is described as itself, which
    // keeps the walk from leaving the tree.
    int flags = AT_NO_AUTOMOUNT | (depth_ == 0 ? 0 : AT_SYMLINK_NOFOLLOW);
    stat_ok_ = statx(dir_fd_, name_.data(), flags, STATX_BASIC_STATS, &stx_) == 0;
  }
  return stat_ok_ ? &stx_ : nullptr;
}

std::string Entry::path() const {
  if (depth_ == 0 || !parent_path_) return std::string(name_);
  return platform::join_path(*parent_path_, name_);
}

// Held by pointer, so growing stack_ moves no Frame and the current entry's parent_path_ stays
// valid while a child is pushed.
struct Walker::Frame {
  platform::UniqueFd fd;
  uint32_t depth = 0;  // of the directory itself
  std::string path;
  std::unique_ptr<char[]> buf{new char[platform::DirReader::kBufferSize]};
  platform::DirReader reader{-1, nullptr};
  bool failed = false;  // a read error, reported once as an error entry
};

Walker::Walker(std::string root, Options options) : root_(std::move(root)), options_(options) {}

Walker::~Walker() = default;

// Opens the directory that next() returned last and pushes it; false (with entry_ turned into
// an error entry) when it cannot be opened.
bool Walker::open_pending_directory() {
  descend_ = false;
  int fd = entry_.depth_ == 0 ? open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : platform::open_dir_nofollow(entry_.dir_fd_, entry_.name_.data());
  if (fd < 0) {
    entry_.error_ = errno ? errno : EIO;
    entry_.stat_tried_ = false;
    return false;
  }
  std::unique_ptr<Frame> frame;
  if (!spare_.empty()) {
    frame = std::move(spare_.back());
    spare_.pop_back();
  } else {
    frame = std::make_unique<Frame>();
  }
  frame->fd.reset(fd);
  frame->depth = entry_.depth_;
  frame->path = entry_.path();
  frame->reader = platform::DirReader(fd, frame->buf.get());
  frame->failed = false;
  stack_.push_back(std::move(frame));
  return true;
}

const Entry* Walker::next() {
  if (!started_) {
    started_ = true;
    entry_ = Entry{};
    entry_.dir_fd_ = AT_FDCWD;
    entry_.name_ = root_;
    entry_.depth_ = 0;
    entry_.parent_path_ = &empty_;
    const struct statx* st = entry_.stat();
    if (!st) {
      entry_.error_ = errno ? errno : ENOENT;
      return &entry_;
    }
    entry_.type_ = type_of_mode(st->stx_mode);
    descend_ = entry_.type_ == Type::directory && options_.max_depth > 0;
    if (options_.min_depth == 0) return &entry_;
  }

  for (;;) {
    // A directory that cannot be opened therefore comes out twice: first as a directory, then as
    // an error entry.
    if (descend_ && !open_pending_directory()) return &entry_;
    if (stack_.empty()) return nullptr;
    Frame& top = *stack_.back();
    std::string_view name;
    unsigned char d_type;
    if (!top.reader.next(name, d_type)) {
      if (top.reader.error() != 0 && !top.failed) {
        // The frame stays on the stack for this return because the error entry points at its path
        // and descriptor; a later call pops it.
        top.failed = true;
        entry_ = Entry{};
        entry_.dir_fd_ = top.fd.get();
        entry_.name_ = ".";
        entry_.depth_ = top.depth + 1;
        entry_.parent_path_ = &top.path;
        entry_.error_ = top.reader.error();
        return &entry_;
      }
      top.fd.reset();
      spare_.push_back(std::move(stack_.back()));
      stack_.pop_back();
      continue;
    }

    entry_ = Entry{};
    entry_.dir_fd_ = top.fd.get();
    entry_.name_ = name;
    entry_.depth_ = top.depth + 1;
    entry_.parent_path_ = &top.path;
    switch (d_type) {
      case DT_REG: entry_.type_ = Type::regular; break;
      case DT_DIR: entry_.type_ = Type::directory; break;
      case DT_LNK: entry_.type_ = Type::symlink; break;
      case DT_UNKNOWN: {
        const struct statx* st = entry_.stat();
        if (!st) {
          entry_.error_ = errno ? errno : ENOENT;
          return &entry_;
        }
        entry_.type_ = type_of_mode(st->stx_mode);
        break;
      }
      default: entry_.type_ = Type::other; break;
    }
    // With max_depth 1, the root (0 < 1) is opened, while a directory at depth 1 is reported but
    // not entered.
    descend_ = entry_.type_ == Type::directory && entry_.depth_ < options_.max_depth;
    // descend_ stays set, so a directory too shallow to report is still opened.
    if (entry_.depth_ < options_.min_depth) continue;
    return &entry_;
  }
}

DirTotal get_dir_size_and_count(const std::string& dir) {
  DirTotal total;
  Walker walk(dir, {.min_depth = 1});
  // A missing root still yields one error entry despite min_depth 1, so the totals stay zero. An
  // unreadable subdirectory counts in dirs, but nothing below it does.
  while (const Entry* e = walk.next()) {
    if (e->is_error()) continue;
    switch (e->type()) {
      case Type::directory: ++total.dirs; break;
      case Type::regular: {
        ++total.files;
        if (const struct statx* st = e->stat()) total.bytes += st->stx_size;
        break;
      }
      default: break;
    }
  }
  return total;
}

}  // namespace velmora::storage::walker
