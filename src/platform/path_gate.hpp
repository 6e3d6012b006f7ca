#pragma once
// The safety gate on what the anchored resolver found: the object's canonical text and its
// identity (and those of the directories above it) against the protected places, the home
// directory, /home and every account's home, so that a second name of one of them (a link, a
// bind mount, a path longer than PATH_MAX) is refused like the first.
#include <optional>
#include <string>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/result.hpp"

namespace velmora::platform::path_gate {

struct Account {
  std::string name;
  std::string home;
};

class Gate {
 public:
  Gate(std::vector<std::string> locations, std::optional<std::string> home, std::vector<Account> accounts);
  // The real places: the protected list, the home directory and the system's accounts.
  static Gate real();

  // The resolved object (which may be missing: its place is judged), and for a link the object
  // it leads to when that resolves.
  Status judge(const platform::anchored::Resolved& object) const;
  // A text alone, for what could not be resolved.
  Status judge_text(const std::string& text) const;

 private:
  struct Place {
    std::string text;
    std::optional<platform::anchored::Identity> id;
    std::vector<platform::anchored::Identity> ancestors;
  };
  Status judge_identity(const std::string& shown, const platform::anchored::Resolved& object) const;

  std::vector<std::string> locations_;
  std::vector<Place> location_places_;
  std::vector<std::string> homes_;  // the home's text and its canonical text
  std::optional<Place> home_;
  std::vector<std::string> home_roots_;  // "/home" and its canonical text
  std::optional<platform::anchored::Identity> home_root_id_;
  std::vector<Account> accounts_;
  std::vector<std::vector<std::string>> account_texts_;
  std::vector<std::optional<platform::anchored::Identity>> account_ids_;
  std::optional<platform::anchored::Identity> root_id_;
};

// What a destructive command does first: resolve `path` once and judge it. A failure is the
// refusal text; `*missing` is set instead when the path names nothing (NUL byte, a missing
// component, a dangling link), which each command reports in its own words.
Result<platform::anchored::Resolved> resolve_for_removal(const Gate& gate, const std::string& path, bool* missing);

// The gate for a path text: resolved as stat() would see it and as the entry itself, each
// judged by the real gate. Ok, or the refusal text. The destructive commands judge what they
// resolved themselves (resolve_for_removal); this is the same judgement for a path text.
Status is_safe_path(const std::string& path);

namespace detail {
// is_safe_path with its inputs given: the protected locations in order, the home directory and
// the accounts whose homes are refused.
Status judge_path(const std::string& path, const std::vector<std::string>& protected_locations,
                  const std::optional<std::string>& home, const std::vector<Account>& accounts = {});
}  // namespace detail

}  // namespace velmora::platform::path_gate
