/*
 * Builds the bytes of a HWiNFO sensor image and publishes a byte string as POSIX shared memory for
 * the lifetime of an object. The image is a 44-byte header, the sensor records, then the readings,
 * with numbers placed by offset. A benchmark passes the image to Publicado and gives its name to
 * the reader.
 */
#pragma once
// Shared-memory images for the benchmarks, published under a name while they live.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace perf_apoyo {

template <class T>
inline void en(std::string& b, std::size_t pos, T v) {
    // Growth fills with zeros. The copy below also allows unaligned offsets, such as the 64-bit
    // time at 12.
    if (b.size() < pos + sizeof v) b.resize(pos + sizeof v);
    std::memcpy(b.data() + pos, &v, sizeof v);
}

// A HWiNFO image of `sensores` sensors and `lecturas` readings, polled at `sondeo` (UNIX seconds).
inline std::string hwinfo(std::uint32_t sensores, std::uint32_t lecturas, std::int64_t sondeo = 0) {
    constexpr std::uint32_t ps = 264, pl = 316;
    std::string b(44, '\0');
    std::memcpy(b.data(), "HWiS", 4);
    en<std::int64_t>(b, 12, sondeo);
    en<std::uint32_t>(b, 20, 44);
    en<std::uint32_t>(b, 24, ps);
    en<std::uint32_t>(b, 28, sensores);
    // With 2 sensors the readings start at 44 + 264 * 2 = 572; 3 readings end the image at 1520.
    const std::uint32_t off = 44 + ps * sensores;
    en<std::uint32_t>(b, 32, off);
    en<std::uint32_t>(b, 36, pl);
    en<std::uint32_t>(b, 40, lecturas);
    // Sized before the names are copied, since those copies do not grow the string; the zeros also
    // terminate them.
    b.resize(off + std::size_t{pl} * lecturas);
    for (std::uint32_t i = 0; i < sensores; ++i) {
        const std::string n = (i == 0 ? "CPU [#0]: " : i == 1 ? "dGPU [#1]: " : "Sensor ") + std::to_string(i);
        std::memcpy(b.data() + 44 + std::size_t{i} * ps + 8, n.data(), n.size());
    }
    for (std::uint32_t i = 0; i < lecturas; ++i) {
        const std::size_t base = off + std::size_t{i} * pl;
        en<std::uint32_t>(b, base, 1 + i % 8);
        // Readings take the sensors in turn, so sensores must be above zero when there are
        // readings.
        en<std::uint32_t>(b, base + 4, i % sensores);
        const std::string e = "Reading " + std::to_string(i);
        std::memcpy(b.data() + base + 12, e.data(), e.size());
        en<double>(b, base + 284, 40.0 + i % 30);
    }
    return b;
}

class Publicado {
public:
    Publicado(std::string nombre, const std::string& bytes) : nombre_("/" + std::move(nombre)) {
        int fd = ::shm_open(nombre_.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        }
    }
    // Only the name goes; a mapping already open stays valid.
    ~Publicado() { ::shm_unlink(nombre_.c_str()); }
    const std::string& nombre() const { return nombre_; }

private:
    std::string nombre_;
};

}  // namespace perf_apoyo
