#pragma once
// The front end stored inside the executable: every built file under its path ("/index.html",
// "/assets/..."), Brotli-compressed, in a perfect-hash table, plus the content-security hashes
// of its scripts. The build step (cmake/recursos.cmake) generates the table from web/dist.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Desplazamiento {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
};

struct EntradaRecurso {
    std::string_view ruta;   // "/index.html", "/assets/x-AbCd1234.js"
    std::string_view datos;  // Brotli stream
};

enum class TipoHash : std::uint8_t { script, estilo };

struct HashCsp {
    TipoHash tipo = TipoHash::script;
    std::string_view fuente;  // "'sha256-<base64>'"
};

struct HashesPagina {
    std::string_view ruta;
    std::span<const HashCsp> hashes;
};

// The asset-table record: static data of the executable (or of a TablaConstruida).
struct TablaRecursos {
    std::uint64_t clave = 0;
    std::span<const Desplazamiento> desplazamientos;
    std::span<const EntradaRecurso> entradas;
    std::span<const HashCsp> hashes_globales;  // sorted by text
    std::span<const Desplazamiento> desplazamientos_paginas;
    std::span<const HashesPagina> paginas;
};

// The table generated from the built front end and linked into the program.
const TablaRecursos& tabla_embebida();

// Slot of `ruta` in a hash-and-displace table, or nothing. One keyed hash and one comparison.
std::optional<std::size_t> posicion_perfecta(std::uint64_t clave, std::span<const Desplazamiento> desplazamientos,
                                             std::size_t n, std::string_view ruta,
                                             const std::function<std::string_view(std::size_t)>& ruta_en);

// The asset interface the shell serves pages through. Read-only: safe from any thread.
class Recursos {
public:
    explicit Recursos(const TablaRecursos& tabla) : tabla_(tabla) {}

    // The decompressed bytes of one asset; nothing when absent or when its stream is damaged.
    // Nothing is cached: every call decompresses again.
    std::optional<std::string> obtener(std::string_view ruta) const;
    // Every entry's path and decompressed bytes, in table order.
    void recorrer(const std::function<void(std::string_view ruta, const std::string& bytes)>& f) const;
    // The page's own hashes followed by the global script hashes.
    std::vector<HashCsp> hashes_pagina(std::string_view ruta) const;
    const TablaRecursos& tabla() const { return tabla_; }

private:
    const TablaRecursos& tabla_;
};

// ---- serving -------------------------------------------------------------------------------

struct RecursoServido {
    int estado = 404;
    std::string nombre;  // the asset's key that answered ("/index.html")
    std::string tipo;    // Content-Type
    std::string cuerpo;
    std::optional<std::string> politica;  // Content-Security-Policy, for HTML pages
};

// Directive name -> source list, as the configuration gives them.
using PoliticaSeguridad = std::map<std::string, std::string>;

// Answers a page request by its path: exact name, then ".html", then "/index.html", then the
// one page "/index.html". HTML answers carry the policy completed with the page's hashes.
RecursoServido servir(const Recursos& recursos, const PoliticaSeguridad& politica, std::string_view ruta);

// An HTML page that is handed to the view with its load, and so comes without response headers:
// its policy goes in as the head's first element. Nothing when the page has no head start tag to
// put it in.
std::optional<std::string> documento_con_politica(std::string_view html, std::string_view politica);

// The policy text, with the hashes added to script-src (scripts) and style-src (styles).
std::string texto_politica(const PoliticaSeguridad& politica, const std::vector<HashCsp>& hashes);

// From the bytes' signature when they have one, else from the name's extension.
std::string tipo_contenido(std::string_view nombre, std::string_view bytes);

// "%41" -> "A"; a malformed escape is kept as it is.
std::string decodificar_porcentajes(std::string_view texto);

// ---- building (the build step and the tests) -----------------------------------------------

struct ArchivoFuente {
    std::string ruta;  // with a leading "/"
    std::string bytes;
};

// An owning table, built in memory from files.
class TablaConstruida {
public:
    const TablaRecursos& tabla() const { return tabla_; }
    // Storage, exposed for the source generator.
    struct Pagina {
        std::string ruta;
        std::vector<std::pair<TipoHash, std::string>> hashes;
    };
    std::uint64_t clave = 0;
    std::vector<Desplazamiento> desplazamientos;
    std::vector<std::pair<std::string, std::string>> entradas;  // path, Brotli stream
    std::vector<std::pair<TipoHash, std::string>> hashes_globales;
    std::vector<Desplazamiento> desplazamientos_paginas;
    std::vector<Pagina> paginas;

    TablaConstruida() = default;
    TablaConstruida(const TablaConstruida&) = delete;
    TablaConstruida& operator=(const TablaConstruida&) = delete;
    void enlazar();  // points tabla() at the storage; call after filling it

private:
    std::vector<EntradaRecurso> vista_entradas_;
    std::vector<HashCsp> vista_globales_;
    std::vector<std::vector<HashCsp>> vista_hashes_paginas_;
    std::vector<HashesPagina> vista_paginas_;
    TablaRecursos tabla_;
};

// Compresses every file, hashes the scripts and the pages' inline blocks, and places every path
// in its own slot. `calidad` is Brotli's quality (0-11).
std::unique_ptr<TablaConstruida> construir_tabla(std::vector<ArchivoFuente> archivos, int calidad = 9);

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string fuente_sha256(std::string_view bytes);

}  // namespace app
