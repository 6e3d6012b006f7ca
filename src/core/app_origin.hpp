#pragma once
// Whether an address belongs to the application's own origin. Only the scheme and the authority
// decide it: whatever follows (path, query, fragment) is the serving rule's to read, and that rule
// decodes leniently, so a stray "%" or an escape that is not UTF-8 there never makes the app's own
// page look foreign. Pure logic, so it is tested without a display.
#include <string_view>

namespace velmora::core {

// True for "<scheme>://<host>" followed by nothing or by "/", "?" or "#": the scheme compared
// without regard to case, the authority exactly (no user, no port, not even an empty one).
bool is_origin_of(std::string_view uri, std::string_view scheme, std::string_view host);

}  // namespace velmora::core
