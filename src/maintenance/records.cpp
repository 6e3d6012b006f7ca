/*
 * Gives the maintenance records their JSON form, one macro line per struct, behind the to_json
 * overloads declared in records.hpp. Records that hold others, such as a scan result with its
 * categories and their items, depend on the inner record's overload for each element.
 */
#include "maintenance/records.hpp"

namespace velmora::maintenance {

// Each list names every field of its struct, in the order the struct declares them. A field added
// to a struct in the header has to be added to its list too, since the macro works only from the
// names given here.
VELMORA_RECORD_JSON(CleanupItem, id, name, path, size_bytes, size_readable, category_id, safety_level,
                    description, is_selected, file_count, last_modified)
VELMORA_RECORD_JSON(CleanupCategory, id, title, description, default_selected, safety_level, total_bytes,
                    total_readable, items)
VELMORA_RECORD_JSON(CleanupScanResult, total_reclaimable_bytes, total_reclaimable_readable,
                    safe_reclaimable_bytes, safe_reclaimable_readable, categories)
VELMORA_RECORD_JSON(CleanupActionResult, success, freed_bytes, freed_readable, items_removed_count, errors)
VELMORA_RECORD_JSON(TrashItem, id, name, original_path, trash_path, size_bytes, size_readable, deletion_date,
                    is_dir)
VELMORA_RECORD_JSON(TrashOverview, total_bytes, total_readable, file_count, items)
VELMORA_RECORD_JSON(InstalledApp, id, name, generic_name, comment, version, package_type, exec,
                    icon_name_or_path, desktop_file_path, install_location, estimated_size_bytes,
                    estimated_size_readable, categories, is_removable, last_modified)
VELMORA_RECORD_JSON(AppLeftoverItem, path, category, size_bytes, size_readable, file_count, is_selected)
VELMORA_RECORD_JSON(AppLeftoverCandidate, app_name, app_id, is_app_installed, total_size_bytes,
                    total_size_readable, items)
VELMORA_RECORD_JSON(StartupItem, id, name, exec, comment, file_path, is_enabled, source_type, is_editable)

}  // namespace velmora::maintenance
