// The hardware report: processor, graphics adapters from lspci, memory, first battery, DMI.

#include <algorithm>
#include <cmath>

#include "platform/directory.hpp"
#include "health/reports.hpp"
#include "monitoring/procfs_cpu.hpp"
#include "monitoring/system_snapshot.hpp"
#include "platform/text.hpp"

namespace velmora::health {

namespace {

// Rejecting the empty string is what makes is_pci_slot refuse a slot with a missing field, such as
// ":02.0".
bool is_hex(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// "00:02.0" or, with a PCI domain in front, "0000:00:02.0".
bool is_pci_slot(std::string_view token) {
  // Fields are peeled off from the right, because the optional domain is on the left.
  // "0000:00:02.0" gives "0", then "02", and leaves "0000:00", which splits at its colon;
  // "00:02.0" leaves just "00".
  size_t dot = token.rfind('.');
  if (dot == std::string_view::npos || !is_hex(token.substr(dot + 1))) return false;
  std::string_view head = token.substr(0, dot);
  size_t colon = head.rfind(':');
  if (colon == std::string_view::npos || !is_hex(head.substr(colon + 1))) return false;
  std::string_view bus = head.substr(0, colon);
  size_t domain = bus.find(':');
  if (domain == std::string_view::npos) return is_hex(bus);
  return is_hex(bus.substr(0, domain)) && is_hex(bus.substr(domain + 1));
}

// Case-sensitive, and the first match wins, so the order decides for a name that mentions two
// vendors.
std::string_view gpu_vendor(std::string_view name) {
  if (name.find("NVIDIA") != std::string_view::npos) return "NVIDIA";
  if (name.find("Intel") != std::string_view::npos) return "Intel";
  if (name.find("AMD") != std::string_view::npos || name.find("Radeon") != std::string_view::npos)
    return "AMD";
  return "Unknown";
}

// Empty parts are kept ("a::b" gives three) and the result has at least one part. The parts are
// views into `s`, which must outlive them.
std::vector<std::string_view> split_colons(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  for (;;) {
    size_t c = s.find(':', pos);
    parts.push_back(s.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos));
    if (c == std::string_view::npos) break;
    pos = c + 1;
  }
  return parts;
}

std::string join_from(const std::vector<std::string_view>& parts, size_t first) {
  std::string out;
  for (size_t i = first; i < parts.size(); ++i) {
    if (i > first) out += ':';
    out += parts[i];
  }
  return out;
}

// Full capacity from the energy file, or from the charge file only when the first cannot be read.
std::optional<float> capacity(const std::string& dir, const char* energy, const char* charge) {
  auto text = monitoring::procfs::read_utf8_trimmed(dir + energy);
  if (!text) text = monitoring::procfs::read_utf8_trimmed(dir + charge);
  if (!text) return std::nullopt;
  // Energy text that is readable but not a number gives no value; the charge file is not tried
  // then.
  return monitoring::procfs::parse_f32(*text);
}

std::optional<uint32_t> parse_u32(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto v = monitoring::procfs::parse_u64(*text);
  // The range check must precede the cast, which would otherwise wrap 4294967296 to 0.
  if (!v || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

}  // namespace

std::vector<health::GpuHardwareInfo> parse_lspci(std::string_view output) {
  std::vector<health::GpuHardwareInfo> gpus;
  for (const auto& line : platform::text::split_lines(output)) {
    if (line.find("VGA compatible controller") == std::string::npos &&
        line.find("3D controller") == std::string::npos &&
        line.find("Display controller") == std::string::npos) {
      continue;
    }
    // slot, a space, class, ": ", description. The slot holds colons of its own (two with a PCI
    // domain), so it is set aside before the description is taken after the class.
    std::string_view rest = line;
    size_t space = rest.find(' ');
    // Counts the colon-separated parts in front of the description. "00:02.0 VGA compatible
    // controller: Intel UHD" loses its slot below, leaving only the class to skip. If no slot is
    // recognised, the line stays whole and two parts are skipped.
    size_t skip = 2;
    if (space != std::string_view::npos && is_pci_slot(rest.substr(0, space))) {
      rest = rest.substr(space + 1);
      skip = 1;
    }
    auto parts = split_colons(rest);
    // A line with nothing after the class has no description to show and is dropped.
    if (parts.size() < skip + 1) continue;
    // Joining puts back colons that belong to the description itself; trimming removes the space
    // after the class's colon.
    std::string name(monitoring::procfs::trim(join_from(parts, skip)));
    health::GpuHardwareInfo gpu;
    gpu.vendor = std::string(gpu_vendor(name));
    gpu.name = std::move(name);
    gpus.push_back(std::move(gpu));
  }
  return gpus;
}

std::optional<health::BatteryInfoData> scan_battery_info(const HealthSources& sources) {
  const std::string root = sources.system.path("sys/class/power_supply");
  std::optional<std::string> battery;
  {
    platform::Directory supplies(root);
    std::string_view name;
    unsigned char type;
    while (supplies.next(name, type)) {
      // The first match in directory order is taken, so with several batteries only one is
      // reported. Its name is copied because it is needed after the directory is closed.
      if (name.starts_with("BAT")) {
        battery = std::string(name);
        break;
      }
    }
  }
  if (!battery) return std::nullopt;
  const std::string dir = root + "/" + *battery + "/";

  health::BatteryInfoData b;
  // A charge level that is missing or unusable is reported as 100 rather than left out.
  auto percent = monitoring::procfs::read_utf8_trimmed(dir + "capacity");
  auto parsed = percent ? monitoring::procfs::parse_f32(*percent) : std::nullopt;
  // "nan" and "inf" parse, but are no charge level (and would reach the page as null).
  b.percentage = parsed && std::isfinite(*parsed) ? *parsed : 100.0f;
  b.state = monitoring::procfs::read_utf8_trimmed(dir + "status").value_or("Discharging");
  b.cycle_count = parse_u32(monitoring::procfs::read_utf8_trimmed(dir + "cycle_count"));
  auto full = capacity(dir, "energy_full", "charge_full");
  auto design = capacity(dir, "energy_full_design", "charge_full_design");
  // Full 45000000 against design 50000000 gives 90. The cap holds a battery that exceeds its
  // design at 100, and the test on design prevents a division by zero. If either figure is
  // missing, health stays unset.
  if (full && design && *design > 0.0f) b.health_percentage = std::fmin(*full / *design * 100.0f, 100.0f);
  return b;
}

health::HardwareInfoData get_hardware_details(const HealthSources& sources) {
  health::HardwareInfoData hw;

  // A snapshot of its own: the monitor's shared one is not touched.
  monitoring::procfs::CpuTable cpu(sources.system);
  const auto& cpus = cpu.cpus();
  // The list may be empty, and front() would then be undefined, so each field taken from it has
  // its own fallback.
  hw.cpu.model = cpus.empty() ? "Generic x86_64 Processor" : cpus.front().brand;
  hw.cpu.vendor = cpus.empty() ? "Unknown" : cpus.front().vendor;
  hw.cpu.max_frequency_mhz = cpus.empty() ? 0 : cpus.front().frequency_mhz;
  hw.cpu.logical_cores = cpus.size();
  // Relies on logical_cores being set just above: when the physical count is unknown, the two are
  // reported as equal.
  hw.cpu.physical_cores = cpu.physical_core_count().value_or(hw.cpu.logical_cores);
  hw.cpu.architecture = "x86_64";

  platform::spawn::CaptureOptions options;
  options.env.search_path = sources.search_path;
  // parse_lspci looks for English class names, so the program must not answer in the user's
  // language.
  options.env.overrides = {{"LC_ALL", "C"}};
  options.deadline = sources.program_deadline;
  options.capture_stderr = true;
  auto lspci = platform::spawn::run_capture({"lspci"}, options);
  // A failed run is not an error: the list stays empty and gets the generic entry below, as it
  // does when no line names a graphics adapter.
  if (lspci.succeeded()) hw.gpu = parse_lspci(platform::text::lossy_utf8(lspci.out));
  if (hw.gpu.empty())
    hw.gpu.push_back(health::GpuHardwareInfo{"Standard Integrated Graphics", "Integrated", {}});

  auto memory = monitoring::procfs::read_memory(sources.system);
  hw.ram.total_bytes = memory.total;
  hw.ram.total_readable = platform::text::format_bytes(memory.total);
  hw.ram.swap_total_bytes = memory.swap_total;
  hw.ram.swap_total_readable = platform::text::format_bytes(memory.swap_total);

  hw.battery = scan_battery_info(sources);
  // Model and BIOS version have no substitute text; a file that cannot be read leaves its field
  // unset.
  hw.system_model = monitoring::procfs::read_utf8_trimmed(sources.system.path("sys/class/dmi/id/product_name"));
  hw.bios_version = monitoring::procfs::read_utf8_trimmed(sources.system.path("sys/class/dmi/id/bios_version"));
  return hw;
}

}  // namespace velmora::health
