/*
 * Composes the list of games with their live channels and refreshes it in the background.
 * calcular_juegos answers at once from the settings, the installed games and the kept snapshot,
 * and starts refrescar_juegos when the snapshot is old or channel lists are missing. The refresh
 * renews the snapshot, turns followed names into categories and lets worker threads fetch the
 * lists in chunks, emitting the result as they arrive. Each calculation raises the generation in
 * the shared Estado; a refresh holding an older number emits nothing more and its workers take no
 * further requests.
 */
#include "comunidad/socialvyr_juegos.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "biblioteca/biblioteca.hpp"
#include "comunidad/socialvyr_canales.hpp"
#include "comunidad/socialvyr_revisar.hpp"
#include "emuvyr/nombres.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/fechas.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"

namespace socialvyr {

namespace {

constexpr const char* kArchivoAjustes = "juegos.json";
constexpr const char* kArchivoInstantanea = "directos.json";
constexpr std::size_t kMaxNombre = 200;
constexpr std::size_t kMaxLista = 500;
constexpr std::size_t kMaxIdiomas = 40;

using nucleo::reloj::Mono;

std::optional<std::string> texto_en(const Json& o, const char* clave) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(clave);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Absent and null both read as an empty list. A value that is no list, or an element that is no
// string, throws, and the readers of the settings turn that into a failure.
std::vector<std::string> textos(const Json& j, const char* clave) {
    std::vector<std::string> r;
    auto it = j.find(clave);
    if (it == j.end() || it->is_null()) return r;
    if (!it->is_array()) throw std::invalid_argument(std::string(clave) + " no es una lista");
    for (const auto& e : *it) r.push_back(e.get<std::string>());
    return r;
}

std::uint64_t espectadores(const JuegoDirectos& j) {
    std::uint64_t total = 0;
    for (const auto& d : j.directos) {
        if (!d.is_object()) continue;
        auto it = d.find("v");
        if (it == d.end() || !it->is_number_integer()) continue;
        // Both integer kinds pass the test above, so the unsigned one is read in its own type and
        // a negative one adds nothing: values of 120, -5 and "x" total 120.
        if (it->is_number_unsigned()) total += it->get<std::uint64_t>();
        else if (auto v = it->get<std::int64_t>(); v >= 0) total += static_cast<std::uint64_t>(v);
    }
    return total;
}

std::string unir(const std::vector<std::string>& v) {
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) r += (i ? "," : "") + v[i];
    return r;
}

std::vector<std::string> instalados_de(biblioteca::Biblioteca& b) {
    std::vector<std::string> r;
    auto juegos = b.copia();
    if (!juegos) return r;
    // This order matters later: of two installed titles with one title key the first is listed,
    // and games with equal viewers keep it.
    biblioteca::ordenar_por_nombre(*juegos);
    for (const auto& j : *juegos)
        if (j.instalado) r.push_back(j.nombre);
    return r;
}

void emitir_juegos(const ResultadoJuegos& r) { nucleo::emitir("socialvyr_juegos", a_json(r)); }

// One pending request per message; an empty message is a failed request.
struct Buzon {
    // Guards both the messages and the count of workers.
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::optional<Respuesta>> mensajes;
    // Workers that have not finished. The reader may stop only when this is 0 and no message is
    // left.
    int vivos = 0;
};

// The requests the workers share. It is filled before they start and only shrinks afterwards, so
// an empty queue means the work is over.
struct Cola {
    std::mutex m;
    std::deque<Peticion> pendientes;
};

void guardar_respuesta(Estado& e, const std::string& clave, Respuesta mapa) {
    std::lock_guard l(e.candado_respuestas);
    const auto ahora = nucleo::reloj::monotono();
    // Stale answers go first, so the eviction below removes a fresh one only when there is still
    // no room. Ages come from the monotonic clock, which a change of the system time does not
    // move.
    std::erase_if(e.respuestas, [&](const auto& par) { return ahora - par.second.cuando >= kFrescura; });
    // Stops one short of the bound, leaving room for the answer added below.
    while (e.respuestas.size() >= kMaxRespuestas) {
        auto viejo = std::min_element(e.respuestas.begin(), e.respuestas.end(),
                                      [](const auto& a, const auto& b) { return a.second.cuando < b.second.cuando; });
        e.respuestas.erase(viejo);
    }
    e.respuestas[clave] = Estado::Guardada{ahora, std::move(mapa)};
}

// Takes requests until the queue is empty or a newer calculation has begun. Every request it
// completes posts exactly one message, empty on failure, and the count of live workers drops once
// at the end to release the reader.
void trabajador_directos(Estado& e, Cola& cola, Buzon& canal, std::uint64_t generacion) {
    for (;;) {
        if (e.generacion.load() != generacion) break;
        std::optional<Peticion> p;
        {
            std::lock_guard l(cola.m);
            if (cola.pendientes.empty()) break;
            p = std::move(cola.pendientes.front());
            cola.pendientes.pop_front();
        }
        const auto ids = unir(p->ids);
        const auto idiomas = unir(p->idiomas);
        std::string url = url_script("ids", ids);
        // An empty address must stay empty, since that is how pedir_script knows to ask nothing;
        // appending the languages would make it look like an address.
        if (!url.empty()) url += "&idiomas=" + nucleo::http::codificar(idiomas);
        auto j = pedir_script(url, std::chrono::seconds{40});
        std::optional<Respuesta> mensaje;
        if (j && j->is_object() && j->contains("juegos") && (*j)["juegos"].is_object()) {
            Respuesta mapa;
            for (auto it = (*j)["juegos"].begin(); it != (*j)["juegos"].end(); ++it) mapa[it.key()] = filtrar_directos(it.value());
            // Kept even if the generation moved on during the request, so the newer calculation or
            // the next one can use the answer without asking again.
            guardar_respuesta(e, clave_peticion(p->ids, p->idiomas), mapa);
            mensaje = std::move(mapa);
        }
        std::lock_guard l(canal.m);
        canal.mensajes.push_back(std::move(mensaje));
        canal.cv.notify_all();
    }
    std::lock_guard l(canal.m);
    --canal.vivos;
    canal.cv.notify_all();
}

}  // namespace

bool es_id_numerico(std::string_view s) {
    return !s.empty() && s.size() <= 12 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void to_json(Json& j, const Categoria& c) { j = Json{{"id", c.id}, {"nombre", c.nombre}}; }

void from_json(const Json& j, Categoria& c) {
    // Categories are also accepted as a pair, ["123", "Name"]; to_json writes the object form
    // alone.
    if (j.is_array() && j.size() == 2) {
        c.id = j[0].get<std::string>();
        c.nombre = j[1].get<std::string>();
        return;
    }
    if (!j.is_object()) throw std::invalid_argument("categoría no válida");
    c.id = j.contains("id") ? j["id"].get<std::string>() : "";
    c.nombre = j.contains("nombre") ? j["nombre"].get<std::string>() : "";
}

void to_json(Json& j, const AjustesJuegos& a) {
    j = Json::object();
    j["ocultos"] = a.ocultos;
    j["categorias"] = a.categorias;
    j["idiomas"] = a.idiomas;
    j["por_juego"] = Json::object();
    for (const auto& [juego, idiomas] : a.por_juego) j["por_juego"][juego] = idiomas;
    if (!a.extra.empty()) j["extra"] = a.extra;
}

void from_json(const Json& j, AjustesJuegos& a) {
    if (!j.is_object()) throw std::invalid_argument("no es un objeto");
    // Starts from empty settings so that members absent from the object do not keep earlier
    // values.
    a = {};
    a.ocultos = textos(j, "ocultos");
    if (auto it = j.find("categorias"); it != j.end() && !it->is_null()) a.categorias = it->get<std::vector<Categoria>>();
    a.idiomas = textos(j, "idiomas");
    if (auto it = j.find("por_juego"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) throw std::invalid_argument("por_juego no es un objeto");
        for (auto p = it->begin(); p != it->end(); ++p) a.por_juego[p.key()] = p.value().get<std::vector<std::string>>();
    }
    a.extra = textos(j, "extra");
}

AjustesJuegos sanear(AjustesJuegos a) {
    auto corto = [](std::string& s) { s = nucleo::utf8::primeros(nucleo::utf8::con_sustitucion(s), kMaxNombre); };
    // The cut comes before the empty texts are removed, so a list can end up shorter than its
    // bound but never longer.
    auto lista = [&](std::vector<std::string>& v, std::size_t tope) {
        if (v.size() > tope) v.resize(tope);
        for (auto& s : v) corto(s);
        std::erase_if(v, [](const std::string& s) { return s.empty(); });
    };
    lista(a.ocultos, kMaxLista);
    lista(a.idiomas, kMaxIdiomas);
    lista(a.extra, 50);
    // Removed before the cut below, so entries with an unusable id take no place from good ones.
    std::erase_if(a.categorias, [](const Categoria& c) { return !es_id_numerico(c.id); });
    if (a.categorias.size() > kMaxLista) a.categorias.resize(kMaxLista);
    for (auto& c : a.categorias) corto(c.nombre);
    // Built anew because the keys of a map cannot be shortened in place. Two names that become
    // equal once shortened merge, and the later one's languages stay.
    std::map<std::string, std::vector<std::string>> por_juego;
    for (auto& [juego, idiomas] : a.por_juego) {
        if (por_juego.size() >= kMaxLista) break;
        auto nombre = juego;
        corto(nombre);
        lista(idiomas, kMaxIdiomas);
        if (!nombre.empty()) por_juego[nombre] = std::move(idiomas);
    }
    a.por_juego = std::move(por_juego);
    return a;
}

Json a_json(const ResultadoJuegos& r) {
    Json juegos = Json::array();
    for (const auto& j : r.juegos)
        juegos.push_back(Json{{"juego", j.juego}, {"directos", j.directos}, {"tuyo", j.tuyo}, {"oculto", j.oculto}});
    return Json{{"juegos", std::move(juegos)}, {"ajustes", Json(r.ajustes)}, {"pendiente", r.pendiente}};
}

std::optional<fs::path> ruta_social() {
    auto d = nucleo::carpeta_datos();
    if (!d) return std::nullopt;
    return *d / "social";
}

AjustesJuegos leer_ajustes_juegos(const fs::path& carpeta) {
    return nucleo::cargar_con<AjustesJuegos>(
               carpeta / kArchivoAjustes,
               [](const Json& j) -> nucleo::Resultado<AjustesJuegos> {
                   try {
                       return j.get<AjustesJuegos>();
                   } catch (const std::exception& ex) {
                       return nucleo::fallo(ex.what());
                   }
               },
               nucleo::SiDanado::apartar)
        .valor;
}

// Whoever reads the settings to change them must hold this from the read to the write, or a save
// made in between would be lost.
std::mutex& cerrojo_juegos(const fs::path& carpeta) { return nucleo::cerrojo_archivo(carpeta / kArchivoAjustes); }

bool guardar_ajustes_juegos(const fs::path& carpeta, const AjustesJuegos& a) {
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    return bool(nucleo::escribir_atomico(carpeta / kArchivoAjustes, nucleo::json::escribir(Json(a))));
}

Json leer_instantanea(const fs::path& carpeta) {
    Json j = nullptr;
    if (nucleo::cargar_json(carpeta / kArchivoInstantanea, j) != nucleo::Carga::leido) return nullptr;
    return j;
}

// A snapshot without a readable date counts as current, null included. One exactly kVigencia old
// is already out, and a date in the future passes. The date is compared with the system clock
// because it comes from outside this process.
bool instantanea_vigente(const Json& instantanea) {
    auto generado = texto_en(instantanea, "generado");
    if (!generado) return true;
    auto s = nucleo::fechas::segundos_rfc3339(*generado);
    if (!s) return true;
    const auto ahora = std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::ahora().time_since_epoch()).count();
    return ahora - *s < kVigencia.count();
}

std::vector<Json> filtrar_directos(const Json& valor) {
    std::vector<Json> r;
    if (!valor.is_array()) return r;
    for (const auto& d : valor)
        if (auto c = texto_en(d, "c"); c && id_valido("twitch", *c)) r.push_back(d);
    return r;
}

// Ids {"12", "7"} with languages {"en", "es"} give "12,7|en,es". The order of both lists is part
// of the key, so the store and the lookup must use the same one.
std::string clave_peticion(const std::vector<std::string>& ids, const std::vector<std::string>& idiomas) {
    return unir(ids) + "|" + unir(idiomas);
}

void fundir(std::vector<JuegoDirectos>& juegos, const Respuesta& r) {
    for (auto& j : juegos) {
        if (!j.id) continue;
        // An id the answer does not mention keeps the channels the game already had, while an
        // empty list in the answer clears them. The games are not sorted again, so the list does
        // not jump as answers arrive.
        if (auto it = r.find(*j.id); it != r.end()) j.directos = it->second;
    }
}

Composicion componer_juegos(Estado& e, const Json& instantanea, const std::vector<std::string>& instalados,
                            const AjustesJuegos& a) {
    using emuvyr::nombres::clave_titulo;
    // The values are pointers into the snapshot, which the caller keeps alive and unchanged for
    // the whole call.
    std::map<std::string, const Json*> directos;
    std::map<std::string, std::string> ids;
    if (instantanea.is_object()) {
        if (auto it = instantanea.find("juegos"); it != instantanea.end() && it->is_object())
            for (auto j = it->begin(); j != it->end(); ++j) directos[clave_titulo(j.key())] = &j.value();
        if (auto it = instantanea.find("ids"); it != instantanea.end() && it->is_object())
            for (auto j = it->begin(); j != it->end(); ++j)
                if (j->is_string() && es_id_numerico(j->get<std::string>())) ids[clave_titulo(j.key())] = j->get<std::string>();
    }
    std::set<std::string> ocultos;
    for (const auto& o : a.ocultos) ocultos.insert(clave_titulo(o));

    struct Candidato {
        // Points into the installed names or the settings' categories, so neither may change while
        // candidates are in use.
        const std::string* nombre;
        std::optional<std::string> id;
        bool tuyo;
    };
    std::vector<Candidato> candidatos;
    // Installed games go first, so a title that is also a followed category is listed once, as the
    // user's own.
    for (const auto& n : instalados) candidatos.push_back({&n, std::nullopt, true});
    for (const auto& c : a.categorias)
        if (es_id_numerico(c.id)) candidatos.push_back({&c.nombre, c.id, false});

    Composicion r;
    std::set<std::string> tomadas;
    for (const auto& c : candidatos) {
        const auto clave = clave_titulo(*c.nombre);
        if (clave.empty() || tomadas.count(clave)) continue;
        JuegoDirectos j;
        if (auto it = directos.find(clave); it != directos.end()) j.directos = filtrar_directos(*it->second);
        // An installed title without channels is dropped without taking its key. A followed
        // category of the same title can then still be listed, with its own id and not marked as
        // the user's.
        if (!c.id && j.directos.empty()) continue;
        j.juego = *c.nombre;
        j.id = c.id;
        if (!j.id)
            if (auto it = ids.find(clave); it != ids.end()) j.id = it->second;
        j.tuyo = c.tuyo;
        j.oculto = ocultos.count(clave) > 0;
        tomadas.insert(clave);
        r.juegos.push_back(std::move(j));
    }
    // Stable, so games with equal viewers keep the candidate order, installed ones before
    // categories.
    std::stable_sort(r.juegos.begin(), r.juegos.end(),
                     [](const JuegoDirectos& x, const JuegoDirectos& y) { return espectadores(x) > espectadores(y); });

    // One request carries a single set of languages, so ids are gathered by set. Sorting the
    // languages below puts {"es", "en"} and {"en", "es"} in the same group.
    std::map<std::vector<std::string>, std::vector<std::string>> grupos;
    for (const auto& j : r.juegos) {
        if (j.oculto || !j.id) continue;
        auto idiomas = a.idiomas;
        // A game's own languages replace the general ones instead of adding to them, and an empty
        // list of its own does so too. The match is on the exact name, not the title key.
        if (auto it = a.por_juego.find(j.juego); it != a.por_juego.end()) idiomas = it->second;
        std::sort(idiomas.begin(), idiomas.end());
        grupos[idiomas].push_back(*j.id);
    }
    for (const auto& [idiomas, todos] : grupos)
        for (std::size_t i = 0; i < todos.size(); i += kPorPeticion) {
            std::vector<std::string> trozo(todos.begin() + static_cast<std::ptrdiff_t>(i),
                                           todos.begin() + static_cast<std::ptrdiff_t>(std::min(todos.size(), i + kPorPeticion)));
            const auto clave = clave_peticion(trozo, idiomas);
            std::optional<Respuesta> guardada;
            {
                std::lock_guard l(e.candado_respuestas);
                if (auto it = e.respuestas.find(clave);
                    it != e.respuestas.end() && nucleo::reloj::monotono() - it->second.cuando < kFrescura)
                    guardada = it->second.mapa;
            }
            // Answers still fresh are merged now; only the remaining chunks become requests.
            if (guardada) fundir(r.juegos, *guardada);
            else r.pendientes.push_back({std::move(trozo), idiomas});
        }
    return r;
}

std::optional<ResultadoJuegos> calcular_juegos(const std::shared_ptr<Estado>& e) {
    auto carpeta = ruta_social();
    if (!carpeta) return std::nullopt;
    ResultadoJuegos r;
    r.ajustes = leer_ajustes_juegos(*carpeta);
    const auto instalados = instalados_de(*e->biblioteca);
    Json instantanea = nullptr;
    bool fresca = false;
    bool guardada = false;
    {
        std::lock_guard l(e->candado_instantanea);
        if (e->instantanea) {
            // Set even when the kept value is null, as after a failed fetch, so the file is not
            // read again in its place.
            guardada = true;
            instantanea = e->instantanea->valor;
            fresca = nucleo::reloj::monotono() - e->instantanea->guardada < kFrescura;
        }
    }
    if (!guardada) instantanea = leer_instantanea(*carpeta);
    // An expired snapshot is dropped and also loses its freshness, which forces the refresh below
    // to fetch a new one.
    if (!instantanea_vigente(instantanea)) {
        instantanea = nullptr;
        fresca = false;
    }
    auto c = componer_juegos(*e, instantanea, instalados, r.ajustes);
    r.juegos = std::move(c.juegos);
    // fetch_add returns the previous number: from 4 it stores 5, and adding 1 makes this
    // calculation 5. It is raised even when no refresh follows, which silences an older refresh
    // that would overwrite this answer.
    const auto generacion = e->generacion.fetch_add(1) + 1;
    if (fresca && c.pendientes.empty()) return r;
    r.pendiente = true;
    // The task owns its state pointer and copies of its inputs because it outlives this call.
    nucleo::lanzar_bloqueante("socialvyr_juegos", [e, generacion, fresca, instantanea, instalados]() mutable {
        refrescar_juegos(*e, generacion, fresca, std::move(instantanea), std::move(instalados));
    });
    return r;
}

namespace {

// The snapshot the refresh works with: the one given, or a new one from the script.
Json tomar_instantanea(Estado& e, const fs::path& carpeta, bool fresca, Json dada) {
    if (fresca) return dada;
    auto j = pedir_script(direccion_script().empty() ? "" : direccion_script());
    const bool vale = j && j->is_object() && j->contains("juegos") && (*j)["juegos"].is_object() &&
                      !(*j)["juegos"].empty() && instantanea_vigente(*j);
    const auto ahora = nucleo::reloj::monotono();
    std::lock_guard l(e.candado_instantanea);
    // The folder, the file and the copy in memory are updated under one lock, so two refreshes
    // cannot leave the file and the memory with different snapshots.
    if (vale) {
        std::error_code ec;
        fs::create_directories(carpeta, ec);
        (void)nucleo::escribir_atomico(carpeta / kArchivoInstantanea, nucleo::json::escribir(*j));
        e.instantanea = Estado::Instantanea{*j, ahora};
        return std::move(*j);
    }
    // After a failed fetch the old snapshot stays in use while it is current; the file on disk is
    // left alone.
    Json queda = instantanea_vigente(dada) ? std::move(dada) : Json(nullptr);
    // Back-dated so that the next look at the list, two minutes on, tries again.
    const auto atras = ahora.time_since_epoch() >= kAtrasoFallo ? ahora - kAtrasoFallo : ahora;
    // When the clock has run for less than kAtrasoFallo the plain time is stored, because the
    // back-dated one would fall before the clock's start.
    e.instantanea = Estado::Instantanea{queda, atras};
    return queda;
}

// "nombre" is the text as the user's settings hold it, needed to remove it from them later;
// "mostrado" is the name the new category will show.
struct Hallada {
    std::string nombre, id, mostrado;
};

// Names the user asked to follow, resolved through the snapshot first and a few searches after.
std::vector<Hallada> resolver_extra(const Json& instantanea, const std::vector<std::string>& extra) {
    using emuvyr::nombres::clave_titulo;
    std::vector<Hallada> r;
    int busquedas = 0;
    for (const auto& nombre : extra) {
        const auto clave = clave_titulo(nombre);
        std::optional<std::string> id;
        if (instantanea.is_object() && instantanea.contains("ids") && instantanea["ids"].is_object())
            for (auto it = instantanea["ids"].begin(); it != instantanea["ids"].end(); ++it)
                if (it->is_string() && es_id_numerico(it->get<std::string>()) && clave_titulo(it.key()) == clave) id = it->get<std::string>();
        if (id) {
            r.push_back({nombre, *id, nombre});
            continue;
        }
        // Names beyond the search limit are passed over, not lost: they stay in the settings for a
        // later refresh, and the loop goes on because the snapshot may still resolve the names
        // after them. A null snapshot rules out searching altogether.
        if (busquedas >= kBusquedasPorRefresco || instantanea.is_null()) continue;
        ++busquedas;
        auto j = pedir_script(url_script("buscar", nombre));
        if (!j || !j->is_array()) continue;
        for (const auto& el : *j) {
            auto i = texto_en(el, "id");
            auto n = texto_en(el, "n");
            // Only a result with the same title key is taken, so a search that returns merely
            // similar games resolves nothing.
            if (i && n && es_id_numerico(*i) && clave_titulo(*n) == clave) {
                r.push_back({nombre, *i, nucleo::utf8::primeros(*n, kMaxNombre)});
                break;
            }
        }
    }
    return r;
}

}  // namespace

void refrescar_juegos(Estado& e, std::uint64_t generacion, bool fresca, Json dada, std::vector<std::string> instalados) {
    auto carpeta = ruta_social();
    if (!carpeta) return;
    ResultadoJuegos r;
    // Read again because the settings may have been saved since the calculation that started this
    // refresh.
    r.ajustes = leer_ajustes_juegos(*carpeta);
    const Json instantanea = tomar_instantanea(e, *carpeta, fresca, std::move(dada));
    if (!r.ajustes.extra.empty()) {
        auto halladas = resolver_extra(instantanea, r.ajustes.extra);
        if (!halladas.empty()) {
            std::lock_guard l(cerrojo_juegos(*carpeta));
            // The searches ran without the lock, so the file is read afresh under it and only the
            // resolved names are changed. Settings saved meanwhile survive.
            auto a = leer_ajustes_juegos(*carpeta);
            for (const auto& h : halladas) {
                std::erase(a.extra, h.nombre);
                // The name leaves the pending ones even when its category is already followed, but
                // the category is not added twice.
                if (std::none_of(a.categorias.begin(), a.categorias.end(), [&](const Categoria& c) { return c.id == h.id; }))
                    a.categorias.push_back({h.id, h.mostrado});
            }
            (void)guardar_ajustes_juegos(*carpeta, a);
            r.ajustes = std::move(a);
        }
    }
    auto c = componer_juegos(e, instantanea, instalados, r.ajustes);
    r.juegos = std::move(c.juegos);
    r.pendiente = !c.pendientes.empty();
    // With a fresh snapshot calcular_juegos has already returned a list from the same data, so
    // this first event is sent only after a new one was sought.
    if (r.pendiente && !fresca && e.generacion.load() == generacion) emitir_juegos(r);

    Cola cola;
    cola.pendientes.assign(c.pendientes.begin(), c.pendientes.end());
    Buzon canal;
    {
        // The threads refer to the queue and the mailbox, which are declared outside this block:
        // leaving it joins the threads while both still exist.
        std::vector<std::jthread> hilos;
        const auto n = std::min<std::size_t>(kTrabajadores, cola.pendientes.size());
        // Set before any thread starts; otherwise the reader could find 0 workers and leave at
        // once.
        canal.vivos = static_cast<int>(n);
        auto contexto = nucleo::contexto_compartido();
        for (std::size_t i = 0; i < n; ++i)
            hilos.emplace_back([&, contexto] {
                nucleo::Ambito ambito(contexto);
                // A worker that fails part way never reaches its own decrement, so it is made
                // here. Without it the wait below would not end.
                if (!nucleo::ejecutar_protegido("socialvyr_directos", [&] { trabajador_directos(e, cola, canal, generacion); })) {
                    std::lock_guard l(canal.m);
                    --canal.vivos;
                    canal.cv.notify_all();
                }
            });
        for (;;) {
            std::unique_lock l(canal.m);
            canal.cv.wait(l, [&] { return !canal.mensajes.empty() || canal.vivos == 0; });
            // Messages are drained before the count matters, so an answer posted by the last
            // worker is still merged.
            if (canal.mensajes.empty()) break;
            auto m = std::move(canal.mensajes.front());
            canal.mensajes.pop_front();
            // Merging and emitting happen without the lock, so workers can post meanwhile.
            l.unlock();
            // A failed request changes nothing: its games keep the channels they have from the
            // snapshot.
            if (!m) continue;
            fundir(r.juegos, *m);
            if (e.generacion.load() == generacion) emitir_juegos(r);
        }
    }
    // The closing event clears the pending mark even when requests failed or none were needed, so
    // the page does not go on waiting.
    r.pendiente = false;
    if (e.generacion.load() == generacion) emitir_juegos(r);
}

// None means the search itself failed; an empty list means it answered without a usable category.
// The command reports a failure only for the first.
std::optional<std::vector<Categoria>> buscar_categorias(std::string_view texto) {
    auto j = pedir_script(url_script("buscar", texto));
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<Categoria> r;
    for (const auto& el : *j) {
        auto id = texto_en(el, "id");
        auto n = texto_en(el, "n");
        if (id && n && es_id_numerico(*id)) r.push_back({*id, nucleo::utf8::primeros(*n, kMaxNombre)});
    }
    return r;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e) {
    // This pointer addresses the revision inside the state but shares ownership of the whole
    // state, so the commands keep both alive.
    registrar_comandos_canales(d, std::shared_ptr<Revision>(e, &e->revision), [e] { pedir_revision(e, true); });
    registrar_comandos_sondeo(d, e);
    d.asincrono("socialvyr_juegos", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = calcular_juegos(e);
        // Without a data folder the page receives null instead of an error.
        if (!r) return Json(nullptr);
        return a_json(*r);
    });
    d.asincrono("socialvyr_buscar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        auto r = buscar_categorias(nucleo::utf8::primeros(*texto, kMaxNombre));
        if (!r) return nucleo::fallo(idioma::traducir("No se ha encontrado nada (o no hay internet)"));
        Json lista = Json::array();
        for (const auto& c : *r) lista.push_back(c);
        return lista;
    });
    // The page draws the platforms' pictures itself: it takes their hosts from here, so a setting
    // (or a test's fake) moves them for the page as for the checks.
    d.sincrono("socialvyr_imagenes", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        Json r = Json::object();
        r["youtube"] = direccion_imagenes_youtube();
        r["twitch"] = direccion_imagenes_twitch();
        return r;
    });
    d.sincrono("socialvyr_juegos_guardar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto ajustes = ll.argumento<Json>("ajustes");
        if (!ajustes) return ajustes.error();
        AjustesJuegos a;
        try {
            // Both the conversion and the trimming run inside the try, so settings of the wrong
            // shape are refused before the file is touched.
            a = sanear(ajustes->get<AjustesJuegos>());
        } catch (const std::exception&) {
            return nucleo::fallo(idioma::traducir("Estos ajustes no son válidos"));
        }
        auto carpeta = ruta_social();
        if (!carpeta) return nucleo::fallo_sin_carpeta_datos(kArchivoAjustes);
        // The same lock as in the refresh: this write cannot fall between its read and its save.
        std::lock_guard l(cerrojo_juegos(*carpeta));
        // Writes directly instead of through guardar_ajustes_juegos, whose bool would lose the
        // error that the command returns to the page.
        auto w = [&]() -> nucleo::Resultado<void> {
            std::error_code ec;
            fs::create_directories(*carpeta, ec);
            return nucleo::escribir_atomico(*carpeta / kArchivoAjustes, nucleo::json::escribir(Json(a)));
        }();
        if (!w) return w.error();
        return Json(nullptr);
    });
}

}  // namespace socialvyr
