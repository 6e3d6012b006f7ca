#include "maintenance/records.hpp"
#include "platform/record_json.hpp"

#include "platform/text.hpp"

namespace velmora::maintenance {

using namespace velmora::platform;

Json to_json(const CleanupItem& item) {
  Json j = Json::object();
  j["id"] = text::lossy_utf8(item.id);
  j["name"] = text::lossy_utf8(item.name);
  j["path"] = text::lossy_utf8(item.path);
  j["size_bytes"] = item.size_bytes;
  j["size_readable"] = item.size_readable;
  j["category_id"] = item.category_id;
  j["safety_level"] = item.safety_level;
  j["description"] = item.description;
  j["is_selected"] = item.is_selected;
  j["file_count"] = item.file_count;
  j["last_modified"] = json_or_null(item.last_modified);
  return j;
}

Json to_json(const CleanupCategory& category) {
  Json j = Json::object();
  j["id"] = category.id;
  j["title"] = category.title;
  j["description"] = category.description;
  j["default_selected"] = category.default_selected;
  j["safety_level"] = category.safety_level;
  j["total_bytes"] = category.total_bytes;
  j["total_readable"] = category.total_readable;
  Json items = Json::array();
  for (const auto& item : category.items) items.push_back(to_json(item));
  j["items"] = std::move(items);
  return j;
}

Json to_json(const CleanupScanResult& result) {
  Json j = Json::object();
  j["total_reclaimable_bytes"] = result.total_reclaimable_bytes;
  j["total_reclaimable_readable"] = result.total_reclaimable_readable;
  j["safe_reclaimable_bytes"] = result.safe_reclaimable_bytes;
  j["safe_reclaimable_readable"] = result.safe_reclaimable_readable;
  Json categories = Json::array();
  for (const auto& category : result.categories) categories.push_back(to_json(category));
  j["categories"] = std::move(categories);
  return j;
}

Json to_json(const CleanupActionResult& result) {
  Json j = Json::object();
  j["success"] = result.success;
  j["freed_bytes"] = result.freed_bytes;
  j["freed_readable"] = result.freed_readable;
  j["items_removed_count"] = result.items_removed_count;
  Json errors = Json::array();
  for (const auto& message : result.errors) errors.push_back(text::lossy_utf8(message));
  j["errors"] = std::move(errors);
  return j;
}

Json to_json(const TrashItem& item) {
  Json j = Json::object();
  j["id"] = text::lossy_utf8(item.id);
  j["name"] = text::lossy_utf8(item.name);
  j["original_path"] = text::lossy_utf8(item.original_path);
  j["trash_path"] = text::lossy_utf8(item.trash_path);
  j["size_bytes"] = item.size_bytes;
  j["size_readable"] = item.size_readable;
  j["deletion_date"] =
      item.deletion_date ? Json(text::lossy_utf8(*item.deletion_date)) : Json(nullptr);
  j["is_dir"] = item.is_dir;
  return j;
}

Json to_json(const TrashOverview& overview) {
  Json j = Json::object();
  j["total_bytes"] = overview.total_bytes;
  j["total_readable"] = overview.total_readable;
  j["file_count"] = overview.file_count;
  Json items = Json::array();
  for (const auto& item : overview.items) items.push_back(to_json(item));
  j["items"] = std::move(items);
  return j;
}

}  // namespace velmora::maintenance
