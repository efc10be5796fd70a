/*
 * Builds a binary image in a std::string and exposes it as POSIX shared memory for a reader under
 * test. hwis lays out header, sensors and readings through en and texto_en, and its bytes can be
 * handed to Publicado. The unnamed namespace gives each including source its own copy, so the
 * non-inline functions do not clash at link time.
 */
#pragma once
// Shared-memory images as the monitoring programs publish them, built and published by tests.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Publishes an image under a name for as long as it lives, as the monitoring programs do.
class Publicado {
public:
    Publicado(std::string nombre, const std::string& bytes) : nombre_("/" + std::move(nombre)) {
        // O_TRUNC discards bytes left under the same name by an earlier run.
        int fd = ::shm_open(nombre_.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    // Removes the name only; mappings already open stay valid.
    ~Publicado() { ::shm_unlink(nombre_.c_str()); }

private:
    std::string nombre_;
};

template <class T>
void en(std::string& b, std::size_t pos, T v) {
    // Growth fills with zeros, so skipped fields read as zero.
    if (b.size() < pos + sizeof v) b.resize(pos + sizeof v);
    // memcpy allows unaligned positions, such as the 64-bit value at 12.
    std::memcpy(b.data() + pos, &v, sizeof v);
}
// Writes no terminator; the zeros around it end the text.
void texto_en(std::string& b, std::size_t pos, std::string_view t) {
    if (b.size() < pos + t.size()) b.resize(pos + t.size());
    std::memcpy(b.data() + pos, t.data(), t.size());
}

// Both texts must be non-null and under 128 bytes to stay terminated within their fields.
struct SensorHw {
    const char* nombre;
    const char* usuario;
};
struct LecturaHw {
    std::uint32_t tipo;
    std::uint32_t sensor;
    const char* base;
    const char* usuario;
    double valor;
};
std::string hwis(std::int64_t sondeo, const std::vector<SensorHw>& sensores, const std::vector<LecturaHw>& lecturas) {
    constexpr std::uint32_t ps = 264, pl = 316;
    std::string b(44, '\0');
    texto_en(b, 0, "HWiS");
    en<std::int64_t>(b, 12, sondeo);
    en<std::uint32_t>(b, 20, 44);
    en<std::uint32_t>(b, 24, ps);
    en<std::uint32_t>(b, 28, static_cast<std::uint32_t>(sensores.size()));
    // Readings follow the sensors directly: two sensors give 44 + 2 * 264 = 572.
    const std::uint32_t off_l = 44 + ps * static_cast<std::uint32_t>(sensores.size());
    en<std::uint32_t>(b, 32, off_l);
    en<std::uint32_t>(b, 36, pl);
    en<std::uint32_t>(b, 40, static_cast<std::uint32_t>(lecturas.size()));
    // Covers the last reading's tail, since its value ends at byte 292 of 316.
    b.resize(off_l + pl * lecturas.size());
    for (std::size_t i = 0; i < sensores.size(); ++i) {
        texto_en(b, 44 + i * ps + 8, sensores[i].nombre);
        texto_en(b, 44 + i * ps + 136, sensores[i].usuario);
    }
    for (std::size_t i = 0; i < lecturas.size(); ++i) {
        const std::size_t base = off_l + i * pl;
        en<std::uint32_t>(b, base, lecturas[i].tipo);
        en<std::uint32_t>(b, base + 4, lecturas[i].sensor);
        texto_en(b, base + 12, lecturas[i].base);
        texto_en(b, base + 140, lecturas[i].usuario);
        en<double>(b, base + 284, lecturas[i].valor);
    }
    return b;
}

}  // namespace
