#pragma once
// A folder's entries as a Windows directory listing reports them (attributes, reparse tag, the
// three times, the size), read on this host without following links.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace contribuir_contenido {

inline constexpr std::uint32_t kAtributoCarpeta = 0x10;
inline constexpr std::uint32_t kAtributoNormal = 0x80;
inline constexpr std::uint32_t kAtributoReparse = 0x400;
// The tag of a symbolic link; its name-surrogate bit marks an entry that stands for another place.
inline constexpr std::uint32_t kEtiquetaEnlace = 0xA000000C;
inline constexpr std::uint32_t kBitSustituto = 0x20000000;

struct EntradaListado {
    std::uint32_t atributos = 0;
    std::uint32_t etiqueta = 0;  // the reparse tag when the reparse bit is set, else 0
    // 100-nanosecond intervals since 1601 (UTC); creation is 0 where the file system keeps none.
    std::uint64_t creacion = 0;
    std::uint64_t acceso = 0;
    std::uint64_t escritura = 0;
    std::uint64_t tamano = 0;  // bytes; 0 for a folder
    std::string nombre;        // the file name, invalid UTF-8 replaced
    std::filesystem::path ruta;

    bool es_carpeta() const { return (atributos & kAtributoCarpeta) != 0; }
    // A symbolic link or junction: never walked into.
    bool es_sustituto() const { return (atributos & kAtributoReparse) != 0 && (etiqueta & kBitSustituto) != 0; }
};

// One entry of `carpeta` as the listing sees it itself (a link is the link, not its target); none
// when it cannot be examined.
std::optional<EntradaListado> entrada_listado(const std::filesystem::path& carpeta, const std::string& nombre);

// The folder's entries in listing order, "." and ".." left out, entries that cannot be examined
// skipped; an unreadable folder gives none.
std::vector<EntradaListado> listar_entradas(const std::filesystem::path& carpeta);

}  // namespace contribuir_contenido
