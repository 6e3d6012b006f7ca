/*
 * Decides by plain text comparison whether an address starts with a given scheme and host,
 * decoding and normalising nothing.
 */
#include "core/app_origin.hpp"

namespace velmora::core {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

bool is_origin_of(std::string_view uri, std::string_view scheme, std::string_view host) {
  // The 3 is for "://", so a shorter address is refused before it is sliced.
  if (uri.size() < scheme.size() + 3 || !equal_ignoring_case(uri.substr(0, scheme.size()), scheme)) return false;
  std::string_view rest = uri.substr(scheme.size());
  if (!rest.starts_with("://")) return false;
  rest.remove_prefix(3);
  // Without a delimiter, end is npos and the whole rest is compared. A port stays in: "host:80/x"
  // gives "host:80", which differs from "host".
  const std::size_t end = rest.find_first_of("/?#");
  return rest.substr(0, end) == host;
}

}  // namespace velmora::core
