#include "platform/path_gate.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <mutex>
#include <string_view>

#include "platform/home.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmora::platform::path_gate {
namespace {

using platform::anchored::Identity;

bool contains(const std::vector<Identity>& ids, const Identity& id) {
  for (const auto& i : ids) {
    if (i == id) return true;
  }
  return false;
}

// Where a place really is, as stat() would find it; nothing when it cannot be resolved.
std::optional<platform::anchored::Resolved> locate(const std::string& text) {
  platform::anchored::Options opts;
  opts.follow_final = true;
  auto r = platform::anchored::resolve(text, opts);
  if (!r || !r->exists()) return std::nullopt;
  return std::move(*r);
}

std::string inside_text(const std::string& shown, const std::string& loc) {
  return "Path '" + shown + "' is inside protected system location '" + loc + "'";
}

std::mutex g_passwd_lock;  // the password database's enumeration is one cursor per process

void read_extra_accounts(std::vector<Account>* out) {
  const char* file = std::getenv("VELMORA_EXTRA_ACCOUNTS");
  if (!file || file[0] != '/') return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      size_t colon = line.find(':', start);
      fields.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (fields.size() >= 6 && !fields[0].empty() && !fields[5].empty()) out->push_back({fields[0], fields[5]});
  }
}

// The 18 protected locations, in the order that decides which one a refusal names.
const std::vector<std::string>& protected_locations() {
  static const std::vector<std::string> list = {
      "/boot", "/etc",  "/bin", "/sbin", "/usr",  "/lib",     "/lib64",   "/lib32",       "/libx32",
      "/dev",  "/proc", "/sys", "/run",  "/root", "/var/lib", "/var/run", "/var/backups", "/lost+found"};
  return list;
}

// The accounts of the password database, plus those of the passwd-format file named by
// VELMORA_EXTRA_ACCOUNTS when it is set (it adds protected homes, it never removes any: tests
// use it for accounts they cannot create).
std::vector<Account> system_accounts() {
  std::vector<Account> out;
  {
    std::lock_guard<std::mutex> guard(g_passwd_lock);
    std::vector<char> buf(16384);
    setpwent();
    for (;;) {
      struct passwd pw {};
      struct passwd* found = nullptr;
      int err = getpwent_r(&pw, buf.data(), buf.size(), &found);
      if (err == ERANGE && buf.size() < (1u << 20)) {
        buf.resize(buf.size() * 2);
        continue;
      }
      if (err != 0 || !found) break;
      if (found->pw_name && found->pw_dir && found->pw_dir[0] == '/') out.push_back({found->pw_name, found->pw_dir});
    }
    endpwent();
  }
  read_extra_accounts(&out);
  return out;
}

}  // namespace

Gate::Gate(std::vector<std::string> locations, std::optional<std::string> home, std::vector<Account> accounts)
    : locations_(std::move(locations)), accounts_(std::move(accounts)) {
  if (auto root = locate("/")) root_id_ = root->identity();
  for (const auto& loc : locations_) {
    Place place{loc, std::nullopt, {}};
    if (auto r = locate(loc)) {
      place.id = r->identity();
      place.ancestors = r->ancestors;
    }
    location_places_.push_back(std::move(place));
  }
  if (home) {
    homes_.push_back(text::lossy_utf8(*home));
    // The same home written another way (a link, a trailing slash) must not slip through.
    if (auto r = locate(*home)) {
      std::string canon = text::lossy_utf8(r->canonical);
      if (canon != homes_.front()) homes_.push_back(canon);
      home_ = Place{canon, r->identity(), r->ancestors};
    }
  }
  home_roots_.push_back("/home");
  if (auto r = locate("/home")) {
    if (r->canonical != "/home") home_roots_.push_back(text::lossy_utf8(r->canonical));
    home_root_id_ = r->identity();
  }
  for (const auto& account : accounts_) {
    std::vector<std::string> texts{text::lossy_utf8(account.home)};
    std::optional<Identity> id;
    if (auto r = locate(account.home)) {
      std::string canon = text::lossy_utf8(r->canonical);
      if (canon != texts.front()) texts.push_back(canon);
      // "/" as a home (some service accounts) is the root, which has its own refusal.
      if (r->canonical != "/") id = r->identity();
    }
    account_texts_.push_back(std::move(texts));
    account_ids_.push_back(id);
  }
}

Gate Gate::real() { return Gate(protected_locations(), home_directory(), system_accounts()); }

Status Gate::judge_text(const std::string& text) const {
  if (text == "/") return fail("Cannot perform operations directly on root filesystem (/)");
  for (const auto& loc : locations_) {
    if (text == loc || platform::is_below(text, loc)) return fail(inside_text(text, loc));
  }
  // Removing a parent of a protected location takes the location with it.
  for (const auto& loc : locations_) {
    if (platform::is_below(loc, text)) {
      return fail("Path '" + text + "' contains protected system location '" + loc + "'");
    }
  }
  for (const auto& home : homes_) {
    if (text == home) return fail("Cannot delete user home directory itself");
  }
  for (const auto& home : homes_) {
    if (platform::is_below(home, text)) {
      return fail("Path '" + text + "' contains the user home directory '" + home + "'");
    }
  }
  for (const auto& root : home_roots_) {
    if (text == root) return fail("Path '" + text + "' contains user home directories");
  }
  for (size_t i = 0; i < accounts_.size(); ++i) {
    for (const auto& t : account_texts_[i]) {
      if (text == t && t != "/") {
        return fail("Path '" + text + "' is the home directory of user '" + text::lossy_utf8(accounts_[i].name) + "'");
      }
    }
  }
  return ok_status();
}

Status Gate::judge_identity(const std::string& shown, const platform::anchored::Resolved& object) const {
  const bool exists = object.exists();
  const Identity self = object.identity();
  if (exists && root_id_ && self == *root_id_) {
    return fail("Cannot perform operations directly on root filesystem (/)");
  }
  for (const auto& place : location_places_) {
    if (!place.id) continue;
    if ((exists && self == *place.id) || contains(object.ancestors, *place.id)) {
      return fail(inside_text(shown, place.text));
    }
  }
  if (!exists) return ok_status();
  for (const auto& place : location_places_) {
    if (place.id && contains(place.ancestors, self)) {
      return fail("Path '" + shown + "' contains protected system location '" + place.text + "'");
    }
  }
  if (home_ && self == *home_->id) return fail("Cannot delete user home directory itself");
  if (home_ && contains(home_->ancestors, self)) {
    return fail("Path '" + shown + "' contains the user home directory '" + home_->text + "'");
  }
  if (home_root_id_ && self == *home_root_id_) return fail("Path '" + shown + "' contains user home directories");
  for (size_t i = 0; i < accounts_.size(); ++i) {
    if (account_ids_[i] && self == *account_ids_[i]) {
      return fail("Path '" + shown + "' is the home directory of user '" + text::lossy_utf8(accounts_[i].name) + "'");
    }
  }
  return ok_status();
}

Status Gate::judge(const platform::anchored::Resolved& object) const {
  const std::string shown = text::lossy_utf8(object.canonical);
  if (auto v = judge_text(shown); !v) return v;
  return judge_identity(shown, object);
}

Result<platform::anchored::Resolved> resolve_for_removal(const Gate& gate, const std::string& path, bool* missing) {
  *missing = false;
  if (path.empty() || text::contains_nul(path)) {
    *missing = true;
    return fail("");
  }
  auto object = platform::anchored::resolve(path);
  if (!object) {
    if (object.failure().missing()) {
      *missing = true;
      return fail("");
    }
    return fail(object.failure().refusal(path));
  }
  if (!object->exists()) {
    *missing = true;
    return fail("");
  }
  const bool trailing_slash = path.size() > 1 && path.back() == '/';
  if (object->is_link()) {
    // A link is removed itself, but one that leads nowhere names nothing, and one that leads
    // into a protected place is judged by where it leads.
    platform::anchored::Options follow;
    follow.follow_final = true;
    follow.trailing_slash_needs_directory = true;
    auto target = platform::anchored::resolve(path, follow);
    if (!target || !target->exists()) {
      *missing = true;
      return fail("");
    }
    if (auto v = gate.judge(*target); !v) return fail(v.error());
  } else if (trailing_slash && !object->is_directory()) {
    *missing = true;
    return fail("");
  }
  if (auto v = gate.judge(*object); !v) return fail(v.error());
  return std::move(*object);
}

Status is_safe_path(const std::string& path) {
  return detail::judge_path(path, protected_locations(), home_directory(), system_accounts());
}

Status detail::judge_path(const std::string& path, const std::vector<std::string>& locations,
                          const std::optional<std::string>& home, const std::vector<Account>& accounts) {
  Gate gate(locations, home, accounts);
  // A relative path is judged where the working directory puts it (the destructive commands
  // refuse it before they get here).
  std::string absolute = path;
  if (!path.empty() && path.front() != '/') {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd) return gate.judge_text(text::lossy_utf8(path));
    absolute = platform::join_path(cwd.get(), path);
  }

  // Where the path leads, as stat() would see it; what does not resolve is judged as written.
  platform::anchored::Options follow;
  follow.follow_final = true;
  follow.trailing_slash_needs_directory = true;
  auto target = platform::anchored::resolve(absolute, follow);
  if (target && target->exists()) {
    if (auto v = gate.judge(*target); !v) return v;
  } else {
    if (auto v = gate.judge_text(text::lossy_utf8(path)); !v) return v;
    if (!target && !target.failure().missing()) return fail(target.failure().refusal(path));
  }

  // The entry itself: removing a link changes the directory it lies in.
  auto object = platform::anchored::resolve(absolute);
  if (!object) {
    if (object.failure().missing()) return ok_status();
    return fail(object.failure().refusal(path));
  }
  return gate.judge(*object);
}

}  // namespace velmora::platform::path_gate
