// Applying a settings copy to this PC, file by file, and the cleaning of the launch settings a
// copy brings. Nothing of a copy is written as it arrives: each file is merged into this PC's own,
// paths are tested here, and the result must still read back through its owner's record.
#include <algorithm>
#include <stdexcept>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "biblioteca/opciones_lanzar.hpp"
#include "configuracion/configuracion.hpp"
#include "configuracion/copia.hpp"
#include "configuracion/copia_interna.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/seguro.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/rutas.hpp"
#include "supabase/supabase.hpp"

namespace configuracion {

namespace {

namespace json = nucleo::json;

constexpr const char* kSinDatos = "No se encuentra la carpeta de datos de Kestrun";

// Cut length handed to utf8::primeros for names, stores, option texts and game keys that a copy
// brings.
constexpr std::size_t kMaxTexto = 200;
constexpr std::size_t kMaxPendientes = 50;
// Counts the games looked at, including those whose options turn out unreadable, so it bounds the
// work and not just the result.
constexpr std::size_t kMaxJuegosOpciones = 5000;
constexpr std::size_t kMaxOpciones = 20;

// (file, key) pairs whose per-game maps are merged entry by entry.
constexpr std::pair<const char*, const char*> kMapasPorJuego[] = {
    {"clasificados.json", "marcas"},     {"opciones_lanzar.json", "juegos"}, {"opciones_lanzar.json", "cpu"},
    {"graficos_perfiles.json", "juegos"}, {"perfiles_juego.json", "juegos"},
};

// `base` extended by `otro`: a shared key takes `otro`'s value in place, new keys are appended.
void extender(Json& base, const Json& otro) {
    // The merge is one level deep: {"a":{"x":1}} extended by {"a":{"y":2}} gives {"a":{"y":2}}.
    // Maps whose inner entries must survive are therefore joined beforehand through
    // kMapasPorJuego.
    if (!otro.is_object()) return;
    // Per-game maps hold one key per game: looked up in a hash, not searched one by one.
    json::Indice claves(base);
    for (auto it = otro.begin(); it != otro.end(); ++it) claves[it.key()] = it.value();
}

// Gives no path both for a value that is not a string and for text that ruta_local refuses, so
// callers need a single test.
std::optional<fs::path> ruta_de_texto(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    auto r = plataforma::ruta_local(v.get_ref<const std::string&>());
    if (!r) return std::nullopt;
    return *r;
}

// The error_code overload does not throw on a path the system cannot query: it counts as absent.
bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// ---- owners' typed readers ----

// What must still read back after a merge: the records whose owners are built. A file without
// one here is written as merged.
using Lector = bool (*)(const Json&);

// Returns a pointer to a static, valid for the rest of the program; null means the file has no
// reader here and aplicar_archivo asks `s.lectores` instead.
const Lector* lector_de(std::string_view nombre) {
    static const Lector general = [](const Json& j) { return j.is_object() && json::a_registro<Ajustes>(j).ok(); };
    static const Lector contribuir = [](const Json& j) {
        return j.is_object() && json::a_registro<supabase::Ajustes>(j).ok();
    };
    if (nombre == "general.json") return &general;
    if (nombre == "contribuir.json") return &contribuir;
    return nullptr;
}

// ---- file-specific cleaning ----

// A backups or recordings folder is kept only when it exists here (or its parent does) and is
// not a protected place.
void regla_carpeta(Json& nuevo) {
    // A null `carpeta` passes untouched, as it names no place to test.
    auto it = nuevo.find("carpeta");
    if (it == nuevo.end() || it->is_null()) return;
    bool vale = false;
    if (auto ruta = ruta_de_texto(*it)) {
        // The parent is enough because the folder itself may not have been created yet:
        // D:/Videos/Juegos passes when just D:/Videos exists. comprobar_carpeta answers with an
        // objection, hence the negation.
        vale = (existe(*ruta) || existe(ruta->parent_path())) &&
               !plataforma::seguro::comprobar_carpeta(it->get_ref<const std::string&>());
    }
    // The key is removed, not set to null: extender then finds nothing to copy and this PC's own
    // folder stays.
    if (!vale) json::quitar_clave(nuevo, "carpeta");
}

// Stricter than regla_carpeta: the folder itself must exist, a parent will not do, and it must
// also pass archivo_sensible.
bool carpeta_manual_valida(const Json& v) {
    auto ruta = ruta_de_texto(v);
    return ruta && existe(*ruta) && !plataforma::seguro::comprobar_carpeta(v.get_ref<const std::string&>()) &&
           !plataforma::seguro::archivo_sensible(ruta->string());
}

void regla_manuales(Json& nuevo) {
    auto it = nuevo.find("manuales");
    if (it == nuevo.end() || !it->is_object()) return;
    Json limpio = Json::object();
    for (auto e = it->begin(); e != it->end(); ++e) {
        // A value that is not a list leaves this empty, just like a list whose folders all fail,
        // and the game is then dropped from the map.
        Json carpetas = Json::array();
        if (e->is_array())
            for (const auto& c : *e)
                if (carpeta_manual_valida(c)) carpetas.push_back(c);
        if (!carpetas.empty()) limpio[e.key()] = std::move(carpetas);
    }
    *it = std::move(limpio);
}

// ---- graphics settings stay pending for their area ----

void pendientes_graficos(const Json& nuevo, const Servicios& s) {
    // The copy's graphics values are not merged into graficos_juegos.json. Each game that differs
    // from this PC becomes an entry in graficos_pendientes.json, replacing an earlier pending one
    // for the same game, and the graphics area is then told to synchronise.
    Json locales = leer_valor("graficos_juegos.json");
    Json pendientes = leer_valor("graficos_pendientes.json");
    // A clock set before 1970 gives negative seconds, which the cast would turn into a huge
    // number; the max makes them 0.
    const auto ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    json::Indice propios(locales);
    // Entries assigned through this index land in `pendientes` itself, which is what gets saved
    // after the loop.
    json::Indice ya_pendientes(pendientes);
    for (auto it = nuevo.begin(); it != nuevo.end(); ++it) {
        const Json& valores = campo(*it, "valores");
        if (!it->is_object() || !valores.is_object()) continue;
        // A game whose values already match this PC's has nothing to wait for. `gpu` takes no part
        // in the comparison.
        if (const Json* l = propios.buscar(it.key()); l && json::equivalentes(campo(*l, "valores"), valores))
            continue;
        Json entrada = Json::object();
        entrada["gpu"] = campo(*it, "gpu");
        entrada["valores"] = valores;
        entrada["traido"] = ahora;
        ya_pendientes[it.key()] = std::move(entrada);
    }
    guardar_valor("graficos_pendientes.json", pendientes);
    s.graficos->sincronizar_graficos();
}

// Save folders that arrive with a settings copy are not this PC's word: they stay listed in
// `manuales_importadas` until the user adds them here, and until then a copy made elsewhere does
// not write into them. Folders this PC already had (and had confirmed) stay confirmed.
void marcar_importadas(Json& resultado, const std::optional<Json>& local) {
    // get_ref throws on anything but a string, so each use below tests is_string first.
    auto clave_de = [](const Json& c) { return nucleo::texto::minusculas(c.get_ref<const std::string&>()); };
    // Per game, the lower-case folders this PC lists in `manuales` and does not list in
    // `manuales_importadas`. With local folders D:/A and D:/B, of which D:/B is imported, only
    // d:/a is confirmed; if the merged list is D:/A, D:/B, D:/C, the new imported list is D:/B,
    // D:/C.
    std::map<std::string, std::set<std::string>> confirmadas;
    if (local && local->is_object()) {
        const Json& mias = campo(*local, "manuales");
        const Json& pendientes = campo(*local, "manuales_importadas");
        if (mias.is_object())
            for (auto e = mias.begin(); e != mias.end(); ++e) {
                if (!e->is_array()) continue;
                std::set<std::string> sin;
                if (pendientes.is_object())
                    if (auto p = pendientes.find(e.key()); p != pendientes.end() && p->is_array())
                        for (const auto& c : *p)
                            if (c.is_string()) sin.insert(clave_de(c));
                for (const auto& c : *e)
                    if (c.is_string() && !sin.count(clave_de(c))) confirmadas[e.key()].insert(clave_de(c));
            }
    }
    Json importadas = Json::object();
    // Read from the merged result, so this must run after the merge, while `local` still holds the
    // state from before it.
    const Json& manuales = campo(resultado, "manuales");
    if (manuales.is_object())
        for (auto e = manuales.begin(); e != manuales.end(); ++e) {
            if (!e->is_array()) continue;
            Json lista = Json::array();
            for (const auto& c : *e)
                if (c.is_string() && !confirmadas[e.key()].count(clave_de(c))) lista.push_back(c);
            if (!lista.empty()) importadas[e.key()] = std::move(lista);
        }
    // The list is recomputed whole, so a `manuales_importadas` that came inside the copy has no
    // say: it is overwritten here or removed.
    if (importadas.empty()) json::quitar_clave(resultado, "manuales_importadas");
    else resultado["manuales_importadas"] = std::move(importadas);
}

// ---- one file ----

enum class Efecto { hecho, no_escrito, ilegible };

// One entry of the copy merged into this PC's file. Without `escribir` nothing is touched: the
// merged file is only put to its owner's reader, so a file that would not read is known before
// any file of the copy is written.
Efecto aplicar_archivo(const fs::path& datos, const std::string& nombre, const Json& valor, const Servicios& s,
                       bool escribir) {
    // A name outside the copy's list counts as done, so it shows up neither among the omitted
    // files nor among the failed writes.
    if (!archivo_de_la_copia(nombre)) return Efecto::hecho;
    Json nuevo;
    if (archivo_reducido(nombre)) {
        if (!valor.is_object()) return Efecto::hecho;
        nuevo = reducir(nombre, valor);
    } else {
        nuevo = valor;
    }
    // Leaves before the merge below: the trial pass has nothing to check for this file, and the
    // writing pass only queues its values.
    if (nombre == "graficos_juegos.json") {
        if (escribir && nuevo.is_object()) pendientes_graficos(nuevo, s);
        return Efecto::hecho;
    }
    // The general settings' own lock, and contribuir.json's owner's, keep their writers out while
    // the file is merged and written.
    std::optional<supabase::BloqueoInstalacion> instalacion;
    // The guards sit in optionals so that a lock taken inside an `if` lasts until the function
    // returns. The order is fixed: the owner's lock first, the file's mutex after it.
    if (nombre == "contribuir.json") instalacion.emplace(*s.supabase);
    std::optional<Cache::Guardia> general;
    if (nombre == "general.json") general.emplace(bloquear_general(*s.estado));

    const fs::path ruta = datos / fs::path(nombre);
    // The error is not examined here; a folder that could not be made surfaces as a failed write
    // further down.
    std::error_code ec;
    fs::create_directories(ruta.parent_path(), ec);
    // Held from the read to the write: a change saved in between by another holder of this mutex
    // would otherwise be overwritten with the older content.
    std::lock_guard<std::mutex> bloqueo(nucleo::cerrojo_archivo(ruta));
    const std::optional<Json> local = leer_json_crudo(ruta);

    Json resultado;
    if (nuevo.is_object()) {
        // All the cleaning works on the copy's side before the merge, so what it removes cannot
        // replace this PC's value, which stays as it was.
        quitar_secretos(nombre, nuevo);
        if (nombre == "savevyr.json" || nombre == "replayvyr.json") regla_carpeta(nuevo);
        if (nombre == "savevyr.json") regla_manuales(nuevo);
        // Stands in for a missing local file, so the lookups in it find no object or list. It must
        // outlive the references `l` and `mio`, which may point to it.
        const Json vacio = nullptr;
        const Json& l = local ? *local : vacio;
        if (nombre == "sin_launcher.json") limpiar_sin_launcher(nuevo, l);
        if (nombre == "opciones_lanzar.json") limpiar_opciones_lanzar(nuevo, l, s.procesadores ? s.procesadores() : 0);

        // Without this step extender would replace the whole map. Local {"a":1,"b":2} with the
        // copy's {"b":3,"c":4} becomes {"a":1,"b":3,"c":4}, so "a" is not lost. If this PC has no
        // such map, the copy's stays as it is.
        for (const auto& [archivo, clave] : kMapasPorJuego) {
            if (nombre != archivo) continue;
            const Json& suyo = campo(nuevo, clave);
            const Json& mio = local ? campo(*local, clave) : vacio;
            if (!suyo.is_object() || !mio.is_object()) continue;
            Json unido = mio;
            extender(unido, suyo);
            nuevo[clave] = std::move(unido);
        }
    } else if (nombre == "general.json" && !nuevo.is_null()) {
        // A general.json that is not a settings object at all has nothing to give this PC.
        return Efecto::hecho;
    }

    // When either side is not an object, for example with no local file or with a list in the
    // copy, there is nothing to join and the copy's value stands whole.
    if (local && local->is_object() && nuevo.is_object()) {
        resultado = *local;
        extender(resultado, nuevo);
    } else {
        resultado = nuevo;
    }
    // Set after the merge, so it holds whatever either side said.
    if (nombre == "general.json") resultado["bienvenida"] = true;
    if (nombre == "savevyr.json" && resultado.is_object()) marcar_importadas(resultado, local);

    const Lector* propio = lector_de(nombre);
    // The two files with a reader here never reach `s.lectores`. For the rest, an empty answer
    // means that nobody knows the file, and it is accepted. `s.lectores` is dereferenced without a
    // test, so it must be set.
    const bool se_lee = propio ? (*propio)(resultado) : s.lectores->lee(nombre, resultado).value_or(true);
    if (!se_lee) {
        nucleo::diag("configuracion", "{} de la copia no se lee como tal: se queda el de este PC", nombre);
        return Efecto::ilegible;
    }
    // The trial pass ends here, with the verdict of the same merge that the writing pass will do
    // again.
    if (!escribir) return Efecto::hecho;

    if (auto r = nucleo::escribir_atomico(ruta, json::escribir(resultado, json::Formato::bonito)); !r) {
        nucleo::diag("configuracion", "{}", r.mensaje());
        return Efecto::no_escrito;
    }
    return Efecto::hecho;
}

// ---- launch settings ----

struct Opcion {
    std::string texto;
    bool activa = false;
};

// Accepts both stored shapes, {"texto":"-novid","activa":true} and ["-novid",true]. A single
// malformed entry rejects the whole list: the copy's game is then skipped, while a rejected local
// list counts as empty.
std::optional<std::vector<Opcion>> leer_opciones(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<Opcion> r;
    for (const auto& e : v) {
        if (e.is_object()) {
            const Json& t = campo(e, "texto");
            const Json& a = campo(e, "activa");
            if (!t.is_string() || !a.is_boolean()) return std::nullopt;
            r.push_back({t.get<std::string>(), a.get<bool>()});
        } else if (e.is_array() && e.size() == 2 && e[0].is_string() && e[1].is_boolean()) {
            r.push_back({e[0].get<std::string>(), e[1].get<bool>()});
        } else {
            return std::nullopt;
        }
    }
    return r;
}

// Texts compared without ASCII case, looked up by their lower-case form.
using SinMayusculas = std::unordered_set<std::string>;

// `vistos` must already hold the lower-case form of what is in `lista`; insert reports true just
// the first time, so C:/Juegos and c:/juegos give one entry, in the spelling that came first.
void agregar_pendiente(Json& lista, SinMayusculas& vistos, const std::string& item) {
    if (vistos.insert(nucleo::texto::minusculas_ascii(item)).second) lista.push_back(item);
}

}  // namespace

// `omitidos` appears only when some file was left out, and `escrituras_fallidas` is not passed on
// at all.
void to_json(Json& j, const Aplicada& a) {
    j = Json::object();
    j["interfaz"] = a.interfaz;
    j["equipo"] = a.equipo;
    j["fecha"] = a.fecha;
    if (!a.omitidos.empty()) j["omitidos"] = a.omitidos;
}

// A filler for `Servicios::lectores` when no area offers readers: its empty answer makes
// aplicar_archivo accept the merged file. All callers share one stateless instance.
std::shared_ptr<LectoresDatos> sin_lectores() {
    class Ninguno final : public LectoresDatos {
    public:
        std::optional<bool> lee(std::string_view, const Json&) override { return std::nullopt; }
    };
    static const auto ninguno = std::make_shared<Ninguno>();
    return ninguno;
}

// Tests an argument in two forms: `nombre`, without its leading dashes or slashes and cut at the
// first = or :, and `bajo`, the whole text in lower case. "--Renderer-Cmd-Prefix=x" becomes
// "renderer-cmd-prefix" and is refused by its ending; "--inspect-brk=9229" becomes "inspect-brk"
// and is refused by its beginning.
bool argumento_peligroso(std::string_view argumento) {
    const std::string bajo = nucleo::texto::minusculas(argumento);
    std::string_view nombre = bajo;
    while (!nombre.empty() && (nombre.front() == '-' || nombre.front() == '/')) nombre.remove_prefix(1);
    if (auto corte = nombre.find_first_of("=:"); corte != std::string_view::npos) nombre = nombre.substr(0, corte);

    // The size is compared first because the unsigned subtraction would wrap around for a name
    // shorter than the suffix.
    auto termina = [&](std::string_view s) { return nombre.size() >= s.size() && nombre.substr(nombre.size() - s.size()) == s; };
    auto empieza = [&](std::string_view s) { return nombre.substr(0, s.size()) == s; };
    if (termina("-launcher") || termina("cmd-prefix")) return true;
    for (std::string_view s : {"inspect", "remote-debugging", "load-extension", "js-flags"})
        if (empieza(s)) return true;
    if (nombre == "browser-subprocess-path") return true;
    // Compared whole, since a partial match on "sh" would also refuse an argument such as
    // "-shadows".
    for (std::string_view s : {"cmd", "powershell", "pwsh", "wscript", "cscript", "mshta", "rundll32", "regsvr32", "bash", "sh"})
        if (bajo == s) return true;
    // Searched anywhere in the full text, not in `nombre`: cutting "c:/x/a.exe" at its colon would
    // leave just "c". The price is that a value merely containing such an ending, like
    // "-log=a.exe.txt", is refused too.
    for (std::string_view s : {".exe", ".bat", ".cmd", ".ps1", ".vbs", ".scr", ".lnk"})
        if (bajo.find(s) != std::string::npos) return true;
    return false;
}

// Edits the copy's side `a` so that it adds no game and no folder by itself: both lists are
// replaced with this PC's, and whatever is new goes to `pendientes`.
void limpiar_sin_launcher(Json& a, const Json& l) {
    std::vector<std::string> nuevos_exes;
    std::vector<std::string> nuevas_carpetas;

    if (auto juegos = a.find("juegos"); juegos != a.end() && juegos->is_array()) {
        // Starting from this PC's list means that the copy can neither add nor remove a game here;
        // all it can change is the name and the store of one already present.
        Json lista = campo(l, "juegos").is_array() ? campo(l, "juegos") : Json::array();
        // The first local game of each executable, by its lower-case form.
        std::unordered_map<std::string, std::size_t> por_exe;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            const Json& suyo = campo(lista[i], "exe");
            if (lista[i].is_object() && suyo.is_string())
                por_exe.emplace(nucleo::texto::minusculas_ascii(suyo.get_ref<const std::string&>()), i);
        }
        for (const auto& g : *juegos) {
            const std::string exe = texto_de(campo(g, "exe"));
            // Three outcomes: a known executable takes the copy's name and store, an unknown but
            // valid one waits as pending, and the rest are dropped.
            if (auto m = por_exe.find(nucleo::texto::minusculas_ascii(exe)); m != por_exe.end()) {
                Json& propio = lista[m->second];
                for (const char* clave : {"nombre", "tienda"})
                    if (const Json& v = campo(g, clave); v.is_string())
                        propio[clave] = nucleo::utf8::primeros(v.get_ref<const std::string&>(), kMaxTexto);
            } else if (opciones_lanzar::exe_de_juego_valido(exe)) {
                nuevos_exes.push_back(exe);
            }
        }
        *juegos = std::move(lista);
    }

    if (auto carpetas = a.find("carpetas"); carpetas != a.end() && carpetas->is_array()) {
        Json lista = campo(l, "carpetas").is_array() ? campo(l, "carpetas") : Json::array();
        SinMayusculas propias;
        for (const auto& x : lista)
            if (x.is_string()) propias.insert(nucleo::texto::minusculas_ascii(x.get_ref<const std::string&>()));
        for (const auto& c : *carpetas) {
            if (!c.is_string()) continue;
            const std::string& texto = c.get_ref<const std::string&>();
            if (propias.count(nucleo::texto::minusculas_ascii(texto))) continue;
            // Proposed only if the folder exists on this PC. The text is kept as it came, not the
            // resolved path.
            if (auto ruta = ruta_de_texto(c); ruta && es_carpeta(*ruta)) nuevas_carpetas.push_back(texto);
        }
        *carpetas = std::move(lista);
    }

    // Only the type of the entries is filtered; at the merge this list then takes the place of
    // this PC's.
    if (auto quitadas = a.find("quitadas"); quitadas != a.end() && quitadas->is_array()) {
        Json textos = Json::array();
        for (const auto& q : *quitadas)
            if (q.is_string()) textos.push_back(q);
        *quitadas = std::move(textos);
    }

    // Built anew from this PC's pending entries, so a `pendientes` list inside the copy is
    // discarded.
    Json pendientes = Json::array();
    SinMayusculas vistos;
    if (const Json& propios = campo(l, "pendientes"); propios.is_array())
        for (const auto& p : propios)
            if (p.is_string()) {
                pendientes.push_back(p);
                vistos.insert(nucleo::texto::minusculas_ascii(p.get_ref<const std::string&>()));
            }
    // The order decides what the cap removes, as the trimming takes from the end: 48 local
    // entries, 2 new executables and 3 new folders make 53, and the 3 folders go.
    for (const auto& e : nuevos_exes) agregar_pendiente(pendientes, vistos, e);
    for (const auto& c : nuevas_carpetas) agregar_pendiente(pendientes, vistos, c);
    while (pendientes.size() > kMaxPendientes) pendientes.erase(pendientes.size() - 1);
    a["pendientes"] = std::move(pendientes);
}

// Cleans the copy's launch options and processor settings in place. An option keeps its text but
// not its switch: it arrives on only if this PC already has the same text on.
void limpiar_opciones_lanzar(Json& a, const Json& l, std::uint32_t procesadores) {
    if (auto juegos = a.find("juegos"); juegos != a.end()) {
        if (!juegos->is_object()) {
            *juegos = Json::object();
        } else {
            Json r = Json::object();
            // Both sides found by hash: the objects' own search per game made this the square of
            // the number of games.
            json::Indice indice(r);
            // The keys are views into `l`, which must stay unchanged while this map is in use.
            std::unordered_map<std::string_view, const Json*> locales;
            if (const Json& l_juegos = campo(l, "juegos"); l_juegos.is_object())
                for (auto it = l_juegos.begin(); it != l_juegos.end(); ++it) locales.emplace(it.key(), &*it);
            std::size_t examinados = 0;
            for (auto it = juegos->begin(); it != juegos->end() && examinados < kMaxJuegosOpciones; ++it, ++examinados) {
                auto copia = leer_opciones(*it);
                if (!copia) continue;
                std::vector<Opcion> propias;
                if (auto p = locales.find(it.key()); p != locales.end())
                    propias = leer_opciones(*p->second).value_or(std::vector<Opcion>{});
                Json guardadas = Json::array();
                for (const auto& o : *copia) {
                    if (guardadas.size() >= kMaxOpciones) break;
                    // Cut before the tests, so the text that is split, checked and compared is
                    // exactly the one stored.
                    std::string texto = nucleo::utf8::primeros(o.texto, kMaxTexto);
                    if (texto.empty()) continue;
                    // One refused argument discards the whole option: "-novid --inspect" is not
                    // kept as "-novid".
                    auto argumentos = opciones_lanzar::partir_argumentos(texto);
                    if (std::any_of(argumentos.begin(), argumentos.end(),
                                    [](const std::string& x) { return argumento_peligroso(x); }))
                        continue;
                    // The text must match exactly, case included. If this PC has "-novid" on and
                    // the copy brings "-novid" and "-high", both on, the result is "-novid" on and
                    // "-high" off.
                    bool activa = std::any_of(propias.begin(), propias.end(),
                                              [&](const Opcion& p) { return p.activa && p.texto == texto; });
                    Json e = Json::object();
                    e["texto"] = std::move(texto);
                    e["activa"] = activa;
                    guardadas.push_back(std::move(e));
                }
                // A game left without options is not added, so at the later merge this PC's list
                // for it survives; one that is added replaces that list whole. If two keys become
                // equal once cut, the later one wins.
                if (!guardadas.empty()) indice[nucleo::utf8::primeros(it.key(), kMaxTexto)] = std::move(guardadas);
            }
            *juegos = std::move(r);
        }
    }

    if (auto cpu = a.find("cpu"); cpu != a.end() && cpu->is_object()) {
        // Thread choices make sense only for the same number of threads. With `n` at 8, an entry
        // marked `de_hilos` 16 loses its `hilos` but keeps its `prioridad`; an entry without a
        // numeric mark keeps both.
        const std::uint32_t n = procesadores_acotados(procesadores);
        Json r = Json::object();
        for (auto it = cpu->begin(); it != cpu->end(); ++it) {
            if (!it->is_object()) continue;
            Json e = *it;
            if (auto d = e.find("de_hilos"); d != e.end()) {
                // Copied because removing the key destroys the value that `d` points to.
                const Json de_hilos = *d;
                json::quitar_clave(e, "de_hilos");
                if (es_sin_signo(de_hilos) && sin_signo(de_hilos) != n) e["hilos"] = Json::array();
            }
            const Json& prioridad = campo(e, "prioridad");
            const Json& hilos = campo(e, "hilos");
            // Both answers are worked out before `e` is moved away, since `prioridad` and `hilos`
            // may refer to its insides. An entry with neither is left out.
            const bool con_prioridad = prioridad.is_string() && !prioridad.get_ref<const std::string&>().empty();
            const bool con_hilos = hilos.is_array() && !hilos.empty();
            // The keys of an object are unique: appended without a search.
            if (con_prioridad || con_hilos) json::anadir_nueva(r, it.key(), std::move(e));
        }
        *cpu = std::move(r);
    }
}

// Applies the history, then the files, then the settings that need more than a file. Only a
// missing data folder gives a failed result; later failures are logged and the rest goes on, most
// of them counted in `escrituras_fallidas`.
Resultado<Aplicada> aplicar_copia(const Json& copia, const Servicios& s) {
    // These three are set-up mistakes, not bad copies, so they throw, and do so before anything is
    // written.
    if (!s.graficos) throw std::logic_error("applying a copy needs the graphics area");
    if (!s.estado) throw std::logic_error("applying a copy needs the settings state");
    if (!s.supabase) throw std::logic_error("applying a copy needs the backend client's state");
    auto datos = nucleo::carpeta_datos();
    if (!datos) return nucleo::fallo(idioma::traducir(kSinDatos));

    Aplicada aplicada;
    if (const Json& h = campo(copia, "historial"); h.is_object()) aplicar_historial(h, s.horas, s.personajes, s.aimvyr);

    if (const Json& archivos = campo(copia, "archivos"); archivos.is_object()) {
        auto aplicar = [&](const std::string& nombre, const Json& valor, bool escribir) {
            // The exception releases the locks held by aplicar_archivo on its way here. In the
            // trial pass the file then joins `omitidos`; in the writing pass it counts as a failed
            // write.
            try {
                return aplicar_archivo(*datos, nombre, valor, s, escribir);
            } catch (const std::exception& e) {
                // A value no rule foresaw: that file keeps this PC's content.
                nucleo::diag("configuracion", "{} de la copia no se aplica: {}", nombre, e.what());
                return Efecto::ilegible;
            }
        };
        // Every file is read by its owner's reader first; one that would not read is named and
        // left out, and the others are applied as if it had not come.
        for (auto it = archivos.begin(); it != archivos.end(); ++it)
            if (aplicar(it.key(), it.value(), false) == Efecto::ilegible) aplicada.omitidos.push_back(it.key());
        for (auto it = archivos.begin(); it != archivos.end(); ++it) {
            if (std::find(aplicada.omitidos.begin(), aplicada.omitidos.end(), it.key()) != aplicada.omitidos.end()) continue;
            // The merge is done again from the file as it is now, which may have changed since the
            // trial, so an unreadable result is still possible here and counts as a failure.
            if (aplicar(it.key(), it.value(), true) != Efecto::hecho) ++aplicada.escrituras_fallidas;
        }
    }

    // The general settings as the file now says, through the record's own rules.
    if (auto leido = leer_json_crudo(*datos / "general.json")) {
        if (auto ajustes = json::a_registro<Ajustes>(*leido)) {
            // One lock covers both the save and the update of the settings in memory, and it ends
            // with this block, before leer_general is called further down.
            auto g = bloquear_general(*s.estado);
            if (auto r = guardar_ajustes(*ajustes); !r) {
                nucleo::diag("configuracion", "{}", r.mensaje());
                ++aplicada.escrituras_fallidas;
            }
            *g = *ajustes;
        }
    }

    // An omitted contribuir.json must not act through its switch either, so the step below is
    // skipped for it.
    const bool contribuir_omitido =
        std::find(aplicada.omitidos.begin(), aplicada.omitidos.end(), "contribuir.json") != aplicada.omitidos.end();
    if (const Json& activado = campo(campo(campo(copia, "archivos"), "contribuir.json"), "activado");
        activado.is_boolean() && !contribuir_omitido)
        if (auto r = supabase::poner_contribuir(*s.supabase, activado.get<bool>()); !r) {
            nucleo::diag("configuracion", "{}", r.mensaje());
            ++aplicada.escrituras_fallidas;
        }

    // The general settings are asked again here so that `bandeja` is the value after the merge. A
    // failure is logged but not counted in `escrituras_fallidas`.
    if (const Json& con = campo(copia, "con_windows"); con.is_boolean())
        if (auto r = poner_con_windows(*s.estado, leer_general(*s.estado).bandeja, con.get<bool>()); !r)
            nucleo::diag("configuracion", "iniciar con el sistema: {}", r.mensaje());

    if (const Json& interfaz = campo(copia, "interfaz"); !interfaz.is_null()) {
        if (auto r = guardar_interfaz(interfaz); !r) {
            nucleo::diag("configuracion", "{}", r.mensaje());
            ++aplicada.escrituras_fallidas;
        }
        // Handed back even when saving it failed, so the caller still receives the copy's
        // interface settings.
        aplicada.interfaz = interfaz;
    }

    if (const Json& equipo = campo(copia, "equipo"); equipo.is_string()) aplicada.equipo = equipo.get<std::string>();
    // A date of another type is ignored and the field keeps its initial value.
    if (const Json& fecha = campo(copia, "fecha"); es_sin_signo(fecha)) aplicada.fecha = sin_signo(fecha);
    return aplicada;
}

}  // namespace configuracion
