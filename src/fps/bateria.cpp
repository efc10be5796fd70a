/*
 * Builds one list of device batteries from sources that overlap and answer at different speeds.
 * baterias returns cached readings, and reading a cache is what starts its background refresh when
 * one is due; a fast cache serves the headset reader and a slow one the other device sources.
 * combinar merges both with what the phones report, dropping the less preferred of two entries
 * that seem to be one device. The readers reach the shared Estado through weak pointers, which
 * crear_estado sets up. Diagnostic logs are kept alongside, written by anotar_registro and
 * gathered by texto_registros.
 */
#include "fps/bateria.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

#include "fps/bateria_hid.hpp"
#include "hw/bateria.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/inventario.hpp"

namespace bateria {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A phone that has not reported for this long has left.
constexpr auto kMovilCaducado = 10s;
// The logs never hold more than a little over their cap; anything longer is not ours.
constexpr std::size_t kMaximoLectura = 64 * 1024;

}  // namespace

// Owned through a shared_ptr: the caches' readers point back to it weakly, since strong pointers
// would form a cycle of state, cache and reader that never frees. m_moviles guards moviles; the
// caches have locks of their own.
struct Estado {
    std::shared_ptr<CacheLecturas> rapida;
    std::shared_ptr<CacheLecturas> lenta;
    std::mutex m_moviles;
    std::map<std::string, EstadoMovil> moviles;
    Registros registros;
    LectorCascos cascos;
};

namespace {

// The readers reach the state that owns their cache without keeping it: a reading still running
// when the state goes finds nothing and reads nothing.
class LectorLentas final : public Lector {
public:
    explicit LectorLentas(std::weak_ptr<Estado> e) : e_(std::move(e)) {}
    std::vector<Bateria> leer() override {
        auto e = e_.lock();
        return e ? leer_lentas(e->registros) : std::vector<Bateria>{};
    }

private:
    std::weak_ptr<Estado> e_;
};

class LectorRapidas final : public Lector {
public:
    explicit LectorRapidas(std::weak_ptr<Estado> e) : e_(std::move(e)) {}
    std::vector<Bateria> leer() override {
        auto e = e_.lock();
        return e ? e->cascos.leer(*plataforma::hid::acceso(), e->registros) : std::vector<Bateria>{};
    }

private:
    std::weak_ptr<Estado> e_;
};

bool contiene(std::string_view a, std::string_view b) { return a.find(b) != std::string_view::npos; }

// Trimmed first, or a leading space would give an empty word: " Acme Pad" gives "acme". With no
// blank inside, fin is npos and the whole name is kept.
std::string primera_palabra(std::string_view nombre) {
    auto t = nucleo::texto::recortar(nombre);
    auto fin = t.find_first_of(" \t\r\n");
    return nucleo::texto::minusculas(t.substr(0, fin));
}

// Only the fixed names in kRegistros pass, so a caller's text cannot become a path outside the log
// folder.
bool nombre_de_registro(std::string_view archivo) {
    return std::any_of(std::begin(kRegistros), std::end(kRegistros), [&](const char* r) { return archivo == r; });
}

}  // namespace

void to_json(Json& j, const Bateria& b) {
    j = Json::object();
    j["id"] = b.id;
    j["tipo"] = b.tipo;
    j["nombre"] = b.nombre;
    j["nivel"] = b.nivel ? Json(*b.nivel) : Json(nullptr);
    j["cargando"] = b.cargando;
    j["micro"] = b.micro ? Json(*b.micro) : Json(nullptr);
    j["aviso"] = b.aviso ? Json(*b.aviso) : Json(nullptr);
}

std::string id_bateria(std::string_view prefijo, std::string_view nombre) {
    return std::string(prefijo) + ":" + nucleo::texto::minusculas(nombre);
}

std::optional<std::string> tipo_por_nombre(std::string_view nombre) {
    struct Tabla {
        const char* tipo;
        std::vector<const char*> palabras;
    };
    // Order matters: the first table with a matching word wins, so a name with both "gamepad" and
    // "keyboard" is a mando. Words match anywhere in the name, even inside a longer word, and must
    // be written in lower case because the name is lowered before the search.
    static const std::array<Tabla, 4> kTablas{{
        {"mando", {"controller", "gamepad", "mando", "dualsense", "dualshock", "xbox", "joy-con", "pro controller"}},
        {"cascos",
         {"headset", "headphone", "auricular", "cascos", "buds", "airpods", "void", "hs70", "hs80", "kraken", "barracuda",
          "blackshark", "arctis", "cloud", "wh-", "wf-", "earbuds", "hands-free", "handsfree"}},
        {"teclado",
         {"keyboard", "teclado", "keys", "blackwidow", "huntsman", "deathstalker", "ornata", "cynosa", "k70", "k100", "apex"}},
        {"raton",
         {"mouse", "ratón", "raton", "basilisk", "deathadder", "viper", "naga", "orochi", "cobra", "mamba", "lancehead",
          "atheris", "pro click", "mx master", "mx anywhere", "g pro", "g502", "g305", "superlight", "harpoon", "dark core",
          "m65"}},
    }};
    const std::string n = nucleo::texto::minusculas(nombre);
    for (const auto& t : kTablas)
        for (const char* p : t.palabras)
            if (contiene(n, p)) return std::string(t.tipo);
    return std::nullopt;
}

// Lower is preferred: combinar drops an entry when one of lower rank has a matching name. A prefix
// not listed here, such as "ps", gets 0 and so is preferred to the four listed.
int rango_origen(std::string_view id) {
    auto prefijo = id.substr(0, id.find(':'));
    if (prefijo == "bt") return 1;
    if (prefijo == "hid") return 2;
    if (prefijo == "8bitdo") return 3;
    if (prefijo == "casco") return 4;
    return 0;
}

// ---- caches -----------------------------------------------------------------------------------

CacheLecturas::CacheLecturas(std::shared_ptr<Lector> lector, std::chrono::milliseconds intervalo,
                             std::chrono::milliseconds gracia)
    : lector_(std::move(lector)), intervalo_(intervalo), gracia_(gracia) {}

// Answers with what is already stored: the entries are copied before a refresh may start, so its
// result shows in a later call and the very first call gets an empty list.
std::vector<Bateria> CacheLecturas::leer_cache() {
    std::unique_lock g(m_);
    std::vector<Bateria> copia;
    copia.reserve(entradas_.size());
    for (const auto& [b, visto] : entradas_) copia.push_back(b);
    const auto ahora = nucleo::reloj::monotono();
    if (!inicio_refresco_) {
        // With a 2 s interval, a call 1 s after the last reading starts nothing and one at 2 s
        // does. empezar unlocks g, so no guarded member may be touched after it.
        if (!actualizado_ || ahora - *actualizado_ >= intervalo_) empezar(g);
    } else if (ahora - *inicio_refresco_ >= kRefrescoAtascado && abandonados_ < 2) {
        // The stuck one is left to end on its own; its late result will be thrown away.
        ++abandonados_;
        // At most two stuck refreshes are left behind at a time. Beyond that the cache goes on
        // answering with its old entries until one of them ends, so blocked readers cannot pile
        // up.
        empezar(g);
    }
    return copia;
}

void CacheLecturas::empezar(std::unique_lock<std::mutex>& g) {
    const std::uint64_t generacion = ++generacion_;
    inicio_refresco_ = nucleo::reloj::monotono();
    // Unlocked before the launch because a refused task ends in Turno's destructor, which locks m_
    // through guardar_lectura; with the lock still held this thread would block on itself.
    g.unlock();
    // Whatever becomes of the task (refused at shutdown, or its reader failing), the refresh
    // ends: an empty reading is stored in its place rather than leaving the cache waiting 120 s.
    struct Turno {
        Turno(std::shared_ptr<CacheLecturas> c, std::uint64_t g) : cache(std::move(c)), generacion(g) {}
        Turno(const Turno&) = delete;
        Turno& operator=(const Turno&) = delete;
        std::shared_ptr<CacheLecturas> cache;
        std::uint64_t generacion;
        bool guardado = false;
        ~Turno() {
            if (!guardado) cache->guardar_lectura(generacion, {});
        }
    };
    // Shared by this function and the task: whichever copy goes last runs the destructor, so a
    // task dropped without running still stores its empty reading. shared_from_this needs the
    // cache to be owned by a shared_ptr, and keeps it alive until then.
    auto turno = std::make_shared<Turno>(shared_from_this(), generacion);
    nucleo::lanzar_bloqueante("bateria", [turno] {
        auto lista = turno->cache->lector_->leer();
        // Set after leer has returned, so a reader that throws leaves it false and the destructor
        // ends the refresh.
        turno->guardado = true;
        turno->cache->guardar_lectura(turno->generacion, std::move(lista));
    });
}

void CacheLecturas::guardar_lectura(std::uint64_t generacion, std::vector<Bateria> lista) {
    std::lock_guard g(m_);
    // Example: refresh 1 hangs and refresh 2 starts, so generacion_ is 2. When 1 ends, 1 != 2: its
    // list is thrown away and abandonados_ falls from 1 to 0, making room for another.
    if (!inicio_refresco_ || generacion != generacion_) {
        if (abandonados_ > 0) --abandonados_;
        return;
    }
    const auto ahora = nucleo::reloj::monotono();
    std::vector<std::pair<Bateria, Instante>> nuevas;
    nuevas.reserve(lista.size() + entradas_.size());
    for (auto& b : lista) nuevas.emplace_back(std::move(b), ahora);
    // Marks where this reading ends: the loop below appends old entries to the same vector and
    // must compare against the new ones alone.
    const std::size_t leidas = nuevas.size();
    for (auto& vieja : entradas_) {
        const std::string& id = vieja.first.id;
        bool sigue = std::any_of(nuevas.begin(), nuevas.begin() + static_cast<std::ptrdiff_t>(leidas),
                                 [&](const auto& n) { return n.first.id == id; });
        // A device missing from a reading keeps its old entry and its old time during the grace
        // period: with 8 s, one seen at 0 stays through readings at 2, 4 and 6 and goes at 8. One
        // empty reading after a failure therefore does not clear the list.
        if (!sigue && ahora - vieja.second < gracia_) nuevas.push_back(std::move(vieja));
    }
    entradas_ = std::move(nuevas);
    actualizado_ = ahora;
    inicio_refresco_.reset();
}

// ---- the combined list ------------------------------------------------------------------------

std::shared_ptr<Estado> crear_estado() {
    auto e = std::make_shared<Estado>();
    // Each grace period spans several intervals, so a device can miss a few readings without
    // flickering out of the list: 8 s against 2 s here, 180 s against 30 s for the slow cache.
    e->rapida = std::make_shared<CacheLecturas>(std::make_shared<LectorRapidas>(e), 2s, 8s);
    e->lenta = std::make_shared<CacheLecturas>(std::make_shared<LectorLentas>(e), 30s, 180s);
    return e;
}

void anotar_movil(Estado& s, const std::string& clave, EstadoMovil e) {
    std::lock_guard g(s.m_moviles);
    s.moviles[clave] = std::move(e);
}

void quitar_movil(Estado& s, const std::string& clave) {
    std::lock_guard g(s.m_moviles);
    s.moviles.erase(clave);
}

// Edits moviles itself, so the caller must hold m_moviles. The fast list goes first, and on equal
// ids the entry met first is kept. ahora must come from the same clock as EstadoMovil::ultimo.
std::vector<Bateria> combinar(const std::vector<Bateria>& rapidas, const std::vector<Bateria>& lentas,
                              std::map<std::string, EstadoMovil>& moviles, Instante ahora) {
    std::vector<Bateria> lista;
    std::set<std::string> vistas;
    for (const auto* parte : {&rapidas, &lentas})
        for (const auto& b : *parte)
            if (vistas.insert(b.id).second) lista.push_back(b);

    // Each step looks at the list as it was before the step.
    {
        std::vector<std::string> nombres;
        for (const auto& b : lista) nombres.push_back(nucleo::texto::minusculas(b.nombre));
        std::vector<Bateria> quedan;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            bool cae = false;
            for (std::size_t k = 0; k < lista.size() && !cae; ++k) {
                if (k == i || rango_origen(lista[k].id) >= rango_origen(lista[i].id)) continue;
                // A blank name is contained in every name; it says nothing about the device.
                if (nombres[i].empty() || nombres[k].empty()) continue;
                // Containment either way catches a name that one source shortens: "pad" under bt
                // (rank 1) drops "acme pad" under hid (rank 2), never the reverse. Equal ranks
                // were skipped above, so this step keeps two entries of one source.
                cae = contiene(nombres[i], nombres[k]) || contiene(nombres[k], nombres[i]);
            }
            if (!cae) quedan.push_back(lista[i]);
        }
        lista = std::move(quedan);
    }
    {
        auto es_casco = [](const Bateria& b) { return b.id.rfind("casco:", 0) == 0; };
        std::vector<Bateria> quedan;
        for (const auto& b : lista) {
            // A looser match for headsets, where the first word alone decides: "Acme X2" under
            // casco falls to "ACME Headset" from another source, a pair the containment test above
            // does not join.
            bool cae = es_casco(b) && std::any_of(lista.begin(), lista.end(), [&](const Bateria& o) {
                           return !es_casco(o) && o.tipo == "cascos" && primera_palabra(o.nombre) == primera_palabra(b.nombre);
                       });
            if (!cae) quedan.push_back(b);
        }
        lista = std::move(quedan);
    }
    for (auto it = moviles.begin(); it != moviles.end();) {
        // Erased from the caller's map, not merely skipped: after 9 s of silence a phone is still
        // listed, at 10 s it is gone until anotar_movil adds it again. erase returns the next
        // iterator, since the old one is no longer valid.
        if (ahora - it->second.ultimo >= kMovilCaducado) it = moviles.erase(it);
        else ++it;
    }
    for (const auto& [clave, m] : moviles) {
        if (m.bateria) {
            Bateria b;
            b.id = "movil:" + clave;
            b.tipo = "movil";
            b.nombre = m.nombre;
            b.nivel = m.bateria->first;
            b.cargando = m.bateria->second;
            lista.push_back(std::move(b));
        }
        if (m.mando) {
            Bateria b;
            b.id = "movil-mando:" + clave;
            b.tipo = "mando";
            b.nombre = "Mando del móvil";
            b.nivel = m.mando->first;
            b.cargando = m.mando->second;
            lista.push_back(std::move(b));
        }
    }
    std::stable_sort(lista.begin(), lista.end(), [](const Bateria& a, const Bateria& b) { return a.id < b.id; });
    return lista;
}

std::vector<Bateria> baterias(Estado& s) {
    auto rapidas = s.rapida->leer_cache();
    auto lentas = s.lenta->leer_cache();
    // Taken after both caches have been read, so their locks are not nested inside this one, and
    // held through combinar because it erases from moviles.
    std::lock_guard g(s.m_moviles);
    return combinar(rapidas, lentas, s.moviles, nucleo::reloj::monotono());
}

// ---- logs -------------------------------------------------------------------------------------

std::optional<fs::path> carpeta_registros() {
    // The logs have fixed names: in a folder others can write to, someone could plant a link
    // under one of them and have us append to a file of their choosing.
    if (auto xdg = plataforma::entorno()->variable("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) {
        fs::path p(*xdg);
        if (p.is_absolute() && plataforma::archivos::carpeta_privada(p)) return p;
    }
    auto datos = nucleo::carpeta_datos();
    if (!datos) return std::nullopt;
    fs::path p = *datos / "registros";
    return plataforma::archivos::hacer_carpeta_privada(p) ? std::optional<fs::path>(p) : std::nullopt;
}

void anotar_registro(Registros& s, std::string_view archivo, const std::vector<std::string>& lineas) {
    if (!nombre_de_registro(archivo)) return;
    std::lock_guard g(s.m);
    // Points into lineas, which outlives the call. en_esta catches a line repeated within one
    // call, as escritas catches those of earlier calls.
    std::vector<const std::string*> nuevas;
    std::set<std::string_view> en_esta;
    for (const auto& l : lineas)
        if (!s.escritas.count(l) && en_esta.insert(l).second) nuevas.push_back(&l);
    if (nuevas.empty()) return;
    // Also used when the folder or the file cannot be opened, so a failing place is not tried
    // again for the same lines at every reading.
    auto recordar = [&] {
        for (const auto* l : nuevas) s.escritas.insert(*l);
    };
    auto carpeta = carpeta_registros();
    if (!carpeta) return recordar();
    const fs::path ruta = *carpeta / std::string(archivo);
    auto d = plataforma::archivos::abrir_anadir(ruta);
    if (!d.valido()) return recordar();
    const auto tamano = plataforma::archivos::tamano(d.get());
    if (!tamano) return recordar();
    // Tested before writing, so one batch of lines can take the file past the cap; from then on
    // the log takes no more.
    if (*tamano > kMaximoRegistro) return;
    const std::string hora = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H:%M:%S");
    std::string texto;
    for (const auto* l : nuevas) texto += hora + " " + *l + "\n";
    // A diagnostic log: lines it could not take only leave it shorter.
    (void)nucleo::escribir_todo(d.get(), texto);
    recordar();
}

std::optional<std::string> leer_registro(std::string_view archivo) {
    if (!nombre_de_registro(archivo)) return std::nullopt;
    auto carpeta = carpeta_registros();
    if (!carpeta) return std::nullopt;
    const fs::path ruta = *carpeta / std::string(archivo);
    // A regular file of this user's, never through a link: anything else under a log's name was
    // not written by us, and its text must not reach a report.
    auto d = plataforma::archivos::abrir_archivo(ruta, true);
    if (!d.valido() || !plataforma::archivos::es_propio(d.get())) return std::nullopt;
    std::string contenido;
    char bloque[8192];
    bool cortado = false;
    while (!cortado) {
        const long n = plataforma::archivos::leer(d.get(), bloque, sizeof bloque);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        // Cannot wrap below zero, since the loop ends as soon as contenido reaches the limit. Full
        // blocks of 8192 reach 65536 after eight reads, and a log of exactly that size counts as
        // cut too.
        const std::size_t cabe = kMaximoLectura - contenido.size();
        cortado = static_cast<std::size_t>(n) > cabe;
        contenido.append(bloque, cortado ? cabe : static_cast<std::size_t>(n));
        cortado = cortado || contenido.size() == kMaximoLectura;
    }
    // Cut at its limit, the log keeps whole lines only.
    if (cortado) {
        // Going back to the last newline also drops a character split at the limit, which would
        // fail the UTF-8 test below and lose the whole log. Without a newline nothing is kept.
        const auto fin = contenido.rfind('\n');
        contenido.resize(fin == std::string::npos ? 0 : fin + 1);
    }
    if (!nucleo::utf8::es_valido(contenido) || nucleo::texto::recortar(contenido).empty()) return std::nullopt;
    return "== " + std::string(archivo) + "\n" + contenido;
}

std::string texto_registros() {
    std::string r;
    for (const char* archivo : kRegistros) {
        auto seccion = leer_registro(archivo);
        if (!seccion) continue;
        if (!r.empty()) r += "\n";
        r += *seccion;
    }
    return r;
}

// ---- the Linux sources --------------------------------------------------------------------------

namespace {

// The maker goes first unless the name already says it.
std::string con_fabricante(std::string nombre, std::string_view fabricante) {
    auto f = nucleo::texto::recortar(fabricante);
    if (f.empty() || f.size() > 15 || contiene(nucleo::texto::minusculas(nombre), nucleo::texto::minusculas(f))) return nombre;
    return std::string(f) + " " + nombre;
}

std::optional<std::uint8_t> nivel_de(const plataforma::FuenteAlimentacion& f) {
    // An exact percentage is preferred to the step word. The clamp comes before the narrowing to
    // eight bits, where a stray 300 would otherwise turn into 44.
    if (f.capacidad) return static_cast<std::uint8_t>(std::clamp(*f.capacidad, 0, 100));
    // Drivers that know only a coarse step (the Switch controllers' four bars).
    static const std::pair<const char*, std::uint8_t> kPasos[] = {
        {"Full", 100}, {"High", 75}, {"Normal", 50}, {"Low", 25}, {"Critical", 0}};
    for (auto [texto, nivel] : kPasos)
        if (f.nivel_texto == texto) return nivel;
    return std::nullopt;
}

struct Origen {
    const char* prefijo_supply;  // the start of the supply's name, as its driver makes it
    const char* prefijo;
    const char* nombre;          // when the driver gives no model name
};
// The controllers' own drivers; every other device battery is the generic HID one.
constexpr Origen kOrigenes[] = {
    {"ps-controller-battery-", "ps", "Mando de PlayStation"},
    {"sony_controller_battery_", "ps", "Mando de PlayStation"},
    {"nintendo_switch_controller_battery_", "switch", "Mando de Switch"},
    {"xpad", "xbox", "Mando de Xbox"},
    {"hidpp_battery_", "logitech", "Logitech"},
};

}  // namespace

std::vector<Bateria> de_alimentacion(const std::vector<plataforma::FuenteAlimentacion>& fuentes) {
    std::vector<Bateria> r;
    std::set<std::string> ids;
    for (const auto& f : fuentes) {
        if (f.ambito != "Device" || f.presente == false) continue;
        const Origen* o = nullptr;
        for (const auto& c : kOrigenes)
            if (f.nombre.rfind(c.prefijo_supply, 0) == 0) o = &c;
        const std::string modelo(nucleo::texto::recortar(f.modelo));
        std::string nombre = con_fabricante(modelo.empty() ? (o ? o->nombre : "HID") : modelo, f.fabricante);
        Bateria b;
        // A controller driver settles the type by itself. The hidpp row is left out because that
        // driver serves several kinds of device, so it goes by name like the generic ones, with
        // "otro" when no word matches.
        b.tipo = o && std::string_view(o->prefijo) != "logitech" ? "mando" : tipo_por_nombre(nombre).value_or("otro");
        if (!o) {
            // Two interfaces of one device publish one battery each: list it once.
            b.id = id_bateria("hid", nombre);
            if (!ids.insert(b.id).second) continue;
        } else {
            // Two controllers of one kind are two entries.
            std::string base = nombre;
            // A second "Pad" becomes "Pad 2" and a third "Pad 3": the number is added to base each
            // time, not to the last attempt. Which controller gets the 2 depends on the order of
            // fuentes.
            for (int n = 2; ids.count(id_bateria(o->prefijo, nombre)); ++n) nombre = base + " " + std::to_string(n);
            b.id = id_bateria(o->prefijo, nombre);
            ids.insert(b.id);
        }
        b.nombre = std::move(nombre);
        b.nivel = nivel_de(f);
        b.cargando = f.estado == "Charging";
        r.push_back(std::move(b));
    }
    return r;
}

std::vector<Bateria> de_bluetooth(const std::vector<plataforma::DispositivoBluetooth>& dispositivos) {
    std::vector<Bateria> r;
    std::set<std::string> ids;
    for (const auto& d : dispositivos) {
        if (!d.bateria || !d.conectado) continue;
        std::string nombre(nucleo::texto::recortar(d.nombre));
        if (nombre.empty()) nombre = std::string(nucleo::texto::recortar(d.anunciado));
        if (nombre.empty()) nombre = "Bluetooth";
        Bateria b;
        b.id = id_bateria("bt", nombre);
        if (!ids.insert(b.id).second) continue;
        b.tipo = tipo_por_nombre(nombre).value_or("otro");
        b.nombre = std::move(nombre);
        b.nivel = std::min<std::uint8_t>(*d.bateria, 100);
        r.push_back(std::move(b));
    }
    return r;
}

std::vector<Bateria> cascos_sin_lectura(const std::vector<Json>& filas) {
    std::vector<Bateria> r;
    for (auto& nombre : listar_perifericos(filas)) {
        Bateria b;
        b.id = id_bateria("casco", nombre);
        b.tipo = "cascos";
        b.nombre = std::move(nombre);
        // No level is set here, just the notice; the casco rank of 4 lets a real reading with a
        // matching name replace this entry in combinar.
        b.aviso = kAvisoCascoSinLectura;
        r.push_back(std::move(b));
    }
    return r;
}

std::vector<Bateria> leer_lentas(Registros& registros) {
    auto hid = plataforma::hid::acceso();
    // Without the HID facility the readers that need it are skipped; the others still run.
    const auto lista = hid->enumerar();
    std::vector<Bateria> r;
    // These go in before the supplies and Bluetooth because combinar keeps the first entry on
    // equal ids, so a direct HID reading stands.
    if (lista) r = leer_hid_lentas(*hid, *lista, registros);
    for (auto& b : de_alimentacion(plataforma::alimentacion()->fuentes())) r.push_back(std::move(b));
    const auto bt = plataforma::bluetooth()->dispositivos();
    for (auto& b : de_bluetooth(bt)) r.push_back(std::move(b));
    anotar_registro(registros, "VornelleKestrun-mandos.txt",
                    diagnostico_mandos(plataforma::joysticks_evdev(), *hid, lista.value_or(std::vector<plataforma::hid::Interfaz>{}), r));
    // The headsets present now: their sound cards, and the Bluetooth sets connected now (a paired
    // set that is switched off has no sound device while it is away).
    auto filas = plataforma::aparatos_sonido()->tarjetas_usb();
    for (const auto& d : bt)
        if (d.conectado)
            if (auto f = plataforma::fila_sonido_bluetooth(d)) filas.push_back(std::move(*f));
    for (auto& b : cascos_sin_lectura(filas)) r.push_back(std::move(b));
    return r;
}

}  // namespace bateria
