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
    SalidaBuffer(SalidaBuffer&& o) noexcept
        : f_(std::exchange(o.f_, nullptr)), buf_(std::move(o.buf_)), firme_(o.firme_), sin_sitio_(o.sin_sitio_) {}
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
    // Flushes and marks the end of a whole piece (a header, a batch of fragments): what a reader
    // can play if a later write fails.
    [[nodiscard]] nucleo::Resultado<void> confirmar();
    // Drops what was written after the last `confirmar`, so the file ends on a whole piece.
    [[nodiscard]] nucleo::Resultado<void> volver_a_lo_firme();
    // A write failed because the disk is full (or the user's quota is used up).
    bool sin_sitio() const { return sin_sitio_; }

private:
    explicit SalidaBuffer(std::FILE* f);
    std::FILE* f_ = nullptr;
    std::vector<char> buf_;
    std::uint64_t firme_ = 0;
    bool sin_sitio_ = false;
    nucleo::Fallo fallo(const char* que);
};

// The error of the last failed file call, as one line; a full disk is named in the user's words.
nucleo::Fallo fallo_es(const char* que);

}  // namespace replay
