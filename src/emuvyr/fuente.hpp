#pragma once
// Bytes at an offset of a file or of a buffer: what the image readers sit on, so the same reader
// runs over a game file and over a fuzzer's input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace emuvyr::discos {

class Fuente {
public:
    virtual ~Fuente() = default;
    // Up to `n` bytes at `desplazamiento`; fewer at the end; -1 on a read error.
    virtual std::int64_t leer_en(std::uint64_t desplazamiento, std::uint8_t* destino, std::size_t n) = 0;
    virtual std::uint64_t largo() = 0;
    // Reads exactly `n` bytes or fails.
    bool leer_exacto(std::uint64_t desplazamiento, std::uint8_t* destino, std::size_t n);
};

// Nothing when the file cannot be opened.
std::unique_ptr<Fuente> fuente_de_archivo(const std::filesystem::path& ruta);
std::unique_ptr<Fuente> fuente_de_memoria(std::vector<std::uint8_t> datos);

}  // namespace emuvyr::discos
