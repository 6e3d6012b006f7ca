/*
 * Defines the JSON conversion of the storage records, one macro line per type; ScanOptions has no
 * line because it is never serialized. Each line names a type and then its fields, and supplies
 * the to_json(Json&, const T&) overload that records.hpp declares. Records nested in others, such
 * as FileItem inside DirectoryListing, have their own line.
 */
#include "storage/records.hpp"

namespace velmora::storage {

// The field lists repeat the struct members by hand, so a field added or renamed in the header
// must be changed here too.
VELMORA_RECORD_JSON(FileItem, path, name, size, is_dir, modified, extension, category, mime_type)
VELMORA_RECORD_JSON(DirectoryListing, current_path, parent_path, total_size, items)
VELMORA_RECORD_JSON(LargeFileItem, path, name, size, modified, category, readable_size)
VELMORA_RECORD_JSON(LargeFolderItem, path, name, size, file_count, folder_count, readable_size)
VELMORA_RECORD_JSON(TreemapNode, name, path, value, is_dir, category, file_count, children)
VELMORA_RECORD_JSON(DuplicateFile, path, name, size, modified, hash, is_original, selected)
VELMORA_RECORD_JSON(DuplicateGroup, hash, size, reclaimable_size, files)
VELMORA_RECORD_JSON(DriveInfo, name, mount_point, total_space, available_space, used_space, file_system,
                    is_removable, is_root, usage_percentage)
VELMORA_RECORD_JSON(CategorySize, name, bytes, formatted, file_count, percentage, color)
VELMORA_RECORD_JSON(StorageOverview, total_space, used_space, free_space, usage_percentage, root_drive,
                    drives, categories, total_files_scanned, total_folders_scanned, scan_time_ms)
VELMORA_RECORD_JSON(ScanProgressEvent, current_path, files_scanned, folders_scanned, bytes_scanned,
                    progress_percent, phase, is_complete)
VELMORA_RECORD_JSON(StorageScanResult, root_path, total_bytes, file_count, folder_count, duration_ms,
                    categories, extension_stats, largest_files, largest_folders)

}  // namespace velmora::storage
