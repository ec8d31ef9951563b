// What the fuzz targets share: a scratch directory of their own (the
// readers under test read files by name), a file written there from the
// input, and a check that stops the run when a property does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace vek::fuzz {

// A directory made once per run inside $TMPDIR (scripts/fuzz gives each run
// one of its own and removes it afterwards).
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/vekfuzz.XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) abort();
    return std::string(made) + "/";
  }();
  return dir;
}

inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  std::string path = ScratchDir() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A property of the code under test that must hold for every input.
inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    abort();
  }
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vek::fuzz
