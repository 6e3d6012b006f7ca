// The drive health report: smartctl's verdict and a hwmon temperature per mounted disk.
#include <sys/stat.h>

#include "platform/directory.hpp"
#include "health/reports.hpp"
#include "platform/text.hpp"

namespace velmora::health {

namespace {

constexpr const char* kUnavailable =
    "Health information unavailable. Your system does not expose enough low-level permission or SMART "
    "telemetry to safely determine drive health.";
constexpr const char* kPassed = "Drive reported healthy via SMART diagnostic";
constexpr const char* kWarning = "SMART self-test reported attention needed";
constexpr const char* kAllLoaded = "Storage health telemetry loaded successfully.";
constexpr const char* kNoneLoaded =
    "Health information unavailable. Root/raw block diagnostic access is required for full SMART telemetry.";

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

bool is_block_device(const std::string& device_name) {
  if (device_name.empty()) return false;
  struct stat st {};
  return stat(("/dev/" + device_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

SmartVerdict smart_verdict(const platform::spawn::CaptureResult& run) {
  const SmartVerdict unavailable{"Unavailable", false, kUnavailable};
  const SmartVerdict warning{"Warning", true, kWarning};
  if (run.outcome != platform::spawn::CaptureResult::Outcome::exited) return unavailable;
  // smartctl's status is a bit mask: bits 0-2 mean it could not read the drive's health, bits 3-7
  // that it did and found trouble (failing, attributes past their thresholds, logged errors).
  if (run.exit_status & 0x07) return unavailable;
  if (run.exit_status != 0) return warning;
  const std::string out = platform::text::lossy_utf8(run.out);
  if (contains(out, "FAILED")) return warning;
  if (contains(out, "PASSED") || contains(out, "OK")) return SmartVerdict{"Passed", true, kPassed};
  return warning;
}

std::optional<float> drive_temperature(const monitoring::procfs::SystemSource& system, const std::string& device_name) {
  if (device_name.empty()) return std::nullopt;
  // The NVMe driver names its sensor plainly "nvme": it can only stand for an NVMe drive.
  const bool nvme = device_name.starts_with("nvme");
  const std::string root = system.path("sys/class/hwmon");
  platform::Directory dir(root);
  if (!dir.is_open()) return std::nullopt;
  std::optional<float> found;
  std::string_view entry;
  unsigned char type;
  while (dir.next(entry, type)) {
    const std::string base = root + "/" + std::string(entry) + "/";
    auto name = monitoring::procfs::read_utf8_trimmed(base + "name");
    if (!name) continue;
    if (!((nvme && *name == "nvme") || contains(*name, device_name))) continue;
    auto input = monitoring::procfs::read_utf8_trimmed(base + "temp1_input");
    auto millis = input ? monitoring::procfs::parse_f32(*input) : std::nullopt;
    if (!millis) continue;
    found = *millis / 1000.0f;
    break;
  }
  return found;
}

health::StorageHealthData get_storage_health_data(const HealthSources& sources) {
  const std::vector<storage::mounts::Disk> disks = sources.list_disks ? sources.list_disks() : storage::mounts::list_disks();
  auto block_device = [&](const std::string& name) {
    return sources.is_block_device ? sources.is_block_device(name) : is_block_device(name);
  };

  platform::spawn::CaptureOptions options;
  options.env.search_path = sources.search_path;
  options.env.overrides = {{"LC_ALL", "C"}};
  options.deadline = sources.program_deadline;

  health::StorageHealthData data;
  for (const auto& disk : disks) {
    health::StorageHealthDevice d;
    d.device_name = platform::text::lossy_utf8(disk.name);
    if (d.device_name.starts_with("/dev/")) d.device_name.erase(0, 5);

    // Only a real block device is handed to smartctl: an overlay or a tmpfs name would make it
    // open whatever /dev/<name> happens to be.
    SmartVerdict verdict{"Unavailable", false, kUnavailable};
    if (block_device(d.device_name)) {
      verdict = smart_verdict(platform::spawn::run_capture({"smartctl", "-H", "/dev/" + d.device_name}, options));
    }
    d.smart_status = verdict.smart_status;
    d.is_available = verdict.is_available;
    d.message = verdict.message;

    d.temperature_celsius = drive_temperature(sources.system, d.device_name);
    d.model = platform::text::lossy_utf8(disk.file_system);
    d.size_readable = platform::text::format_bytes(disk.total);
    data.is_overall_available = data.is_overall_available || d.is_available;
    data.devices.push_back(std::move(d));
  }
  data.global_message = data.is_overall_available ? kAllLoaded : kNoneLoaded;
  return data;
}

}  // namespace velmora::health
