#pragma once
// Running another benchmark tool beside ours and picking a figure out of what it prints.
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

namespace perf {

// The tool's standard output, or nothing when it did not run or failed.
inline std::optional<std::string> salida(const std::string& orden) {
    FILE* p = ::popen((orden + " 2>/dev/null").c_str(), "r");
    if (!p) return std::nullopt;
    std::string r;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) r.append(b, n);
    if (::pclose(p) != 0) return std::nullopt;
    return r;
}

// The first group of the pattern's first match, as a number.
inline std::optional<double> numero(const std::optional<std::string>& texto, const std::string& patron) {
    if (!texto) return std::nullopt;
    std::smatch m;
    if (!std::regex_search(*texto, m, std::regex(patron))) return std::nullopt;
    return std::stod(m[1].str());
}

}  // namespace perf
