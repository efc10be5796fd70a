#pragma once
// What a shell command prints on its standard output (ffmpeg, ffprobe in the clip tests).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace prueba_replay {

// With `rc`, the command's exit status too (-1 when it did not exit).
inline std::string salida_de(const std::string& orden, int* rc = nullptr) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0) r.append(b, n);
    const int e = ::pclose(p);
    if (rc) *rc = WIFEXITED(e) ? WEXITSTATUS(e) : -1;
    return r;
}

}  // namespace prueba_replay
