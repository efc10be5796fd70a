#pragma once
// Frame-rate capture on this host: the capture program's file name and where a per-user Vulkan
// layer is announced to every Vulkan program the user starts.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace plataforma {

// The file name of the capture program in the data folder's "herramientas".
std::string nombre_herramienta_fotogramas();

// The user's implicit-layer folder of the Vulkan loader; nothing when the home folder is unknown.
std::optional<std::filesystem::path> carpeta_capas_vulkan();

}  // namespace plataforma

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

namespace plataforma {

// One present as the preload library and the Vulkan layer send it: "VKF1", the process id and
// CLOCK_MONOTONIC in nanoseconds, both in host order (sender and reader share the machine).
inline constexpr std::size_t kLargoDatagramaFotograma = 16;

struct Presente {
    std::uint32_t pid = 0;
    std::uint64_t ns = 0;
    bool operator==(const Presente&) const = default;
};

// Nothing for anything that is not exactly one well-formed datagram.
std::optional<Presente> leer_datagrama_fotograma(std::span<const std::uint8_t> datos);
std::array<std::uint8_t, kLargoDatagramaFotograma> escribir_datagrama_fotograma(Presente p);

// The capture socket: in the user's private runtime folder only, so no other user can reach it;
// nothing when that folder is unset, not absolute, or not private (0700, ours).
std::optional<std::filesystem::path> socket_fotogramas();
// The same for a given runtime folder (the value of XDG_RUNTIME_DIR).
std::optional<std::filesystem::path> socket_fotogramas_en(const std::optional<std::string>& carpeta);
// `carpeta` when it is an absolute folder of this user's with mode 0700: where a socket no other
// user can reach or stand in for may live.
std::optional<std::filesystem::path> carpeta_privada(const std::optional<std::string>& carpeta);

// Turns each process's presents into the interval since its previous one, in milliseconds.
class Intervalos {
public:
    // Nothing for a process's first present, and for one not later than the one before (a
    // reused process id starts over).
    std::optional<double> presente(Presente p);
    void olvidar(std::uint32_t pid) { ultimo_.erase(pid); }

private:
    std::map<std::uint32_t, std::uint64_t> ultimo_;
};

// The header and one row of the capture program's CSV.
inline constexpr std::string_view kCabeceraFotogramas = "Application,ProcessID,MsBetweenPresents,FrameType";
std::string fila_fotogramas(std::string_view aplicacion, std::uint32_t pid, double ms);

}  // namespace plataforma
