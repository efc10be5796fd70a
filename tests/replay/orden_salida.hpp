#pragma once
// What a shell command prints on its standard output (ffmpeg, ffprobe in the clip tests).
#include <cstdio>
#include <string>

namespace prueba_replay {

inline std::string salida_de(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0) r.append(b, n);
    ::pclose(p);
    return r;
}

}  // namespace prueba_replay
