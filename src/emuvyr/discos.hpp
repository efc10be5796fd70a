#pragma once
// Looking inside disc images (plain, CSO, CHD): one seekable stream over the three kinds, the CD
// sector layouts, the ISO 9660 root lookup and the probe that names the disc's system.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emuvyr/fuente.hpp"
#include "nucleo/resultado.hpp"

namespace emuvyr::discos {

namespace fs = std::filesystem;

enum class Desde { inicio, fin, actual };

// A readable, seekable byte stream. Compressed kinds give the 2048 user bytes of each sector.
// Read failures say "sector"; a seek that would overflow says "posición" and moves nothing.
class Imagen {
public:
    virtual ~Imagen() = default;
    // Bytes read into `destino` (at most one sector for compressed kinds), 0 at or past the end.
    virtual nucleo::Resultado<std::size_t> leer(std::uint8_t* destino, std::size_t n) = 0;
    virtual nucleo::Resultado<std::uint64_t> buscar(Desde desde, std::int64_t desplazamiento) = 0;
    virtual std::uint64_t largo() const = 0;
    virtual std::uint64_t posicion() const = 0;
    void rebobinar() { (void)buscar(Desde::inicio, 0); }
};

// Sector size and where the 2048 user bytes start in it.
struct FormatoSector {
    std::uint32_t tamano = 2048;
    std::uint32_t datos = 0;
    bool operator==(const FormatoSector&) const = default;
};

// The reader chosen by the lower-cased extension ("chd", "cso", anything else plain); nothing
// when the file cannot be opened or its header is refused.
std::unique_ptr<Imagen> abrir_imagen(const fs::path& ruta);
// The same readers over any source.
std::unique_ptr<Imagen> imagen_plana(std::unique_ptr<Fuente> f);
std::unique_ptr<Imagen> imagen_cso(std::unique_ptr<Fuente> f);
std::unique_ptr<Imagen> imagen_chd(std::unique_ptr<Fuente> f);

// Never fail: a failed seek gives nothing, a read error ends the read with what was read.
std::vector<std::uint8_t> leer_en_imagen(Imagen& im, std::uint64_t desplazamiento, std::size_t n);
std::vector<std::uint8_t> leer_en(Fuente& f, std::uint64_t desplazamiento, std::size_t n);

// Little-endian 32-bit entries.
std::vector<std::uint32_t> leer_indice_bloques(const std::uint8_t* datos, std::size_t bytes);

FormatoSector formato_sector(Imagen& im);
// The 2048 user bytes of each sector, joined.
std::vector<std::uint8_t> leer_sectores(Imagen& im, FormatoSector f, std::uint64_t primero, std::uint64_t cuantos);
// Sector 16 when it is a primary volume descriptor (CD001).
std::optional<std::vector<std::uint8_t>> leer_descriptor_iso(Imagen& im, FormatoSector f);
// The first sector of an upper-case file name of the root directory (first 8 sectors only).
std::optional<std::vector<std::uint8_t>> leer_de_raiz(Imagen& im, FormatoSector f, const std::vector<std::uint8_t>& descriptor,
                                                      std::string_view nombre);
std::optional<std::vector<std::uint8_t>> leer_archivo_disco(const fs::path& ruta, std::string_view nombre);

// gc_wii, psp, ps1, ps2 or nothing; `cd` picks ps1 over ps2 for a bare PLAYSTATION disc.
std::optional<std::string_view> sistema_de_disco(Imagen& im, bool cd);

// A GameCube or Wii disc's game id (six ASCII letters and digits, case kept) and whether it is a
// Wii disc; the header is found inside CISO, RVZ, WIA and WBFS containers.
struct Cabecera {
    std::string id;
    bool wii = false;
    bool operator==(const Cabecera&) const = default;
};
std::optional<Cabecera> leer_cabecera(const fs::path& ruta);
std::optional<Cabecera> leer_cabecera_de(Fuente& f);

// The PSP serial of UMD_DATA.BIN in the disc's root ("ULUS-10041" gives ULUS10041), read each
// time; nothing without the file or a well-formed serial.
std::optional<std::string> leer_umd_data(const fs::path& ruta);
// The same rule over the file's bytes.
std::optional<std::string> serie_de_umd(const std::vector<std::uint8_t>& umd);

}  // namespace emuvyr::discos
