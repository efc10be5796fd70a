#pragma once
// The free-games feed kept on disk: its entries, each entry's card and images in a folder of its
// own, the user's marks (obtained, hidden, seen) and the page's settings, all small JSON files of
// the data folder's "gratis" folder; the names an entry goes by (folder, store key, mark key);
// the lists the page and the refresh derive from them; and the store applications installed here.
// Nothing here talks to the network except the card step (lootvyr_ficha.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace lootvyr {

namespace fs = std::filesystem;

inline constexpr const char* kLista = "lista.json";
inline constexpr const char* kAjustes = "ajustes.json";
inline constexpr const char* kMarcas = "marcas.json";
inline constexpr const char* kOcultos = "ocultos.json";
inline constexpr const char* kVistas = "vistas.json";
inline constexpr const char* kVistos = "vistos.json";
inline constexpr const char* kFicha = "ficha.json";

// Past this many keys a new mark is not added (existing ones still change or go).
inline constexpr std::size_t kMaxMarcas = 2000;
// The seen and announced lists keep this many of the latest ids.
inline constexpr std::size_t kMaxVistos = 500;
// What a reader builds of a feed or an id list at most; the feed holds a few dozen entries.
inline constexpr std::size_t kMaxOfertas = 1000;
inline constexpr std::size_t kMaxTextos = 4000;
// A feed whose update is older than this no longer vouches for entries without an end.
inline constexpr std::int64_t kSegundosVieja = 172800;

// One entry of the feed.
struct Oferta {
    std::string id;  // "<source>:<rest>", e.g. "steam:440", "epic:some-game"
    std::string nombre;
    std::string tienda;  // the store's name as the feed spells it
    std::string enlace;
    std::optional<std::string> fin;  // RFC 3339
    std::optional<std::string> portada;
    std::string fuente;

    bool operator==(const Oferta&) const = default;
};
void to_json(Json& j, const Oferta& o);
// An object (missing members empty or absent) or an array of the seven values; throws on a wrong type.
void from_json(const Json& j, Oferta& o);

// The card of one entry, "ficha.json" in its folder.
struct Ficha {
    Oferta oferta;
    std::optional<std::uint64_t> appid;
    std::string descripcion;
    std::vector<std::string> generos;
    std::vector<std::string> desarrolladores;
    std::optional<requisitos::Req> minimo;
    std::optional<requisitos::Req> recomendado;
    bool completa = false;

    bool operator==(const Ficha&) const = default;
};
void to_json(Json& j, const Ficha& f);
void from_json(const Json& j, Ficha& f);

// The page's settings, "ajustes.json".
struct Ajustes {
    bool avisos = false;
    std::string abrir_en;  // "", "app" or "web"
    std::vector<std::string> ocultas;  // store keys

    bool operator==(const Ajustes&) const = default;
};

using Marcas = std::map<std::string, bool>;

// The data folder's "gratis"; nothing when the data folder cannot be resolved.
std::optional<fs::path> carpeta_gratis();

// ---- names ------------------------------------------------------------------------------------

// "steam", "epic", "gog", "ubisoft", "ea", "amazon", "itch" or "otra" (exact match of the name).
std::string nombre_tienda(std::string_view tienda);
// The stores whose entries the page can watch for in the library.
bool vigilable(std::string_view clave_tienda);
// "<store key>-<slug of the id>": the entry's identity in every command.
std::string carpeta_oferta(const Oferta& o);
// A folder name as the page sends it back: a store key, "-" and a slug of a-z, 0-9 and "-" that
// neither starts nor ends with "-", 100 characters at most. Anything else names no entry and is
// refused before a path is built.
bool carpeta_valida(std::string_view carpeta);
// Letters and digits of any script, lower-cased.
std::string clave_reducida(std::string_view nombre);
// "<store key>:<reduced name>".
std::string clave_marca(const Oferta& o);
// For "epic:<slug>": the slug without a trailing "-" and six hex digits holding a decimal digit,
// reduced; nothing when not an Epic id or when that leaves nothing.
std::optional<std::string> alternativa_epic(std::string_view id);
// The Epic slug cut as above and with "-" turned into spaces, for a name search; nothing when blank.
std::optional<std::string> busqueda_epic(std::string_view id);
// The end in Unix seconds; nothing when absent or unreadable.
std::optional<std::int64_t> fin_oferta(const Oferta& o);
// "steam:<digits>" with one optional "+", fitting 64 bits; nothing otherwise.
std::optional<std::uint64_t> appid_de_id(std::string_view id);

// ---- files ------------------------------------------------------------------------------------

// The area's JSON reader: null when missing, unreadable or damaged (a damaged file is set aside).
Json leer_archivo_reintentando(const fs::path& ruta);
// An array of texts; empty when missing or damaged.
std::vector<std::string> leer_textos(const fs::path& ruta);
std::vector<std::string> leer_ocultos(const fs::path& gratis);

std::vector<Oferta> leer_ofertas(const Json& documento);  // what leer_lista makes of a feed document
std::vector<Oferta> leer_lista(const fs::path& gratis);

struct Vieja {
    bool vieja = false;
    std::int64_t actualizado = 0;
};
Vieja lista_vieja(const fs::path& gratis);
std::vector<Oferta> leer_lista_vigente(const fs::path& gratis);
std::vector<Oferta> ofertas_visibles(const fs::path& gratis);
std::vector<Oferta> ofertas_mostradas(const fs::path& gratis);
std::int64_t contar_sin_ver(const fs::path& gratis);

Ajustes leer_ajustes(const fs::path& gratis);
std::string escribir_ajustes(const Ajustes& a);
Marcas leer_marcas(const fs::path& gratis);
std::string escribir_marcas(const Marcas& m);
void poner_marca(Marcas& marcas, const std::string& clave, bool obtenido, bool detectado);

// Read-change-write of one file under its lock, so two changers (a command and the detection
// pass) never lose each other's change. The write's failure is the answer.
nucleo::Resultado<void> cambiar_marcas(const fs::path& gratis, const std::function<void(Marcas&)>& cambio);
nucleo::Resultado<void> cambiar_ajustes(const fs::path& gratis, const std::function<void(Ajustes&)>& cambio);
nucleo::Resultado<void> cambiar_ocultos(const fs::path& gratis,
                                        const std::function<void(std::vector<std::string>&)>& cambio);

// The card in an entry's folder; nothing when missing or unreadable (not set aside).
std::optional<Ficha> leer_ficha(const fs::path& carpeta);
nucleo::Resultado<void> escribir_ficha(const fs::path& carpeta, const Ficha& f);

// "_gratis/<carpeta>/<file>" of the saved "portada" or "fondo", for the images scheme.
std::optional<std::string> referencia_imagen(const fs::path& gratis, std::string_view carpeta,
                                             std::string_view nombre);

// ---- the library and the stores' applications ---------------------------------------------------

// Whether the entry's game is already in the library: by Steam app id, reduced name or the Epic
// alternative, against games of the same store.
bool ya_en_biblioteca(const Oferta& o, std::optional<std::uint64_t> appid, const std::vector<biblioteca::Juego>& juegos);

struct EnlaceApp {
    std::string lanzador;  // "epic" or "steam"
    std::string enlace;

    bool operator==(const EnlaceApp&) const = default;
};
// The link that opens the entry in its store's application; its parts are digits or slug
// characters only, so no text of the feed reaches the link as it stands.
std::optional<EnlaceApp> abrir_en_tienda(const Oferta& o);

// The store applications installed here, in a fixed order, each once.
std::vector<std::string> lanzadores_instalados();
// A machine key (64-bit view, then 32-bit) whose first non-empty named value is an existing path.
bool ruta_registro_existe(std::string_view clave, std::initializer_list<std::string_view> valores);

}  // namespace lootvyr
