/*
 * Turns the file and folder records into JSON objects, one overload per record type. Values are
 * copied as they stand: nothing is computed, sorted or checked here. Text goes through text_json,
 * optional numbers through json_or_null, and vectors through list_json, which is given a lambda
 * that calls the overload of the element type. The objects are ordered, so keys come out in the
 * order in which they are assigned.
 */
#include "storage/records_files.hpp"

#include "platform/record_json.hpp"

namespace velmora::storage {

using namespace velmora::platform;

Json to_json(const FileItem& r) {
  Json j = Json::object();
  j["path"] = text_json(r.path);
  j["name"] = text_json(r.name);
  j["size"] = r.size;
  j["is_dir"] = r.is_dir;
  // An unknown time stays distinct from 0, which would mean the epoch itself.
  j["modified"] = json_or_null(r.modified);
  j["extension"] = text_json(r.extension);
  j["category"] = text_json(r.category);
  j["mime_type"] = text_json(r.mime_type);
  return j;
}

Json to_json(const DirectoryListing& r) {
  Json j = Json::object();
  j["current_path"] = text_json(r.current_path);
  j["parent_path"] = text_json(r.parent_path);
  j["total_size"] = r.total_size;
  // The lambda is needed because to_json is overloaded and its bare name could not be passed as an
  // argument.
  j["items"] = list_json(r.items, [](const FileItem& i) { return to_json(i); });
  return j;
}

Json to_json(const LargeFileItem& r) {
  Json j = Json::object();
  j["path"] = text_json(r.path);
  j["name"] = text_json(r.name);
  j["size"] = r.size;
  j["modified"] = json_or_null(r.modified);
  j["category"] = text_json(r.category);
  j["readable_size"] = text_json(r.readable_size);
  return j;
}

Json to_json(const LargeFolderItem& r) {
  Json j = Json::object();
  j["path"] = text_json(r.path);
  j["name"] = text_json(r.name);
  j["size"] = r.size;
  j["file_count"] = r.file_count;
  j["folder_count"] = r.folder_count;
  j["readable_size"] = text_json(r.readable_size);
  return j;
}

Json to_json(const TreemapNode& r) {
  Json j = Json::object();
  j["name"] = text_json(r.name);
  j["path"] = text_json(r.path);
  j["value"] = r.value;
  j["is_dir"] = r.is_dir;
  j["category"] = text_json(r.category);
  j["file_count"] = r.file_count;
  // Recurses once per tree level, so call depth equals the depth of the tree; a leaf has no
  // children, which ends the recursion.
  j["children"] = list_json(r.children, [](const TreemapNode& c) { return to_json(c); });
  return j;
}

Json to_json(const DuplicateFile& r) {
  Json j = Json::object();
  j["path"] = text_json(r.path);
  j["name"] = text_json(r.name);
  j["size"] = r.size;
  j["modified"] = json_or_null(r.modified);
  j["hash"] = text_json(r.hash);
  j["is_original"] = r.is_original;
  j["selected"] = r.selected;
  return j;
}

Json to_json(const DuplicateGroup& r) {
  Json j = Json::object();
  j["hash"] = text_json(r.hash);
  j["size"] = r.size;
  j["reclaimable_size"] = r.reclaimable_size;
  j["files"] = list_json(r.files, [](const DuplicateFile& f) { return to_json(f); });
  return j;
}

}  // namespace velmora::storage
