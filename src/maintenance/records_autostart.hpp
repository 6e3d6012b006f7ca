#pragma once
// The record of one autostart entry.
#include <optional>
#include <string>

#include "platform/json.hpp"

namespace velmora::maintenance {

struct StartupItem {
  std::string id;  // the full path, same text as file_path
  std::string name;
  std::string exec;  // never empty
  std::optional<std::string> comment;
  std::string file_path;
  bool is_enabled = true;
  std::string source_type;  // "User Autostart" or "System Autostart"
  bool is_editable = false;
};

Json to_json(const StartupItem& item);

}  // namespace velmora::maintenance
