#pragma once
// Save copies: zip files in a game's backups folder, one numbered part per copied save location
// and, last, the signed index "vornelle.json". Writing one (under a partial name, checked, then
// renamed), reading and checking one, listing and naming a game's copies, and the small file
// routines the emulator areas share.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/ubicacion.hpp"

struct zip;

namespace plataforma::archivos {
struct Entrada;
}

namespace savevyr {

namespace fs = std::filesystem;
using nucleo::Resultado;
class Estado;

enum class MotivoCopia : std::uint8_t { manual, al_cerrar, antes_de_restaurar, durante_la_partida, cierre_inesperado };
const char* nombre_motivo(MotivoCopia m);  // "al_cerrar"
const char* texto_motivo(MotivoCopia m);   // "al cerrar", as a copy's file name carries it
void to_json(Json& j, MotivoCopia m);
void from_json(const Json& j, MotivoCopia& m);

struct Parte {
    std::string original;  // the save location as given: a path, or a key beginning "HKCU\"
    bool es_carpeta = false;
    bool registro = false;
};
void to_json(Json& j, const Parte& p);
void from_json(const Json& j, Parte& p);  // original and es_carpeta required

struct Indice {
    std::uint32_t version = 1;
    std::string juego;
    std::string id;
    std::string fecha;  // RFC 3339, local time with its offset
    MotivoCopia motivo = MotivoCopia::manual;
    std::vector<Parte> partes;
    std::optional<std::uint64_t> omitidos;
    std::optional<std::string> firma;
    bool firma_valida = false;  // not stored: the signature matched on reading
};
void to_json(Json& j, const Indice& i);
void from_json(const Json& j, Indice& i);

struct Copia {
    std::string archivo;
    std::uint64_t fecha = 0;  // UTC seconds
    MotivoCopia motivo = MotivoCopia::manual;
    std::uint64_t tamano = 0;
    std::optional<std::uint32_t> hueco;
    std::uint64_t omitidos = 0;
    std::uint64_t enlaces = 0;
    bool fijada = false;
    bool danada = false;
};
void to_json(Json& j, const Copia& c);

namespace copias {

inline constexpr const char* kIndice = "vornelle.json";

// ---- format -----------------------------------------------------------------------------------
// HMAC-SHA-256 over the id, a line feed and the compact JSON of the parts; 64 hex digits.
std::string firmar_partes(std::string_view llave, std::string_view id, const std::vector<Parte>& partes);
// The index of an open archive with `firma_valida` set; "La copia no tiene índice" or the
// reader's own text.
Resultado<savevyr::Indice> comprobar_copia(Estado& e, zip* archivo);
// The damage test: the archive opens, its index reads, every entry reads to its end with its
// CRC checked.
Resultado<void> verificar_copia(Estado& e, const fs::path& ruta);
// True only when the copy reads and its index names another, non-empty game id.
bool es_de_otro_juego(Estado& e, const fs::path& ruta, std::string_view id);

// ---- entry times -------------------------------------------------------------------------------
// A zip entry's own time is a DOS time, in two-second steps: restored files came back up to a
// second early. Beside it each entry carries the extended-timestamp field (Unix seconds), which
// zip and unzip read, and the NTFS field (100-nanosecond steps), which keeps the rest; readers
// that know neither ignore both. The payloads, as the fields' ids 0x5455 and 0x000a hold them:
inline constexpr std::uint16_t kCampoHoraUnix = 0x5455;
inline constexpr std::uint16_t kCampoHoraNtfs = 0x000a;
// Nothing for a time a 32-bit second count cannot hold.
std::optional<std::string> campo_hora_unix(std::int64_t ns);
std::string campo_hora_ntfs(std::int64_t ns);
// Nanoseconds since 1970; nothing for a payload that holds no last-write time.
std::optional<std::int64_t> leer_hora_unix(std::string_view campo);
std::optional<std::int64_t> leer_hora_ntfs(std::string_view campo);
// Both fields on an archive's entry, in its local header and its central directory.
Resultado<void> poner_hora(zip* archivo, std::uint64_t indice, std::int64_t ns);
// An entry's last write in nanoseconds since 1970: the NTFS field, else the extended timestamp,
// else the DOS time; nothing when the entry states none.
std::optional<std::int64_t> hora_de_entrada(zip* archivo, std::uint64_t indice);

// ---- writing ----------------------------------------------------------------------------------
struct Escritos {
    std::uint64_t omitidos = 0;  // files that could not be opened or read
    std::uint64_t enlaces = 0;   // links to folders met and not followed
};

// Full paths in lower case with "\" separators, kept even where exclusions would drop them.
using Conservar = std::set<std::string>;

std::string error_sin_partidas();
// A registry key of the current user: "HKCU\" in any letter case, the one rule every reader of
// locations, copies and slot files follows.
bool es_ruta_registro(std::string_view ubicacion);
std::string clave_completa(std::string_view ubicacion);
Resultado<void> exportar_registro(std::string_view ubicacion, const fs::path& salida);

struct ReglasCarpeta {
    std::vector<std::string> patrones;
    std::optional<std::vector<std::string>> extensiones;
};
ReglasCarpeta reglas_carpeta(Estado& e, const fs::path& carpeta);
bool excluida_por_reglas(Estado& e, const ReglasCarpeta& reglas, std::string_view nombre, bool es_carpeta);

// Writes the archive at `archivo` (not renamed, not checked). Strict: any unreadable file or key
// fails it, nothing is excluded and a copy without parts is allowed.
// The index names each part by its location's text, as it was given.
Resultado<Escritos> escribir_copia(Estado& e, const fs::path& archivo, std::string_view juego, std::string_view id,
                                   const std::vector<Ubicacion>& ubicaciones, MotivoCopia motivo, bool estricto,
                                   const Conservar& conservar);
// Locations given as texts (a copy's index, the slots file) are made into values here.
Resultado<Escritos> escribir_copia(Estado& e, const fs::path& archivo, std::string_view juego, std::string_view id,
                                   const std::vector<std::string>& ubicaciones, MotivoCopia motivo, bool estricto,
                                   const Conservar& conservar);
// A new copy in the game's folder: named after the newest, written as ".zip.parcial", flushed,
// checked, then renamed. A failed or damaged copy leaves nothing behind and touches no other.
Resultado<Copia> crear_copia(Estado& e, const fs::path& raiz, std::string_view nombre_juego, std::string_view id,
                             const std::vector<Ubicacion>& ubicaciones, MotivoCopia motivo,
                             std::optional<std::uint32_t> hueco, const Conservar& conservar = {});
Resultado<Copia> crear_copia(Estado& e, const fs::path& raiz, std::string_view nombre_juego, std::string_view id,
                             const std::vector<std::string>& ubicaciones, MotivoCopia motivo,
                             std::optional<std::uint32_t> hueco, const Conservar& conservar = {});
// (bytes, files) of a save location under the same walk rules.
std::pair<std::uint64_t, std::uint64_t> medir_ubicacion(Estado& e, const Ubicacion& ubicacion);
std::pair<std::uint64_t, std::uint64_t> medir_ubicacion(Estado& e, const std::string& ubicacion);
// A file an interrupted copy leaves: a copy's name or a slot's ("Hueco 2", in the slot folder)
// followed by ".zip.parcial", maybe with the archive writer's temporary mark after it.
bool es_resto_de_copia(std::string_view nombre, bool en_huecos);
// Removes those files from the game folders of `raiz`. Finished copies and every other name
// are never touched.
std::size_t limpiar_restos(const fs::path& raiz);

// ---- listing ----------------------------------------------------------------------------------
std::vector<Copia> listar_copias(const fs::path& raiz, std::string_view nombre_juego);
// One listed entry as a copy, or nothing when it is not one.
std::optional<Copia> leer_nombre_copia(const plataforma::archivos::Entrada& entrada);
// The number between " [Hueco " and the next "]".
std::optional<std::uint32_t> hueco_de_nombre(std::string_view nombre);

// ---- copy folders of single files -------------------------------------------------------------
struct EntradaIndice {
    std::string original;
    std::uint64_t tamano = 0;
    std::uint64_t escrito_ns = 0;
    std::string copia;
};
struct IndiceCarpeta {
    std::map<std::string, EntradaIndice> archivos;  // lower-case original path → entry
};
void from_json(const Json& j, EntradaIndice& e);
void from_json(const Json& j, IndiceCarpeta& i);
// "indice.json" of a copy folder; never fails (problems give an empty index).
IndiceCarpeta leer_indice(const fs::path& carpeta);
// {"fecha":N,"rutas":[...]} appended to `salida`.
void escribir_fechas_rutas(std::uint64_t fecha, const std::vector<std::string>& rutas, std::string& salida);
// Copies through "<destino>.vornelle" in the destination's folder, flushed, then renamed. The
// temporary file is created anew from the folder (a link or a file already under that name is
// removed, never written through). With `dentro`, the folders from it down to the destination's
// are made when missing and none of them may be a link: such a copy is refused, and nothing is
// written.
Resultado<void> copiar_archivo_atomico(const fs::path& origen, const fs::path& destino,
                                       std::optional<std::int64_t> escrito_ns = std::nullopt, const fs::path& dentro = {});
// Several files, each as copiar_archivo_atomico copies it, but the disk writes the copied files
// while the next ones are copied, and none is renamed until every one has been flushed. On a
// failure no temporary name is left behind, and a copy or flush that fails replaces nothing.
struct CopiaAtomica {
    fs::path origen, destino;
    std::optional<std::int64_t> escrito_ns;
    fs::path dentro;  // empty: only the destination's own folder is opened, as it is
};
Resultado<void> copiar_archivos_atomicos(const std::vector<CopiaAtomica>& copias);

}  // namespace copias
}  // namespace savevyr
