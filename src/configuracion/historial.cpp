// The per-machine history files (play time, characters, aim and benchmark results): collecting
// them, merging two machines' files record by record, and applying another machine's files here.
// Counts and times take the larger side, never the sum; results are joined by their `fecha`.
#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>

#include "biblioteca/horas.hpp"
#include "configuracion/copia.hpp"
#include "configuracion/copia_interna.hpp"
#include "fichas/personajes.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"

namespace configuracion {

namespace {

namespace json = nucleo::json;

const std::vector<std::string> kHistorial{"horas.json", "personajes.json", "aimvyr.json", "bench.json",
                                          "benchlab.json"};

constexpr std::size_t kMaxAim = 5000;
constexpr std::size_t kMaxBench = 50;

// ---- characters ----

// Characters are looked up by a key of their name and class (under JSON equality) and, in the
// first phase, their server text: a search through the list for each character would take the
// square of a game's characters.
std::string clave_personaje(const Json& p) {
    return json::clave_equivalente(campo(p, "nombre")) + json::clave_equivalente(campo(p, "clase"));
}

std::string clave_con_servidor(const Json& p) {
    const std::string servidor = texto_de(campo(p, "servidor"));
    return clave_personaje(p) + fmt::format("s{}:", servidor.size()) + servidor;
}

void fusionar_personajes(Json& base, const Json& entrante) {
    // Phase 1: the incoming characters into the base.
    json::Indice juegos(base);
    for (auto it = entrante.begin(); it != entrante.end(); ++it) {
        if (!it->is_array()) continue;
        Json* hallada = juegos.buscar(it.key());
        Json& lista = hallada ? *hallada : (juegos[it.key()] = Json::array());
        if (!lista.is_array()) continue;
        // The first character of each key: later ones never match first.
        std::unordered_map<std::string, std::size_t> primero;
        for (std::size_t i = 0; i < lista.size(); ++i) primero.emplace(clave_con_servidor(lista[i]), i);
        for (const auto& c : *it) {
            auto [p, nuevo] = primero.emplace(clave_con_servidor(c), lista.size());
            if (nuevo) lista.push_back(c);
            else fusionar_personaje(lista[p->second], c);
        }
    }
    // Phase 2: a character without a server is folded into its namesake that has one.
    for (auto& lista : base) {
        if (!lista.is_array()) continue;
        std::vector<Json> sin_servidor;
        for (const auto& p : lista)
            if (texto_de(campo(p, "servidor")).empty()) sin_servidor.push_back(p);
        if (sin_servidor.empty()) continue;
        // Characters with a server by name and class; those without one by their whole value.
        std::unordered_map<std::string, std::vector<std::size_t>> candidatos;
        std::unordered_map<std::string, std::deque<std::size_t>> por_valor;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            const Json& p = lista[i];
            if (texto_de(campo(p, "servidor")).empty()) por_valor[json::clave_equivalente(p)].push_back(i);
            else candidatos[clave_personaje(p)].push_back(i);
        }
        // A merge leaves its target with the most seconds of its name and class (the target had
        // the most, and the merge keeps the larger), so the target once chosen stays the target.
        std::unordered_map<std::string, std::size_t> destinos;
        std::vector<bool> quitado(lista.size(), false);
        for (const auto& y : sin_servidor) {
            const std::string clave = clave_personaje(y);
            auto d = destinos.find(clave);
            if (d == destinos.end()) {
                auto c = candidatos.find(clave);
                if (c == candidatos.end()) continue;
                std::size_t mejor = c->second.front();
                for (std::size_t i : c->second)
                    if (sin_signo(campo(lista[i], "segundos")) >= sin_signo(campo(lista[mejor], "segundos"))) mejor = i;
                d = destinos.emplace(clave, mejor).first;
            }
            Json& destino = lista[d->second];
            const std::string servidor = texto_de(campo(destino, "servidor"));
            fusionar_personaje(destino, y);
            destino["servidor"] = servidor;
            // Characters without a server are never merged into, so the first one equal to y is
            // still where it was found.
            auto& iguales = por_valor[json::clave_equivalente(y)];
            if (!iguales.empty()) {
                quitado[iguales.front()] = true;
                iguales.pop_front();
            }
        }
        Json quedan = Json::array();
        for (std::size_t i = 0; i < lista.size(); ++i)
            if (!quitado[i]) quedan.push_back(std::move(lista[i]));
        lista = std::move(quedan);
    }
}

// ---- result lists ----

bool lista_de_resultados(std::string_view nombre) {
    return nombre == "aimvyr.json" || nombre == "bench.json" || nombre == "benchlab.json";
}

// ---- applying one file ----

// The lock of a history file whose owner is not a state of this process.
std::unique_lock<std::mutex> bloquear_archivo(const fs::path& ruta) {
    return std::unique_lock<std::mutex>(nucleo::cerrojo_archivo(ruta));
}

// A file that exists but does not parse is set aside before the merged content goes over it.
bool apartar_si_ilegible(const fs::path& ruta, bool hay_local) {
    std::error_code ec;
    if (hay_local || !fs::exists(ruta, ec)) return true;
    fs::path destino = nucleo::ruta_apartada(ruta, "dañado");
    fs::rename(ruta, destino, ec);
    if (ec) {
        nucleo::diag("configuracion", "{} no se lee ni se puede apartar: no se junta", ruta.filename().string());
        return false;
    }
    nucleo::anotar_danado(ruta);
    return true;
}

bool escribir(const fs::path& ruta, const Json& valor, json::Formato formato) {
    if (auto r = nucleo::escribir_atomico(ruta, json::escribir(valor, formato)); !r) {
        nucleo::diag("configuracion", "{}", r.mensaje());
        return false;
    }
    return true;
}

void aplicar_horas(const fs::path& datos, const Json& entrante, horas::Horas* estado) {
    if (estado) {
        auto g = estado->mapa.bloquear();
        Json local = Json::object();
        for (const auto& [id, r] : *g) json::anadir_nueva(local, id, r);
        auto fusionado = fusionar_archivo("horas.json", local, entrante);
        if (!fusionado || json::equivalentes(*fusionado, local)) return;
        auto mapa = json::a_registro<horas::Mapa>(*fusionado);
        if (!mapa) {
            nucleo::diag("configuracion", "horas.json de la copia no encaja: no se junta ({})", mapa.mensaje());
            return;
        }
        *g = std::move(*mapa);
        horas::guardar_horas(estado->ruta.empty() ? datos / "horas.json" : estado->ruta, *g);
        return;
    }
    const fs::path ruta = datos / "horas.json";
    auto bloqueo = bloquear_archivo(ruta);
    auto local = leer_json_crudo(ruta);
    auto fusionado = fusionar_archivo("horas.json", local, entrante);
    if (!fusionado || (local && json::equivalentes(*fusionado, *local))) return;
    // What the state would refuse to read is not written for it either.
    if (auto m = json::a_registro<horas::Mapa>(*fusionado); !m) {
        nucleo::diag("configuracion", "horas.json de la copia no encaja: no se junta ({})", m.mensaje());
        return;
    }
    if (!apartar_si_ilegible(ruta, local.has_value())) return;
    escribir(ruta, *fusionado, json::Formato::compacto);
}

// Through the characters' store and under its lock: the characters thread keeps the file in
// memory and writes it whole, so a merge written beside it would be lost at its next write, and
// a round's hours would be lost under a merge that read the file before it.
void aplicar_personajes(personajes::Almacen& almacen, const Json& entrante) {
    auto g = almacen.bloquear();
    personajes::asegurar_cargado(*g);
    const Json local = personajes::mapa_json(g->personajes);
    auto fusionado = fusionar_archivo("personajes.json", std::optional<Json>(local), entrante);
    if (!fusionado || json::equivalentes(*fusionado, local)) return;
    auto p = json::a_registro<personajes::Mapa>(*fusionado);
    if (!p) {
        nucleo::diag("configuracion", "personajes.json de la copia no encaja: no se junta ({})", p.mensaje());
        return;
    }
    g->personajes = std::move(*p);
    personajes::guardar_sesiones(*g);
}

void aplicar_resultados(const fs::path& datos, const std::string& nombre, const Json& entrante, PartidasAimvyr* aimvyr) {
    // The aim trainer keeps its list cached: the merge goes through its owner, under its lock.
    if (nombre == "aimvyr.json" && aimvyr) {
        aimvyr->juntar_partidas([&](const Json& local) -> std::optional<Json> {
            auto f = fusionar_archivo(nombre, std::optional<Json>(local), entrante);
            if (!f || !f->is_array()) return std::nullopt;
            quitar_borradas(*f, leer_aimvyr_borradas());
            return f;
        });
        return;
    }
    const fs::path ruta = datos / nombre;
    auto bloqueo = bloquear_archivo(ruta);
    auto local = leer_json_crudo(ruta);
    auto fusionado = fusionar_archivo(nombre, local, entrante);
    if (!fusionado || !fusionado->is_array()) return;
    if (nombre == "aimvyr.json") quitar_borradas(*fusionado, leer_borradas(datos / "aimvyr_borradas.json"));
    if (nombre == "benchlab.json") {
        auto borradas = leer_borradas(datos / "benchlab_borradas.json");
        if (!borradas.empty()) quitar_borradas(*fusionado, borradas);
    }
    if (local && json::equivalentes(*fusionado, *local)) return;
    if (!apartar_si_ilegible(ruta, local.has_value())) return;
    escribir(ruta, *fusionado, json::Formato::bonito);
}

}  // namespace

const Json& campo(const Json& j, const char* clave) {
    static const Json nulo = nullptr;
    if (!j.is_object()) return nulo;
    auto it = j.find(clave);
    return it == j.end() ? nulo : *it;
}

bool es_sin_signo(const Json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

std::uint64_t sin_signo(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return 0;
}

std::string texto_de(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

const std::vector<std::string>& archivos_de_historial() { return kHistorial; }

Json historial_local() {
    auto datos = nucleo::carpeta_datos();
    if (!datos) return nullptr;
    Json archivos = Json::object();
    for (const auto& nombre : kHistorial)
        if (auto v = leer_json_crudo(*datos / nombre)) archivos[nombre] = std::move(*v);
    Json r = Json::object();
    r["archivos"] = std::move(archivos);
    return r;
}

Json unir_historiales(const Json& base, const Json& entrante) {
    Json r = base.is_object() ? base : Json::object();
    if (!entrante.is_object()) return r;
    for (const auto& nombre : kHistorial) {
        auto it = entrante.find(nombre);
        if (it == entrante.end() || it->is_null()) continue;
        std::optional<Json> propio;
        if (auto b = r.find(nombre); b != r.end()) propio = *b;
        if (auto f = fusionar_archivo(nombre, propio, *it)) r[nombre] = std::move(*f);
    }
    return r;
}

std::optional<Json> fusionar_archivo(std::string_view nombre, const std::optional<Json>& local, const Json& entrante) {
    try {
        if (nombre == "horas.json" || nombre == "personajes.json") {
            if (!entrante.is_object()) return std::nullopt;
            Json base = local && local->is_object() ? *local : Json::object();
            if (nombre == "horas.json") horas::fusionar(base, entrante);
            else fusionar_personajes(base, entrante);
            return std::optional<Json>(std::in_place, std::move(base));
        }
        if (lista_de_resultados(nombre)) {
            if (!entrante.is_array()) return std::nullopt;
            return std::optional<Json>(
                std::in_place, unir_resultados(nombre, local && local->is_array() ? *local : Json::array(), entrante));
        }
    } catch (const std::exception& e) {
        // A value no merge rule foresaw: that file is left as it is.
        nucleo::diag("configuracion", "{} no se pudo juntar: {}", nombre, e.what());
    }
    return std::nullopt;
}

void fusionar_personaje(Json& destino, const Json& otro) {
    if (!destino.is_object() || !otro.is_object()) return;
    const Json antes = destino;
    const Json& suyos = campo(otro, "segundos");
    if (es_sin_signo(suyos) && sin_signo(suyos) > sin_signo(campo(antes, "segundos"))) destino = otro;
    for (const char* clave : {"ultima_vez", "sesiones"})
        destino[clave] = std::max(sin_signo(campo(antes, clave)), sin_signo(campo(otro, clave)));
    for (const Json* fuente : {&antes, &otro}) {
        const Json& dias = campo(*fuente, "dias");
        if (!dias.is_object()) continue;
        Json& mios = destino["dias"];
        if (!mios.is_object()) mios = Json::object();
        json::Indice indice(mios);
        for (auto it = dias.begin(); it != dias.end(); ++it) {
            Json& dia = indice[it.key()];
            dia = std::max(sin_signo(dia), sin_signo(it.value()));
        }
    }
}

namespace {

std::string clave_de_fecha(const Json& fecha) { return json::clave_equivalente(fecha); }

}  // namespace

Json unir_resultados(std::string_view nombre, Json base, const Json& entrante) {
    if (!base.is_array()) base = Json::array();
    if (entrante.is_array()) {
        // The dates already in the list, under JSON equality.
        std::unordered_set<std::string> fechas;
        for (const auto& b : base) fechas.insert(clave_de_fecha(campo(b, "fecha")));
        for (const auto& e : entrante) {
            const Json& fecha = campo(e, "fecha");
            if (!es_sin_signo(fecha)) continue;
            if (!fechas.insert(clave_de_fecha(fecha)).second) continue;
            Json copia = e;
            copia["enviada"] = true;
            base.push_back(std::move(copia));
        }
    }
    std::vector<Json> lista(base.begin(), base.end());
    std::stable_sort(lista.begin(), lista.end(), [](const Json& a, const Json& b) {
        return sin_signo(campo(a, "fecha")) < sin_signo(campo(b, "fecha"));
    });
    if (nombre == "aimvyr.json") {
        if (lista.size() > kMaxAim) lista.erase(lista.begin(), lista.end() - static_cast<std::ptrdiff_t>(kMaxAim));
    } else {
        std::reverse(lista.begin(), lista.end());
        if (lista.size() > kMaxBench) lista.resize(kMaxBench);
    }
    Json r = Json::array();
    for (auto& e : lista) r.push_back(std::move(e));
    return r;
}

std::vector<std::uint64_t> leer_borradas(const fs::path& ruta) {
    return nucleo::cargar_registro<std::vector<std::uint64_t>>(ruta).valor;
}

std::vector<std::uint64_t> leer_benchlab_borradas() {
    auto ruta = nucleo::ruta_datos("benchlab_borradas.json");
    return ruta ? leer_borradas(*ruta) : std::vector<std::uint64_t>{};
}

std::vector<std::uint64_t> leer_aimvyr_borradas() {
    auto ruta = nucleo::ruta_datos("aimvyr_borradas.json");
    if (!ruta) return {};
    // The aim trainer keeps at most 6000 dates: a longer file is read up to them.
    static constexpr std::array<json::TopeLista, 1> topes{{{"", 6000}}};
    return nucleo::cargar_con_topes<std::vector<std::uint64_t>>(
               *ruta, [](const Json& j) { return json::a_registro<std::vector<std::uint64_t>>(j); },
               nucleo::SiDanado::apartar, topes)
        .valor;
}

void quitar_borradas(Json& lista, const std::vector<std::uint64_t>& borradas) {
    if (!lista.is_array() || borradas.empty()) return;
    Json r = Json::array();
    for (auto& e : lista) {
        const Json& fecha = campo(e, "fecha");
        if (es_sin_signo(fecha) && std::find(borradas.begin(), borradas.end(), sin_signo(fecha)) != borradas.end())
            continue;
        r.push_back(std::move(e));
    }
    lista = std::move(r);
}

void aplicar_historial(const Json& mapa, horas::Horas* estado, personajes::Almacen* almacen, PartidasAimvyr* aimvyr) {
    if (!mapa.is_object()) return;
    auto datos = nucleo::carpeta_datos();
    for (const auto& nombre : kHistorial) {
        auto it = mapa.find(nombre);
        if (it == mapa.end() || it->is_null()) continue;
        // The managed state knows its own file; the others need the data folder.
        if (!datos && !(nombre == "horas.json" && estado && !estado->ruta.empty())) continue;
        try {
            const fs::path carpeta = datos ? *datos : estado->ruta.parent_path();
            if (nombre == "horas.json") aplicar_horas(carpeta, *it, estado);
            else if (nombre != "personajes.json") aplicar_resultados(carpeta, nombre, *it, aimvyr);
            else if (almacen) aplicar_personajes(*almacen, *it);
        } catch (const std::exception& e) {
            nucleo::diag("configuracion", "{} no se pudo juntar: {}", nombre, e.what());
        }
    }
}

}  // namespace configuracion
