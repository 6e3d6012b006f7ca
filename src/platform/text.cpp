/*
 * Checks and repairs UTF-8, splits lines, lower-cases names and words byte counts. valid_sequence
 * and invalid_run carry the UTF-8 part: the first measures a good sequence, the second says how
 * far to skip over a bad one. lossy_utf8 alternates between them, and to_lower runs its input
 * through lossy_utf8 before any case mapping. The functions share no state, so they can be called
 * in any order.
 */
#include "platform/text.hpp"

#include <unicode/casemap.h>
#include <unicode/stringoptions.h>
#include <unicode/utypes.h>

#include <charconv>

namespace velmora::platform::text {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid
// (overlongs, surrogates and values above U+10FFFF count as invalid).
size_t valid_sequence(std::string_view s, size_t i) {
  // Where char is signed, bytes from 0x80 up would be negative and fail the range checks below,
  // hence the cast.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = s.size();
  if (c >= 0xC2 && c <= 0xDF) {
    return (i + 1 < n && (b(i + 1) & 0xC0) == 0x80) ? 2 : 0;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (i + 2 >= n) return 0;
    unsigned char c1 = b(i + 1);
    // The second byte's range narrows after some lead bytes. E0 80 80 would be a long spelling of
    // U+0000, and ED A0 80 would be the surrogate U+D800, so both give 0.
    if (c == 0xE0 && (c1 < 0xA0 || c1 > 0xBF)) return 0;
    if (c == 0xED && (c1 < 0x80 || c1 > 0x9F)) return 0;
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (i + 3 >= n) return 0;
    unsigned char c1 = b(i + 1);
    if (c == 0xF0 && (c1 < 0x90 || c1 > 0xBF)) return 0;
    if (c == 0xF4 && (c1 < 0x80 || c1 > 0x8F)) return 0;
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
    return 4;
  }
  return 0;
}

// How many bytes of an invalid sequence form one "maximal subpart" (one U+FFFD each).
size_t invalid_run(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  size_t k = 1;
  for (; k <= need && i + k < s.size(); ++k) {
    unsigned char ck = b(i + k);
    if (k == 1 ? (ck < lo || ck > hi) : (ck & 0xC0) != 0x80) break;
  }
  return k;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = valid_sequence(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    size_t len = valid_sequence(s, i);
    if (len) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      i += invalid_run(s, i);
    }
  }
  return out;
}

std::vector<std::string> split_lines(std::string_view content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t nl = content.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(content.substr(start));
      break;
    }
    size_t end = nl;
    // The test against `start` keeps an empty line from looking at the byte before it. "a\r\n\nb"
    // gives "a", "" and "b"; a CR elsewhere, or at the end of a last line without LF, stays in the
    // text.
    if (end > start && content[end - 1] == '\r') --end;
    lines.emplace_back(content.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

std::string to_lower(std::string_view input) {
  std::string valid = lossy_utf8(input);
  // Pure ASCII text is lowered in place, without calling ICU.
  bool ascii = true;
  for (unsigned char c : valid) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    for (auto& c : valid) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return valid;
  }
  // Root locale: full mappings, no language-specific tailoring.
  std::string out(valid.size() * 3 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = icu::CaseMap::utf8ToLower("", 0, valid.data(),
                                        static_cast<int32_t>(valid.size()), out.data(),
                                        static_cast<int32_t>(out.size()), nullptr, status);
  // On overflow ICU returns the full length needed, so a second call with exactly that size fits.
  // The status must be cleared first, since ICU functions return at once when handed a failure.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = icu::CaseMap::utf8ToLower("", 0, valid.data(), static_cast<int32_t>(valid.size()), out.data(),
                                  static_cast<int32_t>(out.size()), nullptr, status);
  }
  // If the mapping fails, the repaired text comes back with its case unchanged.
  if (U_FAILURE(status)) return valid;
  out.resize(static_cast<size_t>(n));
  return out;
}

bool contains_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

namespace {

// Fixed-point text of `value` with `decimals` digits; to_chars rounds the exact binary value
// (ties to even) and never looks at the locale, which GTK sets.
std::string fixed(double value, int decimals, std::string_view unit) {
  // The longest number format_bytes can ask for, "16777216.00", takes 11 of the 64 bytes. to_chars
  // writes no terminating zero, so res.ptr marks the end.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, res.ptr);
  out.push_back(' ');
  out.append(unit);
  return out;
}

}  // namespace

// The unit is chosen from the exact integer, before rounding: 1048575 is below MB, so it is
// divided by 1024 and rounds to "1024.0 KB". 1536 gives "1.5 KB". TB is the last step, so larger
// counts just get more digits.
std::string format_bytes(uint64_t bytes) {
  constexpr uint64_t KB = 1ull << 10, MB = 1ull << 20, GB = 1ull << 30, TB = 1ull << 40;
  const double v = static_cast<double>(bytes);
  if (bytes >= TB) return fixed(v / static_cast<double>(TB), 2, "TB");
  if (bytes >= GB) return fixed(v / static_cast<double>(GB), 2, "GB");
  if (bytes >= MB) return fixed(v / static_cast<double>(MB), 1, "MB");
  if (bytes >= KB) return fixed(v / static_cast<double>(KB), 1, "KB");
  return std::to_string(bytes) + " B";
}

}  // namespace velmora::platform::text
