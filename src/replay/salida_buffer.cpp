/*
 * Writes a file through a C stream and turns failed calls into messages for the user. `escribir`
 * adds bytes at the current position, and `escribir_en` patches earlier ones and then returns to
 * the end. `confirmar` records how far the file is whole, and `volver_a_lo_firme` cuts it back to
 * that point. Errors taken from `errno` are worded by `fallo_es`, so it has to run right after the
 * call that failed.
 */
#include "replay/salida_buffer.hpp"

#include <stdio_ext.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "plataforma/archivos.hpp"

namespace replay {

nucleo::Fallo fallo_es(const char* que) {
    if (errno == ENOSPC || errno == EDQUOT) return nucleo::fallo(idioma::traducir("El disco está lleno"));
    return nucleo::fallo(idioma::traducir("Error al escribir el archivo: {error}",
                                          {{"error", fmt::format("{} ({})", std::strerror(errno), que)}}));
}

// The stream uses this memory until it is closed, so `buf_` must outlive `f_`. A move keeps that
// true, since a moved vector hands over the same heap block.
SalidaBuffer::SalidaBuffer(std::FILE* f) : f_(f), buf_(8192) { std::setvbuf(f_, buf_.data(), _IOFBF, buf_.size()); }

nucleo::Resultado<SalidaBuffer> SalidaBuffer::crear(const std::filesystem::path& ruta) {
    std::FILE* f = std::fopen(ruta.c_str(), "wbe");
    if (!f) return fallo_es("fopen");
    return SalidaBuffer(f);
}

SalidaBuffer& SalidaBuffer::operator=(SalidaBuffer&& o) noexcept {
    if (this != &o) {
        // Closing flushes through the old `buf_`, so it comes before that buffer is replaced.
        if (f_) std::fclose(f_);
        f_ = std::exchange(o.f_, nullptr);
        buf_ = std::move(o.buf_);
        firme_ = o.firme_;
        sin_sitio_ = o.sin_sitio_;
    }
    return *this;
}

SalidaBuffer::~SalidaBuffer() {
    if (f_) std::fclose(f_);
}

nucleo::Resultado<void> SalidaBuffer::escribir(std::span<const std::uint8_t> b) {
    if (!f_) return nucleo::fallo(idioma::traducir("Error al escribir el archivo: {error}", {{"error", idioma::traducir("el archivo ya está cerrado")}}));
    if (!b.empty() && std::fwrite(b.data(), 1, b.size(), f_) != b.size()) return fallo("fwrite");
    return nucleo::hecho();
}

nucleo::Resultado<void> SalidaBuffer::vaciar() {
    if (f_ && std::fflush(f_) != 0) return fallo("fflush");
    return nucleo::hecho();
}

nucleo::Resultado<std::uint64_t> SalidaBuffer::posicion() {
    if (auto v = vaciar(); !v) return v.error();
    const auto p = ::ftello(f_);
    if (p < 0) return fallo("ftello");
    return static_cast<std::uint64_t>(p);
}

nucleo::Resultado<void> SalidaBuffer::escribir_en(std::uint64_t donde, std::span<const std::uint8_t> b) {
    if (auto v = vaciar(); !v) return v;
    if (::fseeko(f_, static_cast<off_t>(donde), SEEK_SET) != 0) return fallo("fseeko");
    if (auto v = escribir(b); !v) return v;
    if (::fseeko(f_, 0, SEEK_END) != 0) return fallo("fseeko");
    return nucleo::hecho();
}

nucleo::Resultado<void> SalidaBuffer::cerrar() {
    if (!f_) return nucleo::hecho();
    // `f_` is emptied whatever the result: the stream is gone even when `fclose` fails, and the
    // destructor must not close it again.
    const int r = std::fclose(std::exchange(f_, nullptr));
    if (r != 0) return fallo("fclose");
    return nucleo::hecho();
}

nucleo::Fallo SalidaBuffer::fallo(const char* que) {
    if (errno == ENOSPC || errno == EDQUOT) sin_sitio_ = true;
    return fallo_es(que);
}

nucleo::Resultado<void> SalidaBuffer::confirmar() {
    auto p = posicion();
    if (!p) return p.error();
    firme_ = *p;
    return nucleo::hecho();
}

nucleo::Resultado<void> SalidaBuffer::volver_a_lo_firme() {
    if (!f_) return nucleo::hecho();
    // What the buffer still holds belongs to the piece being dropped.
    ::__fpurge(f_);
    if (!plataforma::archivos::truncar(::fileno(f_), firme_)) return fallo("ftruncate");
    // Truncating does not move the file position; writing from beyond the new end would leave a
    // hole of zeros.
    if (::fseeko(f_, static_cast<off_t>(firme_), SEEK_SET) != 0) return fallo("fseeko");
    return nucleo::hecho();
}

}  // namespace replay
