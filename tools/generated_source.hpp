#pragma once
// What the build's generators share: reading an input whole, and writing bytes as a C++ literal.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::tools {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Three-digit octal escapes never run into the next character, unlike \x escapes.
inline void write_literal(std::ostream& out, std::string_view bytes) {
  out << "\"";
  size_t column = 0;
  for (unsigned char c : bytes) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\%03o", c);
    out << escaped;
    if (++column == 40) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << "\"";
}

}  // namespace velmora::tools
