/*
 * Walks the rows and their parameters into nested JSON arrays; a command without arguments still
 * gets an empty args list, not a missing key.
 */
#include "core/commands.hpp"

namespace velmora::core {

Json command_table_json(const CommandRows& rows) {
  Json table = Json::array();
  for (const Command& row : rows) {
    Json args = Json::array();
    for (const Param& p : row.params) {
      args.push_back(Json{{"key", p.key}, {"type", arg_type_name(p.type)}, {"required", p.required}});
    }
    table.push_back(Json{{"name", row.name}, {"args", std::move(args)}});
  }
  return table;
}

}  // namespace velmora::core
