/*
 * Turns one autostart entry into a JSON object, replacing invalid UTF-8 in its free text.
 */
#include "maintenance/records_autostart.hpp"
#include "platform/record_json.hpp"

#include "platform/text.hpp"

namespace velmora::maintenance {

using namespace velmora::platform;

Json to_json(const StartupItem& item) {
  Json j = Json::object();
  // Converted exactly like file_path below, so the two stay equal in the JSON.
  j["id"] = text::lossy_utf8(item.id);
  j["name"] = text::lossy_utf8(item.name);
  j["exec"] = text::lossy_utf8(item.exec);
  // Null marks an absent comment.
  j["comment"] = item.comment ? Json(text::lossy_utf8(*item.comment)) : Json(nullptr);
  j["file_path"] = text::lossy_utf8(item.file_path);
  j["is_enabled"] = item.is_enabled;
  j["source_type"] = item.source_type;
  j["is_editable"] = item.is_editable;
  return j;
}

}  // namespace velmora::maintenance
