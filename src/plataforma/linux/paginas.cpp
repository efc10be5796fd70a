/*
 * Gives a block of zeroed 64-bit words straight from mmap, on large pages when the system provides
 * them. The constructor tries the reserved pool first, then ordinary memory with a request for
 * large pages. base_ and mapeado_ keep what munmap needs, while datos_ and palabras_ describe the
 * usable part, which may start further in. A Region owns its mapping and a move hands it over;
 * when both mappings fail the constructor returns without throwing.
 */
#include "plataforma/paginas.hpp"

#include <sys/mman.h>

#include <charconv>
#include <fstream>
#include <string>
#include <utility>

namespace plataforma::paginas {

namespace {

constexpr std::size_t kGrande = std::size_t{2} << 20;

// Rounds n up to a multiple of a: redondear(5, 8) is 12 / 8 * 8 = 8, and 16 stays 16.
std::size_t redondear(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

}  // namespace

Region::Region(std::size_t bytes) {
    const std::size_t pedido = redondear(std::max<std::size_t>(bytes, 8), 8);
    // The reserved large pages first: they are large for certain. Most systems keep none.
    const std::size_t grande = redondear(pedido, kGrande);
    void* p = ::mmap(nullptr, grande, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB, -1, 0);
    if (p != MAP_FAILED) {
        base_ = p;
        mapeado_ = grande;
        datos_ = static_cast<std::uint64_t*>(p);
        reservadas_ = true;
    } else {
        // Otherwise ordinary memory aligned to a large page, which the kernel backs with large
        // pages when asked and able to.
        const std::size_t total = pedido >= kGrande ? grande + kGrande : pedido;
        p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = p;
        mapeado_ = total;
        auto dir = reinterpret_cast<std::uintptr_t>(p);
        if (pedido >= kGrande) {
            dir = redondear(dir, kGrande);
            ::madvise(reinterpret_cast<void*>(dir), grande, MADV_HUGEPAGE);
        }
        datos_ = reinterpret_cast<std::uint64_t*>(dir);
    }
    palabras_ = pedido / 8;
}

Region::~Region() { soltar(); }

Region::Region(Region&& o) noexcept { *this = std::move(o); }

Region& Region::operator=(Region&& o) noexcept {
    if (this == &o) return *this;
    soltar();
    base_ = std::exchange(o.base_, nullptr);
    mapeado_ = std::exchange(o.mapeado_, 0);
    datos_ = std::exchange(o.datos_, nullptr);
    palabras_ = std::exchange(o.palabras_, 0);
    reservadas_ = std::exchange(o.reservadas_, false);
    return *this;
}

void Region::soltar() {
    if (base_) ::munmap(base_, mapeado_);
    base_ = nullptr;
    datos_ = nullptr;
    palabras_ = 0;
}

std::uint32_t Region::pagina_kib() const {
    if (reservadas_) return static_cast<std::uint32_t>(kGrande / 1024);
    if (!datos_) return 4;
    // The kernel says in the mapping's own entry how much of it large pages back.
    const auto inicio = reinterpret_cast<std::uintptr_t>(datos_);
    std::ifstream smaps("/proc/self/smaps");
    std::string linea;
    bool nuestra = false;
    while (std::getline(smaps, linea)) {
        const auto guion = linea.find('-');
        if (guion != std::string::npos && guion > 0 && linea.find(' ') > guion &&
            linea.find_first_not_of("0123456789abcdef") == guion) {
            std::uintptr_t desde = 0;
            std::from_chars(linea.data(), linea.data() + guion, desde, 16);
            nuestra = desde == inicio;
            continue;
        }
        if (!nuestra || !linea.starts_with("AnonHugePages:")) continue;
        const auto cifras = linea.find_first_of("0123456789");
        std::uint64_t kib = 0;
        if (cifras == std::string::npos) return 4;
        std::from_chars(linea.data() + cifras, linea.data() + linea.size(), kib);
        // Large pages must back at least half of the words: in a 4 MiB region 2048 KiB is just
        // enough and gives 2048, while 0 gives 4.
        return kib * 1024 * 2 >= palabras_ * 8 ? static_cast<std::uint32_t>(kGrande / 1024) : 4u;
    }
    return 4;
}

}  // namespace plataforma::paginas
