// The settings copy: the file set, taking a copy, its header, splitting and refreshing copies,
// and the backup file the user exports and imports.
#include "configuracion/copia.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "configuracion/configuracion.hpp"
#include "configuracion/copia_interna.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "version.hpp"

namespace configuracion {

namespace {

using nucleo::fallo;
namespace json = nucleo::json;

constexpr const char* kNoEsCopia = "Ese archivo no es una copia de Kestrun";
constexpr const char* kNoSeLee = "No se pudo leer el archivo";
constexpr const char* kNoSeGuarda = "No se pudo guardar la copia de Kestrun";
constexpr const char* kSinCarpeta = "No se encuentra la carpeta de datos de Kestrun";
// Used when tomar_seguridad fails. The promise that nothing was changed holds because that step
// runs before the first write of an import.
constexpr const char* kSinSeguridad = "No se pudo guardar lo que tienes ahora antes de importar: no se ha cambiado nada";
constexpr const char* kCarpetaSeguridad = "antes_de_importar";

// A single settings file or history file larger than this is not something this application
// wrote: the copy carrying it is refused whole.
constexpr std::size_t kMaxEntrada = 8u * 1024 * 1024;

// Names are relative to the data folder and some lie in subfolders, so whoever writes them needs
// the parent folder to exist. A name added here enters the copy, the check of archivo_de_la_copia
// and the safety copy. Decide then whether it belongs to one PC, because separar_copia treats
// unknown names as shared.
const std::vector<std::string> kArchivos{
    "general.json",         "savevyr.json",          "chat.json",          "metricas.json",
    "hud.json",             "mirilla.json",          "replayvyr.json",     "paneles.json",
    "sin_launcher.json",    "clasificados.json",     "bench_ajustes.json", "aimvyr_ajustes.json",
    "opciones_lanzar.json", "graficos_perfiles.json", "graficos_juegos.json", "gratis/ajustes.json",
    "social/canales.json",  "social/juegos.json",    "contribuir.json",    "perfiles_juego.json",
};

// These files describe one PC as a whole, so separar_copia puts them entirely in the equipo half.
constexpr std::array<const char*, 5> kEquipoEnteros{"hud.json", "paneles.json", "sin_launcher.json", "replayvyr.json",
                                                    "graficos_juegos.json"};

// Names the keys that belong to one PC inside a file that is otherwise shared. Null means the file
// is not split. The lists are static, so the returned pointer stays valid.
const std::vector<std::string>* claves_de_equipo(std::string_view nombre) {
    static const std::vector<std::string> savevyr{"carpeta", "manuales", "sin_copiar", "exclusiones"};
    static const std::vector<std::string> opciones{"cpu"};
    if (nombre == "savevyr.json") return &savevyr;
    if (nombre == "opciones_lanzar.json") return &opciones;
    return nullptr;
}

bool contiene(const std::vector<std::string>& v, std::string_view x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Writes beside each non-empty list of threads how many processors this PC has, so the list can be
// read later against the PC it was taken on. Anything with an unexpected shape is left as it is.
void poner_de_hilos(Json& archivos, const Procesadores& procesadores) {
    auto o = archivos.find("opciones_lanzar.json");
    if (o == archivos.end() || !o->is_object()) return;
    auto cpu = o->find("cpu");
    if (cpu == o->end() || !cpu->is_object()) return;
    std::optional<std::uint32_t> n;
    for (auto& entrada : *cpu) {
        if (!entrada.is_object()) continue;
        auto hilos = entrada.find("hilos");
        if (hilos == entrada.end() || !hilos->is_array() || hilos->empty()) continue;
        // The count is asked for at most once, and only when some entry needs it. Without a
        // function, or when it answers 0, the clamp gives 1.
        if (!n) n = procesadores_acotados(procesadores ? procesadores() : 0);
        entrada["de_hilos"] = *n;
    }
}

// A name of a copy's `archivos` that cannot be a file of the data folder: a copy that holds one
// was not written by this application.
bool nombre_hostil(std::string_view nombre) {
    // Refuses empty names, embedded null characters, absolute paths, drive letters and any "." or
    // ".." component.
    if (nombre.empty() || nombre.find('\0') != std::string_view::npos) return true;
    if (nombre.front() == '/' || nombre.front() == '\\') return true;
    if (nombre.size() >= 2 && nombre[1] == ':') return true;
    std::size_t inicio = 0;
    // The <= lets the last component be examined after the final separator. "social/canales.json"
    // splits into two harmless parts and passes; "a/../b" is refused at its second part. Both
    // slashes separate, whatever the platform.
    while (inicio <= nombre.size()) {
        std::size_t fin = nombre.find_first_of("/\\", inicio);
        if (fin == std::string_view::npos) fin = nombre.size();
        std::string_view parte = nombre.substr(inicio, fin - inicio);
        if (parte == ".." || parte == ".") return true;
        inicio = fin + 1;
    }
    return false;
}

// Measures the value as this application would write it, not the space it took in the file read.
// The limit is 8 * 1024 * 1024 = 8388608 bytes.
bool entrada_grande(const Json& valor) { return json::escribir(valor).size() > kMaxEntrada; }

// Every file an import may write, so the safety copy can put this PC back as it was.
std::vector<std::string> archivos_que_toca() {
    // Starts from the copied files and adds the ones an import can reach beyond them, history
    // included. A new file written by an import has to be listed here, or the safety copy would
    // not hold its earlier content.
    std::vector<std::string> v = kArchivos;
    for (const char* extra : {"interfaz.json", "graficos_pendientes.json"}) v.emplace_back(extra);
    for (const auto& h : archivos_de_historial()) v.push_back(h);
    return v;
}

// Copies those files, byte for byte, into a new folder. Nothing when any existing file could not
// be copied (the half-made folder is removed).
std::optional<fs::path> tomar_seguridad(const fs::path& datos, const fs::path& raiz) {
    std::error_code ec;
    fs::path carpeta = raiz / nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y%m%d-%H%M%S");
    // The name only has seconds, so a second import within the same second gets "-2", then "-3",
    // instead of mixing with the first folder.
    for (int n = 2; fs::exists(carpeta, ec); ++n)
        carpeta = raiz / (nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y%m%d-%H%M%S") + "-" + std::to_string(n));
    // create_directories answers false when the folder already exists, so one that appeared after
    // the check above also counts as a failure.
    if (!fs::create_directories(carpeta, ec) || ec) return std::nullopt;
    for (const auto& nombre : archivos_que_toca()) {
        const fs::path de = datos / fs::path(nombre);
        // A file that does not exist has nothing to preserve and is not an error.
        if (!fs::exists(de, ec)) continue;
        const fs::path a = carpeta / fs::path(nombre);
        // Needed for names with a subfolder. Its error is not looked at, because the copy below
        // fails if the folder is missing.
        fs::create_directories(a.parent_path(), ec);
        if (!fs::copy_file(de, a, fs::copy_options::overwrite_existing, ec) || ec) {
            nucleo::diag("configuracion", "no se pudo guardar {} antes de importar: {}", nombre, ec.message());
            fs::remove_all(carpeta, ec);
            return std::nullopt;
        }
    }
    return carpeta;
}

}  // namespace

// ---- shared with the other sources of this module ------------------------------------------

std::uint32_t procesadores_acotados(std::uint32_t n) { return std::clamp<std::uint32_t>(n, 1, 64); }

// Gives nothing for a file that is missing, unreadable, too large or not valid JSON; callers
// cannot tell these cases apart.
std::optional<Json> leer_json_crudo(const fs::path& ruta) {
    std::error_code ec;
    if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::string texto;
    char bloque[65536];
    // The last block is usually short: read reports failure but gcount is above zero, so its bytes
    // are still appended. The next round reads nothing and ends the loop.
    while (f.read(bloque, sizeof bloque) || f.gcount() > 0) {
        texto.append(bloque, static_cast<std::size_t>(f.gcount()));
        // Checked while reading, so a huge file is abandoned about one block past the limit rather
        // than loaded whole.
        if (texto.size() > kMaxCopia) return std::nullopt;
    }
    if (f.bad()) return std::nullopt;
    auto j = json::analizar(texto);
    if (!j) return std::nullopt;
    // Built in place so the value is moved straight into the optional, without going through the
    // implicit conversions of the Json type.
    return std::optional<Json>(std::in_place, std::move(*j));
}

const std::vector<std::string>& claves_secretas(std::string_view nombre) {
    // The TeamSpeak key is protected for this user on this PC: it means nothing elsewhere and
    // must never leave in a file the user carries around.
    static const std::vector<std::string> chat{"ts_clave"};
    static const std::vector<std::string> ninguna;
    return nombre == "chat.json" ? chat : ninguna;
}

// Changes the value in place and leaves anything that is not an object alone.
void quitar_secretos(std::string_view nombre, Json& valor) {
    if (!valor.is_object()) return;
    for (const auto& clave : claves_secretas(nombre)) json::quitar_clave(valor, clave);
}

// Keeps only the listed keys, so a key added to these files later stays out of copies until it is
// named here. The value must be an object; archivos_de_copia checks that first.
Json reducir(std::string_view nombre, const Json& valor) {
    static const std::vector<std::string> contribuir{"activado"};
    static const std::vector<std::string> perfiles{"activo", "juegos"};
    // Every name other than contribuir.json gets the list for the profiles, so call this only for
    // names that archivo_reducido accepts.
    const auto& claves = nombre == "contribuir.json" ? contribuir : perfiles;
    Json r = Json::object();
    for (auto it = valor.begin(); it != valor.end(); ++it)
        if (contiene(claves, it.key())) r[it.key()] = it.value();
    return r;
}

// Has to name the same files that reducir knows. One added here alone would be cut down to the
// profile keys.
bool archivo_reducido(std::string_view nombre) { return nombre == "contribuir.json" || nombre == "perfiles_juego.json"; }

// ---- the copy ------------------------------------------------------------------------------

const std::vector<std::string>& archivos_de_la_copia() { return kArchivos; }

bool archivo_de_la_copia(std::string_view nombre) { return contiene(kArchivos, nombre); }

// The standard library may answer 0 when the count is unknown; procesadores_acotados turns that
// into 1 and caps large counts at 64.
std::uint32_t procesadores_logicos() { return std::thread::hardware_concurrency(); }

// Collects the body of a copy from the data folder. A file that cannot be read is left out rather
// than stored as null, and only a missing data folder makes the whole result empty.
std::optional<Json> archivos_de_copia(const Procesadores& procesadores) {
    auto datos = nucleo::carpeta_datos();
    if (!datos) return std::nullopt;
    Json archivos = Json::object();
    for (const auto& nombre : kArchivos) {
        auto valor = leer_json_crudo(*datos / nombre);
        if (!valor) continue;
        if (archivo_reducido(nombre)) {
            // A reduced file that is not an object cannot be filtered by key, so it is skipped
            // instead of being copied unfiltered.
            if (!valor->is_object()) continue;
            *valor = reducir(nombre, *valor);
        }
        // Secrets are removed before the value enters the copy, so every user of this body gets it
        // without them.
        quitar_secretos(nombre, *valor);
        // Appended (the names are distinct): an ordered object that grows by operator[] copies
        // every value it already holds, and these are whole settings files.
        json::anadir_nueva(archivos, nombre, std::move(*valor));
    }
    // Runs once all files are in, because it changes the launch options inside the assembled
    // object.
    poner_de_hilos(archivos, procesadores);

    Json cuerpo = Json::object();
    json::anadir_nueva(cuerpo, "archivos", std::move(archivos));
    json::anadir_nueva(cuerpo, "con_windows", con_windows());
    auto interfaz = leer_json_crudo(*datos / "interfaz.json");
    // Null records that there was no readable file; separar_copia later leaves a null out.
    json::anadir_nueva(cuerpo, "interfaz", interfaz ? std::move(*interfaz) : Json(nullptr));
    return std::optional<Json>(std::in_place, std::move(cuerpo));
}

// Puts the version, PC and time ahead of the body. A body that is not an object adds nothing,
// which exportar_a uses to write a header alone.
Json cabecera(const Json& cuerpo) {
    Json c = Json::object();
    c["version"] = 1;
    c["kestrun"] = kVersionAplicacion;
    c["equipo"] = plataforma::entorno()->equipo();
    c["sistema"] = plataforma::entorno()->sistema();
    // A clock set before the epoch would give a negative number and wrap to a huge unsigned one,
    // so it is raised to 0.
    c["fecha"] = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    if (cuerpo.is_object())
        for (auto it = cuerpo.begin(); it != cuerpo.end(); ++it) c[it.key()] = it.value();
    return c;
}

// For a copy that already exists, as opposed to one being taken. Only its "archivos" section is
// visited.
void quitar_secretos_copia(Json& copia) {
    if (!copia.is_object()) return;
    auto a = copia.find("archivos");
    if (a == copia.end() || !a->is_object()) return;
    for (auto it = a->begin(); it != a->end(); ++it) quitar_secretos(it.key(), it.value());
}

// Makes the copy explicitly and passes it to the overload below, which moves values out of its
// argument.
Partes separar_copia(const Json& copia) { return separar_copia(Json(copia)); }

// Divides a copy into what every PC of the user can share and what belongs to one PC. Each file
// goes whole to one side or is split by key; the values are moved, so the argument is spent
// afterwards.
Partes separar_copia(Json&& copia) {
    Json comun = Json::object();
    Json equipo = Json::object();
    if (copia.is_object()) {
        if (auto a = copia.find("archivos"); a != copia.end() && a->is_object()) {
            for (auto it = a->begin(); it != a->end(); ++it) {
                const std::string& nombre = it.key();
                // The keys of one object are distinct, so each is appended without a search.
                if (std::find(kEquipoEnteros.begin(), kEquipoEnteros.end(), nombre) != kEquipoEnteros.end()) {
                    json::anadir_nueva(equipo, nombre, std::move(it.value()));
                } else if (const auto* claves = claves_de_equipo(nombre); claves && it->is_object()) {
                    // An opciones_lanzar.json with "cpu" and another key ends with "cpu" in propia
                    // and the other key in compartida. Both halves keep the same file name.
                    Json compartida = Json::object();
                    Json propia = Json::object();
                    for (auto c = it->begin(); c != it->end(); ++c)
                        json::anadir_nueva(contiene(*claves, c.key()) ? propia : compartida, c.key(), std::move(c.value()));
                    json::anadir_nueva(comun, nombre, std::move(compartida));
                    // The shared half is stored even when empty, but the half for one PC only when
                    // it has something, so equipo does not fill with empty objects.
                    if (!propia.empty()) json::anadir_nueva(equipo, nombre, std::move(propia));
                } else {
                    // Also reached by a file that should be split but is not an object: with no
                    // keys to divide, it is shared whole.
                    json::anadir_nueva(comun, nombre, std::move(it.value()));
                }
            }
        }
    }
    Partes p{Json::object(), Json::object()};
    json::anadir_nueva(p.comun, "archivos", std::move(comun));
    json::anadir_nueva(p.equipo, "archivos", std::move(equipo));
    if (copia.is_object()) {
        // The interface settings are shared, and are left out when null.
        if (auto i = copia.find("interfaz"); i != copia.end() && !i->is_null())
            json::anadir_nueva(p.comun, "interfaz", std::move(*i));
        // Whether to start with Windows belongs to the PC. Any value that is not a boolean is
        // dropped.
        if (auto w = copia.find("con_windows"); w != copia.end() && w->is_boolean())
            json::anadir_nueva(p.equipo, "con_windows", *w);
    }
    return p;
}

// Brings a stored base up to the content of otra, except for the names in omitir, which stay as
// the base had them. Without a base there is nothing to update and the result is empty.
std::optional<Json> actualizar_base(const std::optional<Json>& base, const Json& otra,
                                    const std::vector<std::string>& omitir) {
    if (!base) return std::nullopt;
    // A base that is not an object is replaced by an empty one, and the next line guarantees that
    // "archivos" is an object before a reference to it is taken.
    Json r = base->is_object() ? *base : Json::object();
    if (auto a = r.find("archivos"); a == r.end() || !a->is_object()) r["archivos"] = Json::object();

    // These two sections follow the same rule as the files: taken from otra when present, removed
    // when otra lacks them, untouched when omitted.
    for (const char* seccion : {"interfaz", "con_windows"}) {
        if (contiene(omitir, seccion)) continue;
        if (otra.is_object() && otra.contains(seccion)) r[seccion] = otra[seccion];
        else json::quitar_clave(r, seccion);
    }

    const Json* de_otra = nullptr;
    if (otra.is_object())
        if (auto a = otra.find("archivos"); a != otra.end() && a->is_object()) de_otra = &*a;

    // Every name of both sides in turn, the base's first: the other side's entry replaces it in
    // its place or is appended, and a name the other side lacks gives its slot to the last entry,
    // as quitar_clave does. Kept as a list with a table of positions beside it: the object's own
    // search per name made this the square of the number of files.
    std::vector<std::pair<std::string, Json>> entradas;
    // Maps each name to its index in entradas. Every append, move and removal below must update
    // both together.
    std::unordered_map<std::string, std::size_t> posicion;
    {
        // The entries are moved out of r, so its "archivos" holds spent values until it is
        // replaced at the end.
        auto& viejas = static_cast<Json::object_t::Container&>(r["archivos"].get_ref<Json::object_t&>());
        entradas.reserve(viejas.size());
        posicion.reserve(viejas.size());
        for (auto& e : viejas) {
            posicion.emplace(e.first, entradas.size());
            entradas.emplace_back(e.first, std::move(e.second));
        }
    }
    // The keys are views into the strings of otra and the values are pointers into it, so nothing
    // is copied until an entry is taken. otra must stay unchanged meanwhile.
    std::unordered_map<std::string_view, const Json*> suyas;
    std::vector<std::string_view> nombres_suyos;
    if (de_otra)
        for (const auto& e : static_cast<const Json::object_t::Container&>(de_otra->get_ref<const Json::object_t&>())) {
            if (suyas.emplace(e.first, &e.second).second) nombres_suyos.push_back(e.first);
        }
    const std::unordered_set<std::string_view> omitidos(omitir.begin(), omitir.end());

    // Settles one name: omitted, replaced in place, appended or removed. Calling it again for the
    // same name gives the same content, so names present on both sides may be visited twice.
    auto tratar = [&](const std::string& nombre) {
        if (omitidos.contains(nombre)) return;
        const auto p = posicion.find(nombre);
        if (const auto s = suyas.find(nombre); s != suyas.end()) {
            if (p != posicion.end()) {
                entradas[p->second].second = *s->second;
            } else {
                posicion.emplace(nombre, entradas.size());
                entradas.emplace_back(nombre, *s->second);
            }
            return;
        }
        if (p == posicion.end()) return;
        // Read before the erase, which invalidates the iterator.
        const std::size_t hueco = p->second;
        posicion.erase(p);
        // The last entry fills the gap and its position is corrected; when the gap is already
        // last, only the pop is needed. With base a, b, c and otra a, d: a is replaced, c takes
        // the slot of b, c is then removed, and d is appended, giving a, d.
        if (hueco + 1 != entradas.size()) {
            entradas[hueco] = std::move(entradas.back());
            posicion[entradas[hueco].first] = hueco;
        }
        entradas.pop_back();
    };
    // The names are copied out first because tratar reorders and shrinks entradas, which would
    // break a loop running over it directly.
    std::vector<std::string> de_la_base;
    de_la_base.reserve(entradas.size());
    for (const auto& e : entradas) de_la_base.push_back(e.first);
    for (const auto& nombre : de_la_base) tratar(nombre);
    // After the names of the base, this pass appends what only otra has, in its own order.
    for (const auto nombre : nombres_suyos) tratar(std::string(nombre));

    Json archivos = Json::object();
    auto& nuevas = static_cast<Json::object_t::Container&>(archivos.get_ref<Json::object_t&>());
    nuevas.reserve(entradas.size());
    // Filled through the underlying container because the names are already distinct and need no
    // search.
    for (auto& e : entradas) nuevas.emplace_back(std::move(e.first), std::move(e.second));
    r["archivos"] = std::move(archivos);
    return std::optional<Json>(std::in_place, std::move(r));
}

// Always gives an object, empty when there is nothing usable, so callers can set keys without
// checking.
Json leer_valor(std::string_view archivo) {
    auto ruta = nucleo::ruta_datos(archivo);
    if (!ruta) return Json::object();
    // The callers write the object back: a file that cannot be read, or is not an object, is
    // remembered so that write sets it aside first instead of replacing it.
    auto b = nucleo::leer_bytes(*ruta);
    if (b.estado != nucleo::Carga::leido) return Json::object();
    if (auto v = json::analizar(b.datos); v && v->is_object()) return std::move(*v);
    nucleo::diag("configuracion", "{} no es un objeto: se aparta al guardar", ruta->string());
    // Leaves a mark for the later write, so the unusable content is set aside rather than lost.
    nucleo::marcar_sin_leer(*ruta);
    return Json::object();
}

// A failure is only logged and the caller is not told, so it does not suit data whose loss the
// user must hear about.
void guardar_valor(std::string_view archivo, const Json& objeto) {
    auto ruta = nucleo::ruta_datos(archivo);
    if (!ruta) return;
    if (auto r = nucleo::escribir_atomico(*ruta, json::escribir(objeto, json::Formato::bonito)); !r)
        nucleo::diag("configuracion", "{}", r.mensaje());
}

// ---- backup export and import ----------------------------------------------------------------

std::optional<Json> copia_completa(const Procesadores& procesadores) {
    // The export has one more section than the body taken for other uses: the local history. It is
    // empty only when there is no data folder.
    auto cuerpo = archivos_de_copia(procesadores);
    if (!cuerpo) return std::nullopt;
    Json copia = cabecera(*cuerpo);
    Json historial = historial_local();
    // Only the files of the history are taken. The key is written in either case, with null when
    // there are none.
    if (historial.is_object() && historial.contains("archivos")) copia["historial"] = historial["archivos"];
    else copia["historial"] = nullptr;
    // The mark that copia_de_texto demands; without it an exported file could not be imported
    // again.
    copia["tipo"] = kTipoCopia;
    return std::optional<Json>(std::in_place, std::move(copia));
}

std::string nombre_propuesto() {
    // The first part is translated, so the name follows the language in use. The date is the local
    // one.
    return idioma::traducir("Copia de Kestrun") + " " +
           nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d") + ".json";
}

// The technical reason of a failed write goes to the log, while the user gets a translated
// message.
Resultado<void> exportar_a(const fs::path& destino, const Procesadores& procesadores) {
    auto copia = copia_completa(procesadores);
    if (!copia) {
        // No data folder: the file still says which PC and when, with nothing of its files.
        copia = cabecera(nullptr);
        (*copia)["historial"] = nullptr;
        (*copia)["tipo"] = kTipoCopia;
    }
    if (auto r = nucleo::escribir_atomico(destino, json::escribir(*copia, json::Formato::compacto)); !r) {
        nucleo::diag("configuracion", "{}", r.mensaje());
        return fallo(idioma::traducir(kNoSeGuarda));
    }
    return nucleo::hecho();
}

// Accepts only text that is within the limit, parses as an object and carries the mark of a
// backup. All refusals share one message, whatever the reason.
Resultado<Json> copia_de_texto(std::string_view bytes, std::uint64_t tope) {
    auto no_es = [] { return fallo(idioma::traducir(kNoEsCopia)); };
    if (bytes.size() > tope) return no_es();
    auto j = json::analizar(bytes);
    if (!j || !j->is_object()) return no_es();
    auto tipo = j->find("tipo");
    if (tipo == j->end() || !tipo->is_string() || tipo->get_ref<const std::string&>() != kTipoCopia) return no_es();

    // Beyond the mark: a body this application could not have written is refused whole, so a
    // damaged or hand-made file changes nothing at all.
    if (auto a = j->find("archivos"); a != j->end()) {
        // A copy without "archivos" is accepted, but one where it is present and not an object is
        // refused, null included.
        if (!a->is_object()) return no_es();
        for (auto it = a->begin(); it != a->end(); ++it)
            if (nombre_hostil(it.key()) || entrada_grande(it.value())) return no_es();
    }
    // Null is valid here because copia_completa writes it when there is no history. The names and
    // sizes are held to the same rules as the files above.
    if (auto h = j->find("historial"); h != j->end() && !h->is_null()) {
        if (!h->is_object()) return no_es();
        for (auto it = h->begin(); it != h->end(); ++it)
            if (nombre_hostil(it.key()) || entrada_grande(it.value())) return no_es();
    }
    return std::move(*j);
}

Resultado<Json> exportar_copia(const Vecinos& v) {
    Dialogo d;
    d.guardar = true;
    d.titulo = idioma::traducir("Guardar la copia de Kestrun");
    d.nombre = nombre_propuesto();
    d.filtro = "JSON";
    d.extensiones = {"json"};
    auto elegido = v.shell->elegir_archivo(d);
    if (!elegido) return elegido.error();
    // An empty choice means the dialog was closed: the answer is null, neither a path nor an
    // error.
    if (!*elegido) return Json(nullptr);
    if (auto r = exportar_a(fs::path(**elegido)); !r) return r.error();
    // The chosen path is returned once the file has been written.
    return Json(**elegido);
}

Resultado<Json> importar_copia(const Vecinos& v) {
    Dialogo d;
    d.titulo = idioma::traducir("Elige la copia de Kestrun");
    d.filtro = "JSON";
    d.extensiones = {"json"};
    auto elegido = v.shell->elegir_archivo(d);
    if (!elegido) return elegido.error();
    if (!*elegido) return Json(nullptr);
    // The file is read and checked in full before anything on this PC is touched.
    auto copia = leer_copia(fs::path(**elegido));
    if (!copia) return copia.error();
    Servicios s;
    // These three are plain pointers borrowed from v, which has to outlive the call to
    // aplicar_importada.
    s.horas = v.horas.get();
    s.personajes = v.personajes.get();
    s.aimvyr = v.aimvyr.get();
    s.graficos = v.graficos;
    s.lectores = v.lectores;
    s.estado = v.estado;
    s.supabase = v.supabase;
    auto aplicada = aplicar_importada(*copia, s);
    if (!aplicada) return aplicada.error();
    return Json(*aplicada);
}

std::optional<fs::path> carpeta_seguridad() {
    auto datos = nucleo::carpeta_datos();
    if (!datos) return std::nullopt;
    return *datos / kCarpetaSeguridad;
}

// Takes a safety copy first and only then applies the import. Without a data folder or a complete
// safety copy it stops with nothing applied.
Resultado<Aplicada> aplicar_importada(const Json& copia, const Servicios& s) {
    auto datos = nucleo::carpeta_datos();
    auto raiz = carpeta_seguridad();
    if (!datos || !raiz) return fallo(idioma::traducir(kSinCarpeta));
    auto seguridad = tomar_seguridad(*datos, *raiz);
    if (!seguridad) return fallo(idioma::traducir(kSinSeguridad));
    // Only the newest safety copy is kept: the state right before the last import.
    std::error_code ec;
    // Runs only after the new safety copy is complete, so there is no moment without one.
    // Everything else in this folder is deleted, so nothing different should be stored in it.
    for (const auto& e : fs::directory_iterator(*raiz, ec))
        if (e.path() != *seguridad) fs::remove_all(e.path(), ec);

    auto r = aplicar_copia(copia, s);
    // A result can be a success and still count failed writes, so both are looked at. The log
    // names the folder with the earlier files; nothing is restored automatically.
    if (!r || r->escrituras_fallidas > 0)
        nucleo::diag("configuracion", "la importación no se completó: lo que había queda en {}", seguridad->string());
    return r;
}

// Keeps two failures apart for the user: a file that cannot be read, and one that was read but is
// not a backup.
Resultado<Json> leer_copia(const fs::path& ruta, std::uint64_t tope) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return fallo(idioma::traducir(kNoSeLee));
    std::string bytes;
    char bloque[65536];
    // One byte past the cap is enough to know the file is too large.
    while (bytes.size() <= tope) {
        // With a limit of 100000 the first round asks for 65536 bytes and the second for 100001 -
        // 65536 = 34465. A larger file thus ends at 100001 bytes, which copia_de_texto refuses.
        auto pedir = std::min<std::uint64_t>(sizeof bloque, tope + 1 - bytes.size());
        f.read(bloque, static_cast<std::streamsize>(pedir));
        bytes.append(bloque, static_cast<std::size_t>(f.gcount()));
        // A short read at the end of the file sets the fail state too, so the bytes are appended
        // before this test. Only bad() below marks a real reading error.
        if (!f) break;
    }
    if (f.bad()) return fallo(idioma::traducir(kNoSeLee));
    return copia_de_texto(bytes, tope);
}

}  // namespace configuracion
