#pragma once
// Running a helper program for its answer: started directly (never through a shell), its
// standard output captured, ended when it runs past its bound.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

inline constexpr std::size_t kSalidaMaxima = 64 * 1024;

// The program's standard output once it has exited (at most kSalidaMaxima bytes kept). Checked
// every 100 ms; still running after `limite`, it is killed and the answer is nothing, as it is
// when it cannot be started. `programa` must be a path: a bare name is never looked up.
std::optional<std::string> salida_de(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                                     std::chrono::milliseconds limite);

}  // namespace plataforma
