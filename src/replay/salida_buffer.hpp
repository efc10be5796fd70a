#pragma once
// A clip file written front to back through an 8 KiB buffer, with the few seeks back the
// writers need to patch sizes and durations. Dropped unfinished, it flushes and closes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <vector>

#include "nucleo/resultado.hpp"

namespace replay {

class SalidaBuffer {
public:
    static nucleo::Resultado<SalidaBuffer> crear(const std::filesystem::path& ruta);
    SalidaBuffer(SalidaBuffer&& o) noexcept : f_(std::exchange(o.f_, nullptr)), buf_(std::move(o.buf_)) {}
    SalidaBuffer& operator=(SalidaBuffer&& o) noexcept;
    SalidaBuffer(const SalidaBuffer&) = delete;
    SalidaBuffer& operator=(const SalidaBuffer&) = delete;
    ~SalidaBuffer();

    [[nodiscard]] nucleo::Resultado<void> escribir(std::span<const std::uint8_t> b);
    [[nodiscard]] nucleo::Resultado<void> vaciar();
    // Flushes first.
    nucleo::Resultado<std::uint64_t> posicion();
    [[nodiscard]] nucleo::Resultado<void> escribir_en(std::uint64_t donde, std::span<const std::uint8_t> b);
    [[nodiscard]] nucleo::Resultado<void> cerrar();

private:
    explicit SalidaBuffer(std::FILE* f);
    std::FILE* f_ = nullptr;
    std::vector<char> buf_;
};

// The error of the last failed file call, as one line.
nucleo::Fallo fallo_es(const char* que);

}  // namespace replay
