// The system-information report.
#include <cstdlib>

#include "health/reports.hpp"
#include "platform/text.hpp"

namespace velmora::health {

namespace {

// A supplied env function replaces the process environment entirely: when it returns nothing,
// getenv is not tried, so a fixed test environment cannot pick up values from the real one.
std::optional<std::string> environment(const HealthSources& sources, const char* name) {
  std::optional<std::string> value;
  if (sources.env) {
    value = sources.env(name);
  } else if (const char* v = std::getenv(name)) {
    // Copied at once, since a later change to the environment may invalidate the pointer from
    // getenv.
    value = std::string(v);
  }
  // Set to something that is not text: as good as unset. Set but empty: present.
  if (value && !platform::text::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::string unquote(std::string_view v) {
  // The length check keeps a lone quote character from serving as both the opening and the closing
  // one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    const char quote = v.front();
    v = v.substr(1, v.size() - 2);
    // Inside single quotes a backslash is an ordinary character, so nothing is unescaped.
    if (quote == '\'') return std::string(v);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      // The backslash is dropped before whatever follows it, so a\"b gives a"b; one at the very
      // end has nothing to escape and is kept.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;  // \" \\ \$ \` as in a shell
      out += v[i];
    }
    return out;
  }
  return std::string(v);
}

// The first file that can be read decides. If it lacks the key the result is empty, and the second
// file is not consulted, so values from two files never mix.
std::optional<std::string> os_release_field(const HealthSources& sources, std::string_view key) {
  // /usr/lib/os-release is the vendor's copy that /etc/os-release usually links to.
  for (const char* rel : {"etc/os-release", "usr/lib/os-release"}) {
    auto content = monitoring::procfs::read_file(sources.system.path(rel), 1u << 20);
    if (!content) continue;
    return os_release_value(platform::text::lossy_utf8(*content), key);
  }
  return std::nullopt;
}

std::optional<std::string> kernel_text(const HealthSources& sources, const char* rel) {
  auto v = monitoring::procfs::read_utf8_trimmed(sources.system.path(rel));
  // Blank text counts as missing, so the callers' value_or fallbacks apply to it too.
  if (!v || v->empty()) return std::nullopt;
  return v;
}

}  // namespace

// Seconds are dropped, not rounded: 59 gives "0h 0m", 7380 gives "2h 3m" and 90061 gives "1d 1h
// 1m". The day part appears from 86400 on.
std::string uptime_text(uint64_t s) {
  const uint64_t d = s / 86400, h = (s % 86400) / 3600, m = (s % 3600) / 60;
  std::string hm = std::to_string(h) + "h " + std::to_string(m) + "m";
  return s >= 86400 ? std::to_string(d) + "d " + hm : hm;
}

std::optional<std::string> os_release_value(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  for (const auto& line : platform::text::split_lines(text)) {
    std::string_view l = monitoring::procfs::trim(line);
    // The length test comes first so that the index stays in range, and the equals sign must
    // follow the key directly, so VERSION does not match a VERSION_ID line.
    if (l.size() <= key.size() || !l.starts_with(key) || l[key.size()] != '=') continue;
    found = unquote(monitoring::procfs::trim(l.substr(key.size() + 1)));  // a later assignment wins, as in a shell
  }
  return found;
}

// Does not fail as a whole: each value that cannot be read gets its own fallback, and the other
// fields are still filled.
health::SystemInfoData get_system_overview_info(const HealthSources& sources) {
  health::SystemInfoData info;
  info.os_name = os_release_field(sources, "NAME").value_or("Linux");
  info.os_version = os_release_field(sources, "VERSION_ID").value_or("Unknown");
  info.kernel_version = kernel_text(sources, "proc/sys/kernel/osrelease").value_or("Unknown");
  info.hostname = kernel_text(sources, "proc/sys/kernel/hostname").value_or("localhost");
  if (auto text = monitoring::procfs::read_file(sources.system.path("proc/uptime"), 4096)) {
    info.uptime_secs = monitoring::procfs::parse_uptime(*text).value_or(0);
  }
  info.uptime_readable = uptime_text(info.uptime_secs);
  auto desktop = environment(sources, "XDG_CURRENT_DESKTOP");
  // Tried only when the first variable is unset or not valid text; one that is set but empty is
  // kept and ends the search.
  if (!desktop) desktop = environment(sources, "DESKTOP_SESSION");
  info.desktop_environment = desktop.value_or("GNOME / Wayland");
  info.session_type = environment(sources, "XDG_SESSION_TYPE").value_or("Wayland / X11");
  info.default_shell = environment(sources, "SHELL").value_or("/bin/bash");
  info.architecture = "x86_64";
  info.platform = "Linux";
  return info;
}

}  // namespace velmora::health
