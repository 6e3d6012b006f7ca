/*
 * Turns installed applications and leftover groups into JSON objects for output, field by field.
 * Free text passes through utf8() first, while numbers, flags and fixed labels are stored as they
 * are. A leftover group converts its items through the item overload, so both levels follow the
 * same rules.
 */
#include "maintenance/records_applications.hpp"
#include "platform/record_json.hpp"

#include "platform/text.hpp"

namespace velmora::maintenance {

using namespace velmora::platform;
namespace {

// Texts of these records come from files and program output; JSON only carries valid UTF-8.
std::string utf8(const std::string& s) { return text::lossy_utf8(s); }

// An absent text becomes null, so its key stays in the object: an application without a version
// gives "version": null, while an empty version gives "".
Json optional_text(const std::optional<std::string>& s) {
  return s ? Json(utf8(*s)) : Json(nullptr);
}

}  // namespace

Json to_json(const InstalledApp& app) {
  // Starts as an array so that an application without categories still gives an empty list.
  Json categories = Json::array();
  for (const auto& c : app.categories) categories.push_back(utf8(c));
  Json j = Json::object();
  j["id"] = utf8(app.id);
  j["name"] = utf8(app.name);
  j["generic_name"] = optional_text(app.generic_name);
  j["comment"] = optional_text(app.comment);
  j["version"] = optional_text(app.version);
  // One of a few fixed labels rather than text read from a file, so it skips utf8().
  j["package_type"] = app.package_type;
  j["exec"] = optional_text(app.exec);
  j["icon_name_or_path"] = optional_text(app.icon_name_or_path);
  j["desktop_file_path"] = optional_text(app.desktop_file_path);
  j["install_location"] = optional_text(app.install_location);
  j["estimated_size_bytes"] = json_or_null(app.estimated_size_bytes);
  j["estimated_size_readable"] = optional_text(app.estimated_size_readable);
  j["categories"] = std::move(categories);
  j["is_removable"] = app.is_removable;
  j["last_modified"] = json_or_null(app.last_modified);
  return j;
}

Json to_json(const AppLeftoverItem& item) {
  Json j = Json::object();
  j["path"] = utf8(item.path);
  j["category"] = item.category;
  j["size_bytes"] = item.size_bytes;
  j["size_readable"] = item.size_readable;
  j["file_count"] = item.file_count;
  j["is_selected"] = item.is_selected;
  return j;
}

Json to_json(const AppLeftoverCandidate& candidate) {
  Json items = Json::array();
  // Items keep the order they have in the group.
  for (const auto& item : candidate.items) items.push_back(to_json(item));
  Json j = Json::object();
  j["app_name"] = utf8(candidate.app_name);
  j["app_id"] = utf8(candidate.app_id);
  j["is_app_installed"] = candidate.is_app_installed;
  j["total_size_bytes"] = candidate.total_size_bytes;
  j["total_size_readable"] = candidate.total_size_readable;
  j["items"] = std::move(items);
  return j;
}

}  // namespace velmora::maintenance
