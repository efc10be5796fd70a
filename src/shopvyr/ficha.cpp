// The store game's card. The price lookup runs on its own thread while the Steam item and
// requirements are asked for, and is joined before the card is answered. What Steam said of an app
// is remembered only when both its item and its requirements came, so a failure is asked again.
#include "shopvyr/ficha.hpp"

#include <algorithm>
#include <chrono>

#include "emuvyr/nombres.hpp"
#include "fichas/capacidades.hpp"
#include "fichas/portadas.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/tareas.hpp"
#include "puente/despachador.hpp"
#include "shopvyr/lootvyr.hpp"
#include "shopvyr/lootvyr_rendimiento.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/registros.hpp"

namespace shopvyr {

namespace {

// Answers the "shopvyr_ficha" call: conectar_ficha reads the arguments, runs ficha on blocking
// work and writes the result with escribir_ficha. ficha settles the app id first, from the caller
// or by a name search, then gathers Steam's part, the other stores' prices and, when needed,
// Epic's requirements. The verdict and the frame rate estimate come last because they rest on the
// requirements found. Calls share the state and memories held by VecinosFicha, and a source that
// fails leaves its part of the card empty.
constexpr std::chrono::seconds kTiempoBusqueda{15};
constexpr nucleo::reloj::milliseconds kPausaReintento{1500};
constexpr std::size_t kMaxCapturas = 3;

// Writes null for an absent value, so the key stays in the card.
template <class T>
Json o_nulo(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Only a JSON true counts: 1, "true", a missing key or a value that is not an object all give
// false, without throwing.
bool verdadero(const Json& v, std::string_view clave) {
    if (!v.is_object()) return false;
    auto it = v.find(clave);
    return it != v.end() && it->is_boolean() && it->get<bool>();
}

struct SteamPedida {
    ParteSteam parte;
    bool recordable = false;
};

// Each of the two requests gets one more try after 1.5 seconds, so failures add up to 3 seconds of
// pauses. A failed item does not stop the requirements from being asked for.
SteamPedida pedir_steam(Estado& e, std::uint64_t appid) {
    SteamPedida r;
    const std::uint64_t ids[] = {appid};
    auto articulos = articulos_steam(e, ids, true);
    if (!articulos) {
        nucleo::reloj::dormir(kPausaReintento);
        articulos = articulos_steam(e, ids, true);
    }
    // Replaces the whole part, so it has to run before the requirements are put into it. An empty
    // answer leaves the part at its defaults.
    if (articulos && !articulos->empty()) r.parte = leer_articulo(articulos->front());
    auto req = requisitos::requisitos_steam(appid);
    if (!req) {
        nucleo::reloj::dormir(kPausaReintento);
        req = requisitos::requisitos_steam(appid);
    }
    if (req) {
        r.parte.minimo = req->minimo;
        r.parte.recomendado = req->recomendado;
    } else {
        nucleo::diag("shopvyr", "requisitos de {}: {}", appid, req.mensaje());
    }
    // An answer with no items still counts as one: such an app is remembered with its empty part,
    // provided the requirements came.
    r.recordable = articulos && req;
    return r;
}

}  // namespace

// The keys set here are present whatever the card holds, even for a default FichaTienda, which
// conectar_ficha sends when the work breaks off.
Json escribir_ficha(const FichaTienda& f) {
    const auto& s = f.steam;
    Json j = Json::object();
    requisitos::escribir_req(j, "minimo", s.minimo);
    requisitos::escribir_req(j, "recomendado", s.recomendado);
    j["nivel"] = f.nivel;
    j["estimacion"] = f.estimacion ? comunidad::escribir_estimacion_fps(*f.estimacion) : Json(nullptr);
    j["capturas"] = s.capturas;
    j["miniaturas"] = f.miniaturas;
    if (s.idioma)
        j["idioma"] = Json{{"texto", s.idioma->texto}, {"voces", s.idioma->voces}};
    else
        j["idioma"] = nullptr;
    j["idiomas"] = s.idiomas;
    j["opinion"] = o_nulo(s.opinion);
    j["opinion_pct"] = o_nulo(s.opinion_pct);
    j["opinion_nota"] = s.opinion_nota;
    j["opiniones"] = s.opiniones;
    j["apps"] = f.apps;
    j["otras"] = f.otras ? escribir_otras(*f.otras) : Json(nullptr);
    return j;
}

// Goes through the whole list by clave_nombre before trying clave_titulo, so a match on the first
// key wins over an earlier item that matches only on the second. With no match it gives nothing
// rather than the search's first result.
std::optional<std::uint64_t> elegir_appid(const Json& respuesta, std::string_view nombre) {
    const Json* items = valor_json(respuesta, {"items"});
    if (!items || !items->is_array()) return std::nullopt;
    // A negative id would turn into a huge one in the cast. An item whose name matches but whose
    // id is unusable is passed over and the search goes on.
    auto id_de = [](const Json& x) -> std::optional<std::uint64_t> {
        auto id = entero_json(x, {"id"});
        if (!id || *id < 0) return std::nullopt;
        return static_cast<std::uint64_t>(*id);
    };
    const std::string reducido = clave_nombre(nombre);
    for (const auto& x : *items) {
        auto n = texto_json(x, {"name"});
        if (n && clave_nombre(*n) == reducido)
            if (auto id = id_de(x)) return id;
    }
    const std::string titulo = emuvyr::nombres::clave_titulo(nombre);
    for (const auto& x : *items) {
        auto n = texto_json(x, {"name"});
        if (n && emuvyr::nombres::clave_titulo(*n) == titulo)
            if (auto id = id_de(x)) return id;
    }
    return std::nullopt;
}

// A search that was read but had no match is stored too, as an empty id. A failed request or an
// unreadable reply is not stored, so the next card asks again.
std::optional<std::uint64_t> appid_por_nombre(Estado& e, MemoriasFicha& m, const std::string& nombre) {
    if (auto r = m.nombres.buscar(nombre)) return *r;
    auto r = pedir(peticion(base_tienda_steam() + "/api/storesearch/",
                            {{"term", nombre}, {"l", "english"}, {"cc", pais_steam(e)}}, kTiempoBusqueda));
    if (!r) {
        nucleo::diag("shopvyr", "búsqueda de Steam: {}", r.mensaje());
        return std::nullopt;
    }
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return std::nullopt;
    auto id = elegir_appid(*j, nombre);
    m.nombres.guardar(nombre, id);
    return id;
}

// Members that are missing or of the wrong type leave their fields at the defaults; nothing here
// fails the card.
ParteSteam leer_articulo(const Json& a) {
    ParteSteam p;
    if (const Json* c = valor_json(a, {"screenshots", "all_ages_screenshots"}); c && c->is_array()) {
        for (const auto& x : *c) {
            // The limit counts captures kept, so an entry without a filename does not take a
            // place.
            if (p.capturas.size() == kMaxCapturas) break;
            if (auto f = texto_json(x, {"filename"})) p.capturas.push_back(base_activos_steam() + "/store_item_assets/" + *f);
        }
    }
    if (const Json* l = valor_json(a, {"supported_languages"}); l && l->is_array()) {
        const auto propios = idiomas_steam();
        // Stays empty unless a supported language is one of those idiomas_steam gives, which
        // escribir_ficha writes as null. That differs from an entry with voces false: text, but no
        // voices.
        std::optional<IdiomaFicha> idioma;
        for (const auto& x : *l) {
            if (!verdadero(x, "supported")) continue;
            // Counted before the match below, so the total covers every supported language, not
            // just the user's.
            ++p.idiomas;
            auto n = entero_json(x, {"elanguage"});
            if (!n || std::find(propios.begin(), propios.end(), *n) == propios.end()) continue;
            if (!idioma) idioma.emplace();
            // A supported language has its text, whatever its subtitles say.
            idioma->texto = true;
            // Gathered over all matching languages: if two match and only one has full audio,
            // voces is true.
            idioma->voces = idioma->voces || verdadero(x, "full_audio");
        }
        p.idioma = idioma;
    }
    if (const Json* o = valor_json(a, {"reviews", "summary_filtered"}); o && o->is_object()) {
        p.opinion = texto_json(*o, {"review_score_label"});
        p.opinion_pct = entero_json(*o, {"percent_positive"});
        p.opinion_nota = entero_json(*o, {"review_score"}).value_or(0);
        p.opiniones = entero_json(*o, {"review_count"}).value_or(0);
    }
    return p;
}

// Swaps every size mark and keeps the rest: "a/ss_1.1920x1080.jpg" becomes "a/ss_1.600x338.jpg".
// Text without the mark comes back unchanged. Each search resumes after the last mark, so the loop
// ends.
std::string miniatura(std::string_view captura) {
    static constexpr std::string_view kGrande = ".1920x1080.", kPequena = ".600x338.";
    std::string r;
    std::size_t i = 0;
    while (true) {
        auto p = captura.find(kGrande, i);
        if (p == std::string_view::npos) break;
        r.append(captura.substr(i, p - i));
        r.append(kPequena);
        i = p + kGrande.size();
    }
    r.append(captura.substr(i));
    return r;
}

// The id has to be settled before the price thread starts, since the thread takes its own copy. If
// the name search finds none, Steam's part is skipped and the estimate goes by name.
FichaTienda ficha(VecinosFicha& v, const std::string& nombre, std::optional<std::uint64_t> appid, bool en_epic) {
    if (!appid) appid = appid_por_nombre(*v.estado, *v.memorias, nombre);

    // The prices come in parallel with Steam's requests; the thread is joined below, whatever
    // Steam answered.
    auto precios = std::make_shared<std::optional<OtrasTiendas>>();
    nucleo::Hilo hilo("shopvyr_precios", [estado = v.estado, memorias = v.memorias, precios, appid,
                                          nombre](std::stop_token) {
        auto r = precios_otras_tiendas(*estado, memorias->precios, appid, nombre);
        // Any other outcome of the lookup leaves the shared optional empty, and the card's "otras"
        // is then null.
        if (auto* o = std::get_if<OtrasTiendas>(&r)) *precios = std::move(*o);
    });

    FichaTienda f;
    if (appid) {
        if (auto guardada = v.memorias->steam.buscar(*appid)) {
            f.steam = std::move(*guardada);
        } else {
            auto pedida = pedir_steam(*v.estado, *appid);
            f.steam = std::move(pedida.parte);
            // Stored before the Epic step below, which writes into this same f.steam; stored after
            // it, Epic's requirements would be remembered as Steam's.
            if (pedida.recordable) v.memorias->steam.guardar(*appid, f.steam);
        }
    }
    hilo.parar();  // the lookup never looks at the stop: this waits for its answer
    // Only after the join: until then the thread may be writing this value, and no lock guards it.
    f.otras = std::move(*precios);
    // One per capture and in the same order, so both lists can be read by the same index.
    for (const auto& c : f.steam.capturas) f.miniaturas.push_back(miniatura(c));

    auto& req = f.steam;
    // Epic is asked only when Steam gave neither level. One level from Steam is enough to keep it
    // out, so the two stores' requirements are never mixed in a card.
    if (!req.minimo && !req.recomendado && en_epic) {
        auto r = requisitos::requisitos_epic(nombre, portadas::quitar_edicion(nombre));
        req.minimo = std::move(r.minimo);
        req.recomendado = std::move(r.recomendado);
    }
    f.nivel = lootvyr::veredicto_requisitos(*v.equipo, req.minimo, req.recomendado);
    // With an id the lookup key is built from it, "steam:620" for app 620; without one only the
    // name is left to go by.
    f.estimacion = appid ? comunidad::resumen_juego(*v.equipo, v.tablas.get(), "steam:" + std::to_string(*appid), nombre,
                                                    req.minimo, req.recomendado)
                         : lootvyr::estimacion_por_nombre(*v.equipo, v.tablas.get(), nombre, req.minimo, req.recomendado);
    const auto instalados = lootvyr::lanzadores_instalados();
    // The fixed list sets the order and limits the answer to these two, whatever other launchers
    // are installed.
    for (const char* app : {"steam", "epic"})
        if (std::find(instalados.begin(), instalados.end(), app) != instalados.end()) f.apps.emplace_back(app);
    return f;
}

// The neighbours move into shared ownership: the handler and the blocking work each hold a
// reference, so they live as long as either needs them. A bad argument is answered with its error
// before any work starts.
void conectar_ficha(puente::Despachador& d, VecinosFicha v) {
    auto c = std::make_shared<VecinosFicha>(std::move(v));
    d.asincrono("shopvyr_ficha", [c](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto appid = ll.opcional<std::uint64_t>("appid");
        if (!appid) return appid.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto en_epic = ll.argumento<bool>("enEpic");
        if (!en_epic) return en_epic.error();
        auto r = nucleo::esperar_en_bloqueante<Json>(
            "shopvyr_ficha",
            [c, nombre = *nombre, appid = *appid, en_epic = *en_epic]() -> nucleo::Resultado<Json> {
                return escribir_ficha(ficha(*c, nombre, appid, en_epic));
            },
            "");
        // A card whose work broke off is answered empty, as a card whose every source failed.
        return r ? std::move(*r) : escribir_ficha(FichaTienda{});
    });
}

}  // namespace shopvyr
