#pragma once
// The settings of a game that the user may change from the application: one entry per setting
// that the game's own file (or registry key) holds, with its label in the interface language, its
// group, its kind and its choices. A setting the file does not hold is never offered.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graficos/graficos.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json_fwd.hpp"

namespace graficos {
class DocumentoJson;
class Equipo;
}

namespace graficos_editar {

using Opciones = std::vector<std::pair<std::string, std::string>>;  // value, label

struct AjusteEditable {
    std::string clave;  // the file's key, "section|key", or a pseudo-key starting with "@"
    std::string nombre;
    std::string grupo;
    std::string tipo;  // "lista", "si_no", "numero"
    std::string valor;
    Opciones opciones;
    std::optional<double> min, max, paso;
    bool principal = false;
    bool pantalla = false;  // the source group was "Pantalla"
    bool interno = false;   // the label is only the key made readable
    bool operator==(const AjusteEditable&) const = default;
};
// Every key always present; bounds that are absent or not finite as null.
void to_json(Json& j, const AjusteEditable& a);
// The same value's compact text, appended to `out` without building the value first.
void anadir_json(std::string& out, const AjusteEditable& a);

// While one lives on a thread, the catalogues build each entry's key and value and leave out what
// they would work out for the page: names, groups and choice lists may be empty. For callers after
// the values only, such as the pass that records this PC's values for every installed game, where
// the lists were most of the work.
class SoloValores {
public:
    SoloValores();
    ~SoloValores();
    SoloValores(const SoloValores&) = delete;
    SoloValores& operator=(const SoloValores&) = delete;
    static bool activo();

private:
    bool antes_;
};

// ---- builders and shared choice lists ------------------------------------------------------

AjusteEditable opcion_lista(std::string clave, std::string nombre, std::string_view grupo, std::string valor,
                            Opciones opciones, bool principal);
AjusteEditable opcion_si_no(std::string clave, std::string nombre, std::string_view grupo, bool encendido,
                            bool principal);
AjusteEditable opcion_numero(std::string clave, std::string nombre, std::string_view grupo, double valor, double min,
                             double max, double paso, bool principal);
// The same entries added at the end of `r`, for catalogues of a few hundred entries: each is made
// once and moved once.
AjusteEditable& anadir_si_no(std::vector<AjusteEditable>& r, std::string clave, std::string nombre, std::string_view grupo,
                             bool encendido, bool principal);
AjusteEditable& anadir_numero(std::vector<AjusteEditable>& r, std::string clave, std::string nombre, std::string_view grupo,
                              double valor, double min, double max, double paso, bool principal);
// A setting of the file that no row of its catalogue knows, offered by what its value is: a
// switch for true or false, a number field (no bounds) for a number, and with `textos` a list of
// its value alone for any other short plain text, so it is seen even where its choices are not
// known. Labelled from its key (`interno` when that is all the label is). False, and nothing
// added, for a value the file's writer could not give back (empty, or a structure).
bool anadir_sin_fila(std::vector<AjusteEditable>& r, std::string clave, std::string_view nombre, std::string_view grupo,
                     std::string_view valor, bool textos);

// The keys of the entries made so far, so a catalogue tests each new key by hash: a search of the
// list per entry took the square of the file's length.
std::unordered_set<std::string> claves_de(const std::vector<AjusteEditable>& r);

Opciones resoluciones(std::string_view actual);
Opciones modos_pantalla(std::string_view completa, std::string_view sin_bordes, std::string_view ventana);
Opciones limites_fps(std::string_view actual);
// A value of a game's own list in words ("High" shown as "Alto"), in the interface language.
std::string palabra_de_valor(std::string_view valor);
// One choice per level from `desde` to `hasta`, labelled from `etiquetas` (translated) where
// it has one; never more than kMaximoNiveles choices.
Opciones niveles(const std::vector<std::string_view>& etiquetas, std::int64_t desde, std::int64_t hasta);
Opciones anisotropico(bool desde_cero);
// Displays 1 to n, never more than kMaximoPantallas.
Opciones pantallas(std::uint64_t n);

// A game's file may name any level or display number; a list is never longer than this, and a
// current value beyond it shows as its own "Actual" choice.
inline constexpr std::int64_t kMaximoNiveles = 32;
inline constexpr std::uint64_t kMaximoPantallas = 16;

// A decimal number (the whole trimmed text) rounded to an integer, halves away from zero,
// saturating; not a number gives 0.
std::optional<std::int64_t> entero_redondeado(std::string_view texto);
std::optional<double> leer_decimal(std::string_view texto);

// ---- labels ----------------------------------------------------------------------------------

std::string nombre_de_clave(std::string_view clave);
// The same label, and whether it is only the key made readable (what es_nombre_legible would
// answer), so that a caller marking entries need not make the key readable a second time.
std::string nombre_de_clave(std::string_view clave, bool& solo_legible);
std::string nombre_en_idioma(std::string_view es, std::string_view en);
// The choice for a language code and its table (null when it has none).
std::string nombre_en_idioma(std::string_view es, std::string_view en, std::string_view codigo,
                             const idioma::Mapa* tabla);
std::string nombre_legible(std::string_view clave);
// Whether `nombre` is exactly nombre_legible(clave).
bool es_nombre_legible(std::string_view clave, std::string_view nombre);
std::string grupo_traducido(std::string_view grupo);

// ---- the machine -----------------------------------------------------------------------------

// What the catalogues ask of the machine: the GPU maker (none when no hardware profile is known,
// so nothing is hidden for its maker) and how many displays it has (at least 1).
struct Maquina {
    std::optional<std::string> marca_gpu;
    std::uint64_t monitores = 1;
};

// ---- the catalogues --------------------------------------------------------------------------

enum class Familia { unreal, unreal3, unity, source, rage, redengine, dunia, redengine3 };
// From the exact engine label; nothing for any other text.
std::optional<Familia> familia_de(std::string_view motor);

std::vector<AjusteEditable> catalogo_unreal(std::string_view texto);
std::vector<AjusteEditable> catalogo_unreal3(std::string_view texto);
// The same from the file's [SystemSettings] lines, as graficos::lineas_systemsettings finds them.
std::vector<AjusteEditable> catalogo_unreal3(const std::vector<graficos::LineaSistema>& lineas);
std::vector<AjusteEditable> catalogo_unity(const std::vector<std::pair<std::string, std::uint32_t>>& valores);
std::vector<AjusteEditable> catalogo_source(std::string_view texto);
std::vector<AjusteEditable> catalogo_rage(std::string_view texto);
std::vector<AjusteEditable> catalogo_redengine(std::string_view texto, const Maquina& m);
std::vector<AjusteEditable> catalogo_redengine_documento(const graficos::DocumentoJson& documento, const Maquina& m);
// The same entries written into `out` as anadir_json writes each, separated by commas, without
// making the list: the graphics answer of a file of hundreds of options.
void anadir_json_redengine(std::string& out, const graficos::DocumentoJson& documento, const Maquina& m);
std::vector<AjusteEditable> catalogo_dunia(std::string_view texto);
std::vector<AjusteEditable> catalogo_redengine3(std::string_view texto);

// A quick mix of a key's bytes, for tables that tell keys apart.
std::uint64_t resumen_clave(std::string_view s);
// Drops every entry whose key an earlier one already has: a file that repeats a key, or holds it
// in a second form, must not offer one setting twice.
void sin_repetidas(std::vector<AjusteEditable>& entradas);

// Where a Dunia profile keeps its resolution: element, width and height attributes.
struct OrigenResolucion {
    std::string elemento, ancho, alto;
    bool operator==(const OrigenResolucion&) const = default;
};
std::optional<OrigenResolucion> origen_resolucion_dunia(std::string_view texto);

// The family's catalogue built from the record's `origen` (file or registry key), from the bytes
// the record was read from when `lecturas` holds them. Never fails.
std::vector<AjusteEditable> catalogo_opciones(const graficos::AjustesGraficos& a, graficos::Equipo& equipo,
                                              const graficos::Lecturas* lecturas = nullptr);
// What the catalogues ask of `equipo`.
Maquina maquina_de(graficos::Equipo& equipo);
// The parsed file that REDengine's catalogue reads for the record, when `lecturas` kept one.
const graficos::DocumentoJson* documento_redengine(const graficos::AjustesGraficos& a, const graficos::Lecturas& lecturas);
// The catalogue with `interno` marked: what other areas call.
std::vector<AjusteEditable> opciones_editables(const graficos::AjustesGraficos& a, graficos::Equipo& equipo,
                                               const graficos::Lecturas* lecturas = nullptr);
// Unreal Engine 3 and RAGE entries whose label is only their key made readable. Those two
// catalogues come marked already; this gives the same marks to a list from elsewhere.
void marcar_internos(Familia f, std::vector<AjusteEditable>& entradas);
// One entry's mark; never for a main entry.
bool es_interno(const AjusteEditable& e);
// The mark of an entry labelled by nombre_de_clave(e.clave, solo_legible).
void marcar_interno(AjusteEditable& e, bool solo_legible);

// The change keys, in ascending order, that name no entry of the catalogue.
std::vector<std::string> claves_desconocidas(const std::map<std::string, std::string>& cambios,
                                             const std::vector<AjusteEditable>& catalogo);

}  // namespace graficos_editar
