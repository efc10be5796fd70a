#pragma once
// A game's own graphics settings, read from the files of its engine (or its registry key) into
// one record. Readers never fail: whatever is missing or does not parse leaves a field absent or
// makes the search go on with the next place.
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "plataforma/entorno.hpp"

namespace graficos {

namespace fs = std::filesystem;

class DocumentoJson;

// A "key=value" line of an Unreal Engine 3 file's [SystemSettings] section, as views into its
// text, the way the editable list reads it. The record is stricter: any line starting with "["
// ends the section for it, a header or not; `del_registro` tells which lines it reads.
struct LineaSistema {
    std::string_view clave, valor;
    bool del_registro;
};

struct AjustesGraficos {
    std::string motor;   // the engine label of the reader that made it
    std::string origen;  // the file's full path, or the registry key
    std::optional<std::string> calidad;       // "bajo", "medio", "alto", "ultra"
    std::optional<float> calidad_media;       // 0 (lowest) to 3
    std::optional<std::string> resolucion;    // "2560x1440"
    std::optional<std::string> pantalla;      // "completa", "ventana", "sin bordes"
    std::optional<std::uint32_t> limite_fps;  // 0: no cap
    std::optional<bool> vsync;
    std::optional<std::string> escalado;      // "DLSS (calidad)"
    std::optional<std::uint32_t> escala_render;
    std::optional<std::string> generacion_frames;
    bool generacion_leida = false;
    std::optional<bool> trazado_rayos;
    std::map<std::string, std::string> detalles;
    std::vector<std::string> generaciones;  // left out of the JSON when empty
    bool operator==(const AjustesGraficos&) const = default;
};
// Keys in field order; absent values as null; a float that is not finite as null.
void to_json(Json& j, const AjustesGraficos& a);
// The same value's compact text, appended to `out` without building the value first.
void anadir_json(std::string& out, const AjustesGraficos& a);

// Settings files of games are read whole: one larger than this is taken as unreadable.
inline constexpr std::uintmax_t kTamanoMaximo = 16u << 20;

// The files read while one answer is built, kept so that its later steps take the same bytes
// instead of reading the file again.
class Lecturas {
public:
    struct Leido {
        std::string texto;  // as leer_texto_bom gives it
        // Only when the UTF-8 was not well formed: the text then differs from what readers that
        // fall back to one code point per byte make of the bytes, so they decode these instead.
        bool sustituido = false;
        std::string bytes;
    };
    const Leido* leido(const fs::path& ruta) const;
    const Leido& guardar(fs::path ruta, Leido leido);
    // A file that is one JSON document, as it was parsed from the text kept for it; keeping a
    // new text for the path drops it.
    const DocumentoJson* documento(const fs::path& ruta) const;
    const DocumentoJson& guardar_documento(fs::path ruta, DocumentoJson documento);
    // The same for the [SystemSettings] lines of an Unreal Engine 3 file.
    const std::vector<LineaSistema>* lineas_sistema(const fs::path& ruta) const;
    const std::vector<LineaSistema>& guardar_lineas_sistema(fs::path ruta, std::vector<LineaSistema> lineas);

    // Set by a caller after the editable values alone: what only the record shows is then not
    // looked for (Engine.ini's upscaler and frame generation, Marvel Rivals' benchmark results).
    bool solo_valores = false;

private:
    // A deque, so that the texts handed out stay where they are while later files are kept.
    std::deque<std::pair<fs::path, Leido>> archivos_;
    std::vector<std::pair<fs::path, std::shared_ptr<const DocumentoJson>>> documentos_;
    std::deque<std::pair<fs::path, std::vector<LineaSistema>>> lineas_sistema_;
};

// The whole file as text: after FF FE as UTF-16 little-endian, otherwise as UTF-8 (a leading
// EF BB BF skipped), invalid sequences replaced. Nothing when it cannot be read or is too large.
std::optional<std::string> leer_texto_bom(const fs::path& ruta, Lecturas* lecturas = nullptr);
// The same text, decoded once and kept in `lecturas` for the answer's later steps; null when the
// file cannot be read or is too large.
const std::string* leer_texto_bom(const fs::path& ruta, Lecturas& lecturas);

// A path as the record's `origen` holds it: text, invalid sequences replaced.
std::string texto_ruta(const fs::path& ruta);

// A reader of one settings file's text, given its text and the path for `origen`.
using Lector = std::optional<AjustesGraficos> (*)(std::string_view, std::string_view);
// The file read through `lector`. With `lecturas`, what the editable list reads again (REDengine's
// parsed document, Unreal Engine 3's [SystemSettings] lines) is found once and kept there.
std::optional<AjustesGraficos> leer_con(const fs::path& ruta, Lector lector, Lecturas* lecturas = nullptr);

// USERPROFILE and LOCALAPPDATA of an environment (the platform's by default); nothing when not set.
std::optional<fs::path> carpeta_usuario(const plataforma::Entorno& entorno = *plataforma::entorno());
std::optional<fs::path> carpeta_local(const plataforma::Entorno& entorno = *plataforma::entorno());

// Letters and digits of a name (Unicode), lower-cased: "Far Cry® 5" → "farcry5".
std::string clave_juego(std::string_view texto);
// The same key written at the start of `sitio` (which may hold more after it), for loops over
// the keys of a file that would otherwise allocate a text per key; the view lives as long as
// `sitio` is unchanged.
std::string_view clave_juego(std::string_view texto, std::string& sitio);
// Subfolders of `base` whose name has the key of `nombre`, in listing order; none when that key
// is shorter than 4 bytes or `base` cannot be listed.
std::vector<fs::path> carpetas_del_juego(const fs::path& base, std::string_view nombre);
// Newest last-write time first; files whose time cannot be read last; ties keep their order.
void mas_recientes_primero(std::vector<fs::path>& rutas);

// The search by engine for a game known by name, install folder, save folders and Steam app id.
// The user's folders are those of the environment the game runs in (`entorno`: the prefix's for a
// game run by Wine or Proton, the host's otherwise).
std::optional<AjustesGraficos> leer_ajustes(std::string_view nombre, const std::optional<fs::path>& carpeta,
                                            const std::vector<fs::path>& ubicaciones,
                                            const std::optional<std::string>& id_steam, Lecturas* lecturas = nullptr,
                                            const plataforma::Entorno& entorno = *plataforma::entorno());

// The places the search looks at, one step each; tests and callers that want only a step use them.
// The settings file of a known game (GTA V, Cyberpunk 2077, The Witcher 3) by the game's key.
std::optional<fs::path> archivo_de_juego_conocido(std::string_view clave,
                                                  const plataforma::Entorno& entorno = *plataforma::entorno());
// GamerProfile.xml files of a Far Cry game under My Games, newest first.
std::vector<fs::path> candidatos_dunia(std::string_view nombre, const plataforma::Entorno& entorno = *plataforma::entorno());
// The GameUserSettings.ini of an Unreal Engine game: its project, its save folders, then folders
// named like it.
std::optional<fs::path> buscar_unreal(std::string_view nombre, const std::optional<fs::path>& carpeta,
                                      const std::vector<fs::path>& ubicaciones,
                                      const plataforma::Entorno& entorno = *plataforma::entorno());
// Company and product of a Unity game's app.info (its first two lines, trimmed); nothing when a
// line is missing or either holds a backslash or a control character.
std::optional<std::pair<std::string, std::string>> leer_app_info(std::string_view texto);
// Video settings files of a Steam game under every account's user data, newest first.
std::vector<fs::path> archivos_video_steam(const fs::path& steam, std::string_view id_steam);

// ---- discovery and dispatch ------------------------------------------------------------------

// The first record that the candidate files (by file name), then the candidate registry keys
// ("HKCU\Software\<company>\<product>") give.
std::optional<AjustesGraficos> leer_engine_ini(const std::vector<fs::path>& archivos,
                                               const std::vector<std::string>& claves, Lecturas* lecturas = nullptr);
// The newest "<Saved*>/Config/<platform>/GameUserSettings.ini" below `carpeta`, looking in the
// store-variant folders ("EGS", "WinGDK" ...) only when `carpeta` has no saved folder itself.
std::optional<fs::path> buscar_gameusersettings(const fs::path& carpeta);
bool es_carpeta_saved(const fs::path& entrada);
// LOCALAPPDATA/Marvel/Saved, whether or not it exists.
std::optional<fs::path> buscar_configs_locales();
// The value of the first "key=value" line whose trimmed key is exactly `clave`.
std::optional<std::string> valor_ini(std::string_view texto, std::string_view clave);
// Without a leading "AMD ", "NVIDIA " or "Intel ".
std::string sin_marca_gpu(std::string_view texto);

// ---- the Unreal Engine reader ----------------------------------------------------------------

std::optional<AjustesGraficos> leer_gameusersettings(std::string_view texto, std::string_view ruta);
// The same record without the upscaler and frame generation, the scans of every key that only the
// record shows: what a caller after the editable values alone reads. The file is taken or refused
// alike.
std::optional<AjustesGraficos> leer_gameusersettings_valores(std::string_view texto, std::string_view ruta);
// Completes the upscaler and frame generation from Engine.ini's "r." variables.
void completar_con_engine_ini(AjustesGraficos& a, std::string_view texto);
std::vector<std::pair<std::string, std::string>> variables_r(std::string_view texto);
std::optional<float> detalle_numerico(const std::map<std::string, std::string>& detalles, std::string_view clave);

// Marvel Rivals names its upscaler only in its benchmark results.
void escalado_de_benchmark(AjustesGraficos& a, std::string_view texto_ini);
std::vector<fs::path> archivos_csv(const fs::path& carpeta);
std::map<std::string, std::pair<std::string, std::string>> leer_benchmark(std::string_view texto);

// ---- readers of the other engines ------------------------------------------------------------

std::optional<AjustesGraficos> leer_dunia(std::string_view texto, std::string_view ruta);
// The value of attribute `atributo` of the first element `elemento` (ASCII case ignored), a slice
// of `texto`; an attribute counts only after white space.
std::optional<std::string_view> atributo_xml(std::string_view texto, std::string_view elemento, std::string_view atributo);
// Whether the character that ends just before byte `fin` is white space (any Unicode).
bool espacio_antes(std::string_view t, std::size_t fin);
// The part after the last white-space character; empty when the text ends with one.
std::string_view tras_ultimo_espacio(std::string_view t);
std::optional<AjustesGraficos> leer_gta(std::string_view texto, std::string_view ruta);
// The value attribute of the first `<nombre value="...">`.
std::optional<std::string> valor_gta(std::string_view texto, std::string_view nombre);
std::optional<AjustesGraficos> leer_cyberpunk(std::string_view texto, std::string_view ruta);
// The same from the file's parsed document; `texto` is the text it was parsed from.
std::optional<AjustesGraficos> leer_cyberpunk(const DocumentoJson& documento, std::string_view texto, std::string_view ruta);
// The display name of an upscaler or frame-generation value: "FSR2" → "FSR 2.1", "XESS" → "XeSS".
std::string nombre_tecnica(std::string_view valor);
std::optional<AjustesGraficos> leer_witcher3(std::string_view texto, std::string_view ruta);
struct EntradaWitcher3 {
    std::string seccion, clave, valor;
};
using EntradasWitcher3 = std::vector<EntradaWitcher3>;
struct FilaWitcher3 {
    std::string_view seccion, clave;
    std::array<float, 4> referencias;  // the values at levels 0 to 3
    bool descendente;                  // a smaller value is a higher quality
};
EntradasWitcher3 entradas_witcher3(std::string_view texto);
// The first entry of (section, key), ASCII case ignored.
const std::string* valor_witcher3(const EntradasWitcher3& e, std::string_view seccion, std::string_view clave);
std::optional<float> nivel_witcher3(const EntradasWitcher3& e, const FilaWitcher3& fila);
std::optional<bool> interruptor_witcher3(const EntradasWitcher3& e, std::string_view clave);
// user.settings or dx12user.settings of the folder, the one written last.
std::optional<fs::path> archivo_witcher3(const fs::path& carpeta);
std::optional<AjustesGraficos> leer_video_txt(std::string_view texto, std::string_view ruta);
std::optional<AjustesGraficos> leer_systemsettings(std::string_view texto, std::string_view ruta);
// The same record from the file's lines, found once for the record and its editable list.
std::optional<AjustesGraficos> leer_systemsettings(const std::vector<LineaSistema>& lineas, std::string_view ruta);
std::vector<LineaSistema> lineas_systemsettings(std::string_view texto);
std::optional<AjustesGraficos> leer_unity(std::string_view empresa, std::string_view producto);

}  // namespace graficos
