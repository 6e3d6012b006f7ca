/*
 * Turns a Json value into text; indent -1 keeps it on one line.
 */
#include "platform/json.hpp"

namespace velmora::platform {

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora::platform
