/*
 * Serves bytes at absolute offsets from one of two backings, an open file stream or an owned
 * vector, behind the Fuente interface. The factories choose the backing; leer_en does the partial
 * reads and leer_exacto builds an all-or-nothing read on top of it. The length a file source
 * reports is taken once, when it is opened.
 */
#include "emuvyr/fuente.hpp"

#include <algorithm>
#include <fstream>

namespace emuvyr::discos {

// A 0 (end) and a -1 (error) both fail, and destino may then hold a partial read. Asking for 0
// bytes succeeds without touching the source.
bool Fuente::leer_exacto(std::uint64_t desplazamiento, std::uint8_t* destino, std::size_t n) {
    std::size_t hecho = 0;
    while (hecho < n) {
        const auto r = leer_en(desplazamiento + hecho, destino + hecho, n - hecho);
        if (r <= 0) return false;
        hecho += static_cast<std::size_t>(r);
    }
    return true;
}

namespace {

class Archivo final : public Fuente {
public:
    explicit Archivo(std::ifstream f, std::uint64_t largo) : f_(std::move(f)), largo_(largo) {}
    std::int64_t leer_en(std::uint64_t desplazamiento, std::uint8_t* destino, std::size_t n) override {
        if (desplazamiento >= largo_ || n == 0) return 0;
        // A read that hit the end leaves eofbit and failbit set, which would make the next seekg
        // and read fail.
        f_.clear();
        f_.seekg(static_cast<std::streamoff>(desplazamiento));
        if (!f_) return -1;
        f_.read(reinterpret_cast<char*>(destino), static_cast<std::streamsize>(n));
        const auto leidos = f_.gcount();
        if (leidos == 0 && f_.bad()) return -1;
        return leidos;
    }
    std::uint64_t largo() override { return largo_; }

private:
    std::ifstream f_;
    std::uint64_t largo_;
};

class Memoria final : public Fuente {
public:
    explicit Memoria(std::vector<std::uint8_t> d) : d_(std::move(d)) {}
    std::int64_t leer_en(std::uint64_t desplazamiento, std::uint8_t* destino, std::size_t n) override {
        if (desplazamiento >= d_.size()) return 0;
        // Holding 10 bytes, a request for 4 at offset 8 copies 2.
        const std::size_t cuantos = std::min<std::uint64_t>(n, d_.size() - desplazamiento);
        std::copy_n(d_.data() + desplazamiento, cuantos, destino);
        return static_cast<std::int64_t>(cuantos);
    }
    std::uint64_t largo() override { return d_.size(); }

private:
    std::vector<std::uint8_t> d_;
};

}  // namespace

std::unique_ptr<Fuente> fuente_de_archivo(const std::filesystem::path& ruta) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec)) return nullptr;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return nullptr;
    f.seekg(0, std::ios::end);
    const auto fin = f.tellg();
    if (fin < 0) return nullptr;
    f.seekg(0);
    return std::make_unique<Archivo>(std::move(f), static_cast<std::uint64_t>(fin));
}

std::unique_ptr<Fuente> fuente_de_memoria(std::vector<std::uint8_t> datos) {
    return std::make_unique<Memoria>(std::move(datos));
}

}  // namespace emuvyr::discos
