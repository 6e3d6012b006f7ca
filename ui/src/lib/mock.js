// Sample answers for a plain browser (development and the page tests without
// a host). Seven commands answer a sample record; every other one, whatever
// its real result, answers an empty list.

const KiB = 1024;
const MiB = KiB * 1024;
const GiB = MiB * 1024;
const TiB = GiB * 1024;

const CATEGORY_ROWS = [
  ['Applications', 182, 4200, '#77216f'],
  ['Documents', 245, 14200, '#3584e4'],
  ['Downloads', 73, 512, '#e95420'],
  ['Media', 390, 890, '#26a269'],
  ['System', 91, 120000, '#5e5c64'],
  ['Other', 219, 45000, '#888888'],
];
const CATEGORY_TOTAL = CATEGORY_ROWS.reduce((sum, [, gib]) => sum + gib, 0);

function storageOverview() {
  const total = 2 * TiB;
  const used = Math.round(1.2 * TiB);
  const free = total - used;
  return {
    total_space: total,
    used_space: used,
    free_space: free,
    usage_percentage: 60.0,
    root_drive: {
      name: 'nvme0n1p2',
      mount_point: '/',
      total_space: total,
      available_space: free,
      used_space: used,
      file_system: 'ext4',
      is_removable: false,
      is_root: true,
      usage_percentage: 60.0,
    },
    drives: [],
    categories: CATEGORY_ROWS.map(([name, gib, files, color]) => ({
      name,
      bytes: gib * GiB,
      formatted: `${gib} GB`,
      file_count: files,
      percentage: Math.round((gib / CATEGORY_TOTAL) * 1000) / 10,
      color,
    })),
    total_files_scanned: 184502,
    total_folders_scanned: 24190,
    scan_time_ms: 1240,
  };
}

const CPU_BRAND = 'Intel(R) Core(TM) Ultra 7 155H';

function cpuUsage() {
  return {
    overall_usage: 24.5,
    core_count: 8,
    physical_core_count: 8,
    cores: Array.from({ length: 8 }, (_, i) => ({
      core_index: i,
      usage: 10 + Math.random() * 30,
      frequency_mhz: 3400,
    })),
    brand: CPU_BRAND,
    frequency_mhz: 3400,
    load_average: [1.25, 1.4, 1.15],
  };
}

function memoryUsage() {
  const total = 24 * GiB;
  const swapTotal = 8 * GiB;
  return {
    total_bytes: total,
    used_bytes: Math.round(11.4 * GiB),
    free_bytes: Math.round(3.9 * GiB),
    available_bytes: Math.round(8.7 * GiB),
    cached_bytes: Math.round(3.2 * GiB),
    swap_total_bytes: swapTotal,
    swap_used_bytes: Math.round(0.4 * GiB),
    swap_free_bytes: Math.round(7.6 * GiB),
    usage_percentage: 47.5,
    swap_percentage: 5.0,
  };
}

function networkStats() {
  const rx = Math.round(4.2 * MiB);
  const tx = Math.round(0.8 * MiB);
  return {
    total_rx_bytes: 42 * GiB,
    total_tx_bytes: 12 * GiB,
    current_rx_speed_bps: rx,
    current_tx_speed_bps: tx,
    rx_speed_readable: '4.2 MB/s',
    tx_speed_readable: '800 KB/s',
    interfaces: [
      {
        name: 'wlan0',
        rx_bytes: 42 * GiB,
        tx_bytes: 12 * GiB,
        rx_speed_bps: rx,
        tx_speed_bps: tx,
        rx_speed_readable: '4.2 MB/s',
        tx_speed_readable: '800 KB/s',
        is_up: true,
        ip_address: null,
      },
    ],
  };
}

function systemInfo() {
  return {
    os_name: 'Ubuntu',
    os_version: '24.04 LTS (Noble Numbat)',
    kernel_version: '6.8.0-generic',
    desktop_environment: 'GNOME 46 (Wayland)',
    architecture: 'x86_64',
    hostname: 'velmora-workstation',
    uptime_secs: 392400,
    uptime_readable: '4d 13h 0m',
    session_type: 'Wayland',
    default_shell: '/bin/bash',
    platform: 'Linux',
  };
}

function hardwareInfo() {
  return {
    cpu: {
      model: CPU_BRAND,
      vendor: 'GenuineIntel',
      logical_cores: 16,
      physical_cores: 8,
      max_frequency_mhz: 4700,
      architecture: 'x86_64',
      cache_l3_bytes: null,
    },
    gpu: [
      { name: 'NVIDIA Corporation AD107M [GeForce RTX 4060 Max-Q / Mobile]', vendor: 'NVIDIA', driver_version: null },
      { name: 'Intel Corporation Meteor Lake-P [Intel Arc Graphics]', vendor: 'Intel', driver_version: null },
    ],
    ram: {
      total_bytes: 24 * GiB,
      total_readable: '24 GB',
      swap_total_bytes: 8 * GiB,
      swap_total_readable: '8 GB',
    },
    battery: {
      is_present: true,
      state: 'Charging',
      percentage: 84.0,
      temperature_celsius: null,
      health_percentage: 96.0,
      cycle_count: 142,
      time_to_empty_mins: null,
      time_to_full_mins: null,
    },
    system_model: 'Velmora Book Pro 14',
    bios_version: '1.12.0',
  };
}

function storageHealth() {
  return {
    devices: [
      {
        device_name: 'nvme0n1',
        model: 'ext4',
        size_readable: '1.0 TB',
        temperature_celsius: 38.0,
        smart_status: 'Passed',
        power_on_hours: 4280,
        reallocated_sectors: 0,
        wear_level_percentage: 98.0,
        is_available: true,
        message: 'SMART health status: Normal (0 errors detected)',
      },
    ],
    is_overall_available: true,
    global_message: 'Drive telemetry available',
  };
}

const SAMPLES = {
  get_storage_overview: storageOverview,
  get_cpu_usage: cpuUsage,
  get_memory_usage: memoryUsage,
  get_network_stats: networkStats,
  get_system_info: systemInfo,
  get_hardware_info: hardwareInfo,
  get_storage_health: storageHealth,
};

export const MOCKED_COMMANDS = Object.keys(SAMPLES);

export function mockInvoke(name, args = {}) {
  console.log('[mock] answered by the built-in samples:', name, args);
  const sample = Object.prototype.hasOwnProperty.call(SAMPLES, name) ? SAMPLES[name]() : [];
  return Promise.resolve(sample);
}
