/*
 * Carries out the steps of a path resolution, one name at a time. start() opens "/" and queues the
 * path's components; a resolver then repeats take(), spell() and open_entry(), and answers what it
 * finds with follow_link(), enter() or, for "..", up(). The held directory and the list of names
 * below "/" change together, so an empty list means the walk stands at "/". end_at() and
 * end_here() move the held descriptor into the result, so the walk cannot go on after them.
 */
#include "platform/anchored_walk.hpp"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/paths.hpp"
#include "platform/shown_names.hpp"

namespace velmora::platform::anchored {

namespace {

// The probe runs once per process and its answer is kept. open_one() asks before its own open, so
// the probe's errno does not mask that of the real call.
bool have_openat2() {
  static const bool available = [] {
    struct open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    // Fails with ENOSYS on an old kernel, EPERM under some filters.
    UniqueFd probe(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how)));
    return probe.valid();
  }();
  return available;
}

std::string join_canonical(const std::vector<std::string>& names) {
  if (names.empty()) return "/";
  std::string out;
  for (const auto& n : names) {
    out.push_back('/');
    out.append(n);
  }
  return out;
}

// Inserted back to front so that the text keeps its order: with c pending, "a/b" pushes b and then
// a, leaving a, b, c.
void push_components_front(std::deque<Component>& pending, std::string_view text, bool typed) {
  std::vector<std::string> parts = platform::split_names(text);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_front(Component{std::move(*it), typed});
}

bool read_link(int link_fd, std::string* out) {
  std::string buf(PATH_MAX, '\0');
  // The empty path makes readlinkat read the link the descriptor itself refers to, so its name is
  // not looked up a second time.
  ssize_t n = readlinkat(link_fd, "", buf.data(), buf.size());
  if (n < 0) return false;
  // readlinkat cuts a long target without reporting it, so a completely filled buffer counts as
  // too long.
  if (static_cast<size_t>(n) >= buf.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  buf.resize(static_cast<size_t>(n));
  *out = std::move(buf);
  return true;
}

}  // namespace

UniqueFd open_one(int dir, const char* name, int extra_flags) {
  const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC | extra_flags;
  if (have_openat2()) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    // Even with RESOLVE_NO_SYMLINKS, O_PATH together with O_NOFOLLOW yields a descriptor for a
    // link in the last place instead of ELOOP.
    how.resolve = RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
    return UniqueFd(static_cast<int>(syscall(SYS_openat2, dir, name, &how, sizeof how)));
  }
  return UniqueFd(openat(dir, name, flags));
}

Result<Walk, Failure> Walk::start(std::string_view path) {
  Walk walk;
  walk.root_.reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!walk.root_.valid()) return Failure{errno, "/"};
  if (fstat(walk.root_.get(), &walk.root_st_) != 0) return Failure{errno, "/"};
  // A duplicate, since dir_ is replaced as the walk moves while root_ must stay open for absolute
  // link targets.
  walk.dir_.reset(fcntl(walk.root_.get(), F_DUPFD_CLOEXEC, 0));
  if (!walk.dir_.valid()) return Failure{errno, "/"};
  push_components_front(walk.pending_, path, true);
  return walk;
}

std::optional<Component> Walk::take() {
  if (pending_.empty()) return std::nullopt;
  Component next = std::move(pending_.front());
  pending_.pop_front();
  return next;
}

Result<std::string, Failure> Walk::spell(const Component& component, bool match_shown) const {
  std::string name = component.name;
  // Only the path text was shown to anyone; what a link holds is taken byte for byte.
  if (component.typed && match_shown && shown_names::holds_replacement(name)) {
    shown_names::Lookup found = shown_names::find(dir_.get(), name);
    if (found.match == shown_names::Lookup::Match::several) return failure(kSeveralEntries, name);
    if (found.match == shown_names::Lookup::Match::one) name = std::move(found.name);
  }
  // NAME_MAX is 255 bytes, so a 300-byte name fails as missing, and the failure shows its first 32
  // bytes and "...".
  if (name.size() > NAME_MAX) return failure(ENOENT, name.substr(0, 32) + "...");
  return name;
}

Result<std::optional<Entry>, Failure> Walk::open_entry(const std::string& name, bool last,
                                                       const Options& options) const {
  UniqueFd fd = open_one(dir_.get(), name.c_str());
  bool created = false;
  if (!fd.valid() && errno == ENOENT && !last && options.create_missing) {
    // EEXIST means the entry appeared in between; it is then opened like one made here and held to
    // the same directory check.
    if (mkdirat(dir_.get(), name.c_str(), options.create_mode) != 0 && errno != EEXIST) {
      return failure(errno, name);
    }
    created = true;
    fd = open_one(dir_.get(), name.c_str());
  }
  if (!fd.valid()) {
    const int err = errno;
    if (err == ENOENT && last) return std::optional<Entry>{};
    return failure(err, name);
  }
  Entry entry;
  entry.fd = std::move(fd);
  if (fstat(entry.fd.get(), &entry.st) != 0) return failure(errno, name);
  // What we just created is entered as a directory or not at all: a link put in its place
  // meanwhile is not followed.
  if (created && !S_ISDIR(entry.st.st_mode)) return failure(EAGAIN, name);
  return std::optional<Entry>(std::move(entry));
}

Result<Unit, Failure> Walk::follow_link(const Entry& link, const std::string& name) {
  // Forty links pass and the 41st fails, which also ends a link that points at itself.
  if (++hops_ > kMaxLinkHops) return failure(ELOOP, name);
  std::string target;
  if (!read_link(link.fd.get(), &target)) return failure(errno, name);
  if (target.empty()) return failure(ENOENT, name);
  // The link was opened but not entered, so dir_ is still the folder holding it, which is where a
  // relative target starts.
  push_components_front(pending_, target, false);
  if (target.front() == '/') {
    dir_.reset(fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
    if (!dir_.valid()) return Failure{errno, "/"};
    below_.clear();
  }
  return Unit{};
}

void Walk::enter(std::string name, Entry dir) {
  below_.push_back(Below{std::move(name), identity_of(dir.st)});
  dir_ = std::move(dir.fd);
}

Result<UniqueFd, Failure> Walk::checked_parent() const {
  UniqueFd parent = open_one(dir_.get(), "..", O_DIRECTORY);
  if (!parent.valid()) return failure(errno);
  struct stat st {};
  if (fstat(parent.get(), &st) != 0) return failure(errno);
  // In /a/b the list is [a, b] and the parent must be a; in /a it must be "/". Both callers rule
  // out an empty list first.
  const Identity expected = below_.size() >= 2 ? below_[below_.size() - 2].id : identity_of(root_st_);
  // The directory we stand in was moved since we entered it: its text no longer says where it
  // lies.
  if (identity_of(st) != expected) return failure(EAGAIN);
  return parent;
}

Result<Unit, Failure> Walk::up() {
  if (below_.empty()) return Unit{};
  auto parent = checked_parent();
  if (!parent) return parent.failure();
  // Popped after the check, so a refused ".." leaves the walk where it was.
  below_.pop_back();
  dir_ = std::move(*parent);
  return Unit{};
}

Resolved Walk::end_at(std::string name, std::optional<struct stat> object) {
  Resolved out;
  out.parent = std::move(dir_);
  out.object = object;
  out.ancestors.reserve(below_.size() + 1);
  out.ancestors.push_back(identity_of(root_st_));
  for (const auto& b : below_) out.ancestors.push_back(b.id);
  std::vector<std::string> n = names();
  n.push_back(name);
  out.canonical = join_canonical(n);
  out.name = std::move(name);
  return out;
}

Result<Resolved, Failure> Walk::end_here() {
  if (below_.empty()) {
    Resolved out;
    // "/" has no parent, so it is handed over as its own holder, with an empty name and no
    // ancestors.
    out.parent = std::move(dir_);
    out.object = root_st_;
    out.canonical = canonical();
    return out;
  }
  auto parent = checked_parent();
  if (!parent) return parent.failure();
  // Read before dir_ gives way to the parent, since below_ keeps just a name and an identity.
  struct stat self {};
  if (fstat(dir_.get(), &self) != 0) return failure(errno);
  std::string name = std::move(below_.back().name);
  below_.pop_back();
  dir_ = std::move(*parent);
  return end_at(std::move(name), self);
}

Failure Walk::failure(int error, std::string_view next) const {
  std::string where = canonical();
  if (!next.empty()) where = join_path(where, next);
  return Failure{error, std::move(where)};
}

std::string Walk::canonical() const { return join_canonical(names()); }

std::vector<std::string> Walk::names() const {
  std::vector<std::string> out;
  out.reserve(below_.size());
  for (const auto& b : below_) out.push_back(b.name);
  return out;
}

}  // namespace velmora::platform::anchored
