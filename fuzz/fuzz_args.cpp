// Argument decoding: any bytes as the arguments of any command, every supported type asked of
// a few keys. Decoding never throws; a failure is the framework's text for that key and command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_registry.hpp"
#include "core/args.hpp"
#include "fuzz_support.hpp"

using namespace velmora;

namespace {

template <class T>
void decode(const Args& args, std::string_view key) {
  auto v = args.optional<T>(key);
  if (!v) {
    const std::string prefix = "invalid args `" + std::string(key) + "` for command `" + args.command() + "`: ";
    VELMORA_FUZZ_CHECK(v.error().rfind(prefix, 0) == 0);
    VELMORA_FUZZ_CHECK(v.error().size() > prefix.size());
  }
  auto r = args.required<T>(key);
  if (r) VELMORA_FUZZ_CHECK(v && v.value().has_value());
  else if (v && !v.value()) VELMORA_FUZZ_CHECK(r.error().find("missing required key") != std::string::npos);
}

void decode_all(const Args& args, std::string_view key) {
  decode<std::string>(args, key);
  decode<bool>(args, key);
  decode<uint32_t>(args, key);
  decode<uint64_t>(args, key);
  decode<int64_t>(args, key);
  decode<double>(args, key);
  decode<std::vector<std::string>>(args, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const CommandRows table = app::all_commands(app::SharedStates{});
  const Command& command = table[data[0] % table.size()];
  const std::string& name = command.name;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  Args args(name, raw);
  // The command's declared arguments, as the dispatcher checks them before the body runs.
  Status checked = Args::declared(name, Json::parse(raw.begin(), raw.end(), nullptr, false), command.params).check();
  if (!checked) VELMORA_FUZZ_CHECK(checked.error().rfind("invalid args `", 0) == 0);
  for (std::string_view key : {"path", "pid", "force", "limit", "targetPath", "excludedPaths", "maxDepth", ""}) {
    decode_all(args, key);
  }
  // A key named by the input itself (up to the first NUL of the text).
  auto [key, rest] = fuzz::split_at(raw, '\0');
  if (!key.empty()) decode_all(args, key);

  // The error texts quote what arrived; they must reach the page as valid JSON text.
  auto text_arg = args.optional<std::string>("path");
  if (!text_arg) fuzz::check_serializes(Json(text_arg.error()));
  return 0;
}
