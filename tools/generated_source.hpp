#pragma once
// What the build's generators share: reading an input whole, writing an output whole, and bytes as a
// C++ literal.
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

// `write` fills a file beside `output`, which then takes its place: an interrupted build never
// leaves a half-written source that looks up to date.
template <class Write>
void write_whole(const std::filesystem::path& output, Write write) {
  const std::filesystem::path temp = output.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temp.string());
    write(out);
    if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, output);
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
