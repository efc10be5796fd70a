#include "nube/graficos/graficos_compartidos.hpp"

#include <algorithm>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "configuracion/copia.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos_editar.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/archivos.hpp"

namespace nube::graficos {

namespace json = nucleo::json;

namespace {

constexpr const char* kPendientes = "graficos_pendientes.json";
constexpr const char* kJuegos = "graficos_juegos.json";

const Json& miembro(const Json& j, const char* clave) {
    static const Json nulo;
    if (!j.is_object()) return nulo;
    auto it = j.find(clave);
    return it == j.end() ? nulo : *it;
}

Json como_json(const Valores& v) {
    Json r = Json::object();
    for (const auto& [k, x] : v) json::anadir_nueva(r, k, x);
    return r;
}

void registrar(Json& juegos, const std::string& id, Json gpu, Json valores) {
    Json entrada = Json::object();
    json::anadir_nueva(entrada, "gpu", std::move(gpu));
    json::anadir_nueva(entrada, "valores", std::move(valores));
    juegos[id] = std::move(entrada);
}

// The recorded object holds exactly these values, as texts, in any order.
bool mismos_valores(const Json& registrados, const Valores& v) {
    if (!registrados.is_object() || registrados.size() != v.size()) return false;
    for (const auto& [k, x] : v) {
        auto it = registrados.find(k);
        if (it == registrados.end() || !it->is_string() || it->get_ref<const std::string&>() != x) return false;
    }
    return true;
}

void log_descartada(const std::string& id) {
    nucleo::diag("nube", "ajustes gráficos de {}: se quedan los de este PC (cambiados aquí o sin poder ponerlos en 30 días)",
                 id);
}

}  // namespace

Escribir poner_pendientes(Json& pendientes, Json& juegos, std::int64_t ahora, JuegosDeEstePc& aqui) {
    if (!pendientes.is_object() || pendientes.empty()) return Escribir::nada;
    if (!juegos.is_object()) juegos = Json::object();
    bool solo_pendientes = false, ambos = false;
    const Json copia = pendientes;
    for (auto it = copia.begin(); it != copia.end(); ++it) {
        const std::string& id = it.key();
        Json& entrada = pendientes[id];
        if (entrada.is_null()) entrada = Json::object();
        if (!entrada.is_object()) {
            // A hand-edited entry of another kind has nothing to put in: it goes, the pass goes on.
            log_descartada(id);
            json::quitar_clave(pendientes, id);
            solo_pendientes = true;
            continue;
        }
        if (!entrada.contains("traido")) {
            entrada["traido"] = static_cast<std::uint64_t>(std::max<std::int64_t>(0, ahora));
            solo_pendientes = true;
        }
        const Json& traido = entrada["traido"];
        if (traido.is_number_unsigned() && ahora > kCaducaPendiente &&
            traido.get<std::uint64_t>() < static_cast<std::uint64_t>(ahora - kCaducaPendiente)) {
            log_descartada(id);
            json::quitar_clave(pendientes, id);
            ambos = true;
            continue;
        }
        const auto actuales = aqui.valores(id);
        if (!actuales) continue;
        const Json mapa = como_json(*actuales);
        if (aqui.abierto(id)) {
            if (!entrada.contains("visto")) {
                entrada["visto"] = mapa;
                solo_pendientes = true;
            }
            continue;
        }
        if (auto v = entrada.find("visto"); v != entrada.end() && !json::equivalentes(*v, mapa)) {
            log_descartada(id);
            json::quitar_clave(pendientes, id);
            ambos = true;
            continue;
        }
        Valores cambios;
        const Json& valores = miembro(entrada, "valores");
        if (valores.is_object())
            for (auto m = valores.begin(); m != valores.end(); ++m) {
                if (!m->is_string()) continue;
                auto actual = actuales->find(m.key());
                if (actual != actuales->end() && actual->second != m->get_ref<const std::string&>())
                    cambios[m.key()] = m->get<std::string>();
            }
        if (!cambios.empty()) {
            if (auto r = aqui.poner(id, cambios); !r) {
                // Recording values that never went in would send this PC's old values back to the
                // cloud as if chosen here, undoing the other PC's newer choice: the entry waits.
                nucleo::diag("nube", "ajustes gráficos de {}: {}", id, r.mensaje());
                continue;
            }
        }
        const Json& gpu = miembro(entrada, "gpu");
        registrar(juegos, id, gpu.is_null() ? Json(nullptr) : gpu, valores.is_null() ? Json(nullptr) : valores);
        json::quitar_clave(pendientes, id);
        ambos = true;
    }
    if (ambos) return Escribir::ambos;
    return solo_pendientes ? Escribir::pendientes : Escribir::nada;
}

bool anotar(Json& juegos, const Json& pendientes, const std::string& gpu, const std::vector<std::string>& ids,
            JuegosDeEstePc& aqui) {
    if (!juegos.is_object()) juegos = Json::object();
    bool cambiado = false;
    // The record lists games in the order they were first recorded, mostly the order of `ids`:
    // each search starts past the entry the last one found, so a pass over a large library does
    // not walk the whole record once per game.
    const auto& lista = static_cast<const Json::object_t::Container&>(juegos.get_ref<const Json::object_t&>());
    std::size_t desde = 0;
    for (const auto& id : ids) {
        if (pendientes.is_object() && pendientes.contains(id)) continue;
        // Most games of a large library have no values: they are known without asking whether
        // they run.
        const auto actuales = aqui.valores(id);
        if (!actuales) continue;
        if (aqui.abierto(id)) continue;
        const std::size_t n = lista.size();
        std::size_t i = 0;
        while (i < n && lista[(desde + i) % n].first != id) ++i;
        if (i < n) {
            const std::size_t donde = (desde + i) % n;
            desde = donde + 1;
            if (mismos_valores(miembro(lista[donde].second, "valores"), *actuales)) continue;
        }
        registrar(juegos, id, gpu, como_json(*actuales));
        cambiado = true;
    }
    return cambiado;
}

std::vector<biblioteca::Juego> juegos_instalados(biblioteca::Biblioteca& b) {
    // Only the installed games are copied, once, while the library is held; their files are read
    // after it is given back.
    auto g = b.mapa().bloquear();
    if (g.envenenado()) return {};
    std::vector<biblioteca::Juego> r;
    for (const auto& [id, j] : *g)
        if (j.instalado) r.push_back(j);
    return r;
}

std::optional<Actuales> valores_actuales(const Vecinos& v, const biblioteca::Juego& j) {
    auto a = graficos_editar::ajustes_graficos_del_juego(*v.lugares, *v.equipo, j);
    if (!a) return std::nullopt;
    Actuales r{std::move(a->ajustes), {}};
    for (auto& o : a->opciones) r.valores.insert_or_assign(std::move(o.clave), std::move(o.valor));
    if (r.valores.empty()) return std::nullopt;
    return r;
}

namespace {

// The library's installed games, each read at most once per pass.
class JuegosReales final : public JuegosDeEstePc {
public:
    JuegosReales(const Vecinos& v, std::optional<std::filesystem::path> carpeta)
        : v_(v), carpeta_(std::move(carpeta)), juegos_(juegos_instalados(*v.biblioteca)), ronda_(v.en_ejecucion->ronda()) {
        // The library hands them in id order; a game listed twice is read as its first copy.
        const auto por_id = [](const biblioteca::Juego& a, const biblioteca::Juego& b) { return a.id < b.id; };
        if (!std::is_sorted(juegos_.begin(), juegos_.end(), por_id)) std::stable_sort(juegos_.begin(), juegos_.end(), por_id);
        ids_.reserve(juegos_.size());
        for (const auto& j : juegos_) ids_.push_back(j.id);
    }
    const std::vector<std::string>& ids() const { return ids_; }

    std::optional<Valores> valores(const std::string& id) override {
        const biblioteca::Juego* j = juego(id);
        if (!j) return std::nullopt;
        // Only a pass that puts values in needs the settings record again; a recording pass reads
        // nothing that only the record shows.
        if (!carpeta_) return valores_editables(*j);
        auto a = valores_actuales(v_, *j);
        if (!a) return std::nullopt;
        leidos_.insert_or_assign(id, std::move(a->ajustes));
        return std::move(a->valores);
    }
    // A game that may be running takes nothing: it would write its own values back over them.
    bool abierto(const std::string& id) override { return ronda_->juego_en_ejecucion(id).valor_o(true); }
    nucleo::Resultado<void> poner(const std::string& id, const Valores& cambios) override {
        auto a = leidos_.find(id);
        if (a == leidos_.end() || !carpeta_) return nucleo::fallo("sin ajustes leídos");
        auto r = graficos_editar::aplicar_cambios(*v_.estado, a->second, cambios, *carpeta_, *v_.equipo);
        if (!r) return r.error();
        return {};
    }

private:
    std::optional<Valores> valores_editables(const biblioteca::Juego& j) {
        auto opciones = graficos_editar::opciones_del_juego(*v_.lugares, *v_.equipo, j);
        if (!opciones) return std::nullopt;
        Valores r;
        for (auto& o : *opciones) r.insert_or_assign(std::move(o.clave), std::move(o.valor));
        if (r.empty()) return std::nullopt;
        return r;
    }
    const biblioteca::Juego* juego(const std::string& id) const {
        auto it = std::lower_bound(juegos_.begin(), juegos_.end(), id,
                                   [](const biblioteca::Juego& j, const std::string& x) { return j.id < x; });
        return it != juegos_.end() && it->id == id ? &*it : nullptr;
    }

    const Vecinos& v_;
    std::optional<std::filesystem::path> carpeta_;
    std::vector<biblioteca::Juego> juegos_;
    std::vector<std::string> ids_;
    std::unique_ptr<::graficos::RondaEnEjecucion> ronda_;
    std::map<std::string, ::graficos::AjustesGraficos> leidos_;
};

// What a recording pass read of the games, without the settings' lock: each answer is the one
// the games gave then.
class JuegosLeidos final : public JuegosDeEstePc {
public:
    std::map<std::string, std::optional<Valores>> valores_;
    std::optional<Valores> valores(const std::string& id) override {
        auto it = valores_.find(id);
        return it == valores_.end() ? std::nullopt : it->second;
    }
    bool abierto(const std::string&) override { return false; }
    // A recording pass only reads: nothing it calls writes a game's settings.
    nucleo::Resultado<void> poner(const std::string&, const Valores&) override { return nucleo::fallo("solo_lectura"); }
};

}  // namespace

void sincronizar(const Vecinos& v) {
    Json pendientes = configuracion::leer_valor(kPendientes);
    if (pendientes.empty()) return;
    auto carpeta = graficos_editar::ruta_graficos_originales();
    if (!carpeta) {
        nucleo::diag("nube", "ajustes gráficos: {}", carpeta.mensaje());
        return;
    }
    JuegosReales aqui(v, *carpeta);
    Json juegos = configuracion::leer_valor(kJuegos);
    switch (poner_pendientes(pendientes, juegos, nucleo::reloj::segundos_utc(), aqui)) {
    case Escribir::ambos:
        // The record first: an entry still pending after a crash is only put in again, while a
        // record lost after its entry left would be taken from this PC's values instead.
        configuracion::guardar_valor(kJuegos, juegos);
        configuracion::guardar_valor(kPendientes, pendientes);
        break;
    case Escribir::pendientes:
        configuracion::guardar_valor(kPendientes, pendientes);
        break;
    case Escribir::nada:
        break;
    }
}

namespace {

using Identidad = plataforma::archivos::Version;

// Nothing when the file is missing or not a regular file: such a file is always read again.
std::optional<Identidad> identidad_de(const std::filesystem::path& ruta) { return plataforma::archivos::version(ruta); }

}  // namespace

struct Memoria::Estado {
    std::mutex m;
    std::optional<Identidad> identidad;
    Json juegos;
};

Memoria::Memoria() : estado_(std::make_unique<Estado>()) {}
Memoria::~Memoria() = default;

namespace {

// A pass over a large library reads thousands of games' files: it works in spans of 50 ms and
// rests nineteen times as long after each, never more than a twentieth of a core while the player
// uses the PC. Spans are measured on the clock, so a loaded machine only rests it longer.
class Pausado {
public:
    // False when a stop came during a rest.
    bool seguir(const std::stop_token& parada) {
        using namespace std::chrono_literals;
        const auto trabajado = nucleo::reloj::monotono() - desde_;
        if (trabajado < 50ms) return !parada.stop_requested();
        if (!nucleo::reloj::esperar(parada, std::chrono::ceil<std::chrono::milliseconds>(trabajado * 19))) return false;
        desde_ = nucleo::reloj::monotono();
        return true;
    }

private:
    nucleo::reloj::Mono::time_point desde_ = nucleo::reloj::monotono();
};

}  // namespace

void anotar_valores(const Vecinos& v, Memoria& memoria, std::mutex& registro, std::stop_token parada) {
    auto& e = memoria.estado();
    std::lock_guard bloqueo(e.m);
    // The games' files and the process table are read first, without the settings' lock: over a
    // large library that takes long, and the settings' commands wait on that lock.
    JuegosLeidos leidos;
    std::vector<std::string> ids;
    {
        JuegosReales aqui(v, std::nullopt);
        ids = aqui.ids();
        Pausado ritmo;
        for (const auto& id : ids) {
            if (!ritmo.seguir(parada)) return;
            auto valores = aqui.valores(id);
            if (valores && aqui.abierto(id)) valores.reset();
            if (valores) leidos.valores_.emplace(id, std::move(valores));
        }
    }
    std::lock_guard cerrojo(registro);
    const Json pendientes = configuracion::leer_valor(kPendientes);
    // Looked at before the read: a file replaced between the two is then only read once more.
    const auto ruta = nucleo::ruta_datos(kJuegos);
    const auto identidad = ruta ? identidad_de(*ruta) : std::nullopt;
    if (!identidad || identidad != e.identidad) {
        e.identidad = identidad;
        e.juegos = configuracion::leer_valor(kJuegos);
    }
    const std::string gpu = v.grafica->grafica_de_este_pc();
    if (anotar(e.juegos, pendientes, gpu, ids, leidos)) {
        configuracion::guardar_valor(kJuegos, e.juegos);
        // Whether the write went through or not, the next pass reads what is there.
        e.identidad.reset();
    }
}

void anotar_valores(const Vecinos& v, Memoria& memoria) {
    std::mutex solo;
    anotar_valores(v, memoria, solo);
}

void anotar_valores(const Vecinos& v) {
    Memoria memoria;
    anotar_valores(v, memoria);
}

std::shared_ptr<Compartidos> conectar(puente::Conexiones& c, Vecinos v) {
    if (!v.estado) throw std::logic_error("nube/graficos receives no graphics state");
    c.anotar("nube/graficos", "lugares", v.lugares);
    c.anotar("nube/graficos", "equipo", v.equipo);
    c.anotar("nube/graficos", "juego_en_ejecucion", v.en_ejecucion);
    c.anotar("nube/graficos", "grafica_del_equipo", v.grafica);
    return std::make_shared<Compartidos>(std::move(v));
}

}  // namespace nube::graficos
