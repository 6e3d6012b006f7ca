#include "storage/records.hpp"

#include "platform/record_json.hpp"

namespace velmora::storage {

using namespace velmora::platform;

Json to_json(const DriveInfo& r) {
  Json j = Json::object();
  j["name"] = text_json(r.name);
  j["mount_point"] = text_json(r.mount_point);
  j["total_space"] = r.total_space;
  j["available_space"] = r.available_space;
  j["used_space"] = r.used_space;
  j["file_system"] = text_json(r.file_system);
  j["is_removable"] = r.is_removable;
  j["is_root"] = r.is_root;
  j["usage_percentage"] = float_json(r.usage_percentage);
  return j;
}

Json to_json(const CategorySize& r) {
  Json j = Json::object();
  j["name"] = text_json(r.name);
  j["bytes"] = r.bytes;
  j["formatted"] = text_json(r.formatted);
  j["file_count"] = r.file_count;
  j["percentage"] = float_json(r.percentage);
  j["color"] = text_json(r.color);
  return j;
}

Json to_json(const StorageOverview& r) {
  Json j = Json::object();
  j["total_space"] = r.total_space;
  j["used_space"] = r.used_space;
  j["free_space"] = r.free_space;
  j["usage_percentage"] = float_json(r.usage_percentage);
  j["root_drive"] = r.root_drive ? to_json(*r.root_drive) : Json(nullptr);
  j["drives"] = list_json(r.drives, [](const DriveInfo& d) { return to_json(d); });
  j["categories"] = list_json(r.categories, [](const CategorySize& c) { return to_json(c); });
  j["total_files_scanned"] = r.total_files_scanned;
  j["total_folders_scanned"] = r.total_folders_scanned;
  j["scan_time_ms"] = r.scan_time_ms;
  return j;
}

Json to_json(const ScanProgressEvent& r) {
  Json j = Json::object();
  j["current_path"] = text_json(r.current_path);
  j["files_scanned"] = r.files_scanned;
  j["folders_scanned"] = r.folders_scanned;
  j["bytes_scanned"] = r.bytes_scanned;
  j["progress_percent"] = float_json(r.progress_percent);
  j["phase"] = text_json(r.phase);
  j["is_complete"] = r.is_complete;
  return j;
}

Json to_json(const StorageScanResult& r) {
  Json j = Json::object();
  j["root_path"] = text_json(r.root_path);
  j["total_bytes"] = r.total_bytes;
  j["file_count"] = r.file_count;
  j["folder_count"] = r.folder_count;
  j["duration_ms"] = r.duration_ms;
  j["categories"] = list_json(r.categories, [](const CategorySize& c) { return to_json(c); });
  Json ext = Json::object();
  for (const auto& [key, bytes] : r.extension_stats) ext[text::lossy_utf8(key)] = bytes;
  j["extension_stats"] = std::move(ext);
  j["largest_files"] = list_json(r.largest_files, [](const storage::LargeFileItem& f) { return to_json(f); });
  j["largest_folders"] =
      list_json(r.largest_folders, [](const storage::LargeFolderItem& f) { return to_json(f); });
  return j;
}

}  // namespace velmora::storage
