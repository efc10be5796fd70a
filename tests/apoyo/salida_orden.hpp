#pragma once
// What a shell command line writes on its standard output (the tests' readbacks: pactl, xdotool).
#include <cstdio>
#include <string>

namespace apoyo {

inline std::string salida_de_orden(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}

}  // namespace apoyo
