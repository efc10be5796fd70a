/*
 * Answers the deals page: joins the stored feed with game cards, the user's marks and the library
 * into sorted rows, and handles opening, hiding, marking and settings. A row names its offer by
 * folder and the page sends that name back; opening and marking look it up in the stored list
 * again, so an offer that has left the feed is refused. The lists, marks and settings are reread
 * from disk on each command, while the refresh state is shared through Vecinos. Without a data
 * folder, reads answer null or a default, but opening, marking and revising return an error.
 */
#include "shopvyr/conectar_lootvyr.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "biblioteca/biblioteca.hpp"
#include "comunidad/estimacion.hpp"
#include "fichas/imagenes.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/acciones.hpp"
#include "puente/despachador.hpp"
#include "shopvyr/lootvyr_epic.hpp"
#include "shopvyr/lootvyr_rendimiento.hpp"

namespace lootvyr {

using nucleo::Resultado;

namespace {

// For commands that cannot do their work without the folder: its absence becomes an error the page
// can show. Commands with a sensible empty answer call carpeta_gratis directly.
Resultado<fs::path> carpeta() {
    auto g = carpeta_gratis();
    if (!g) return nucleo::fallo(idioma::traducir("sin carpeta"));
    return *g;
}

// The page's name is compared with the folder name computed from each stored offer; no path is
// built from it here.
std::optional<Oferta> buscar(const fs::path& gratis, const std::string& nombre) {
    for (auto& o : leer_lista(gratis))
        if (carpeta_oferta(o) == nombre) return o;
    return std::nullopt;
}

Resultado<Oferta> entrada(const fs::path& gratis, const std::string& nombre) {
    if (auto o = buscar(gratis, nombre)) return *o;
    return nucleo::fallo(idioma::traducir("Esta oferta ya no está"));
}

// Kept as the key and translated at each use; translating it here would run during static
// initialisation, before main.
const std::string kInterrumpida = "La tarea se interrumpió";

// The card may be missing: the row is still built, with empty lists and description, and detection
// then works without an app id. The library, marks and launchers come from the caller, which reads
// them once for the whole list.
Json fila(const fs::path& gratis, const Oferta& o, const Vecinos& v, const std::vector<std::string>& instalados,
          const std::vector<biblioteca::Juego>& juegos, const Marcas& marcas, const std::set<std::string>& ocultos) {
    const auto carpeta = carpeta_oferta(o);
    const auto f = leer_ficha(gratis / carpeta);
    const bool detectado = ya_en_biblioteca(o, f ? f->appid : std::nullopt, juegos);
    const auto marca = marcas.find(clave_marca(o));
    const auto tienda = nombre_tienda(o.tienda);
    const auto fin = fin_oferta(o);
    const auto app = abrir_en_tienda(o);
    auto imagen = [&](const char* n) {
        auto r = referencia_imagen(gratis, carpeta, n);
        return r ? Json(*r) : Json(nullptr);
    };
    const std::optional<requisitos::Req> nada;
    Json r = Json::object();
    r["carpeta"] = carpeta;
    r["nombre"] = o.nombre;
    r["tienda"] = tienda;
    r["tienda_nombre"] = o.tienda;
    r["fin"] = fin ? Json(*fin) : Json(nullptr);
    r["fuente"] = o.fuente;
    r["generos"] = f ? f->generos : std::vector<std::string>{};
    r["desarrolladores"] = f ? f->desarrolladores : std::vector<std::string>{};
    r["descripcion"] = f ? f->descripcion : std::string();
    r["nivel"] = v.equipo ? veredicto_requisitos(*v.equipo, f ? f->minimo : nada, f ? f->recomendado : nada) : std::string("sin_datos");
    r["portada"] = imagen("portada");
    r["fondo"] = imagen("fondo");
    r["en_app"] = app && std::find(instalados.begin(), instalados.end(), app->lanzador) != instalados.end();
    // A mark wins over detection in both directions: a game found in the library but marked false
    // gives obtenido false while detectado stays true.
    r["obtenido"] = marca != marcas.end() ? marca->second : detectado;
    r["detectado"] = detectado;
    r["vigilable"] = vigilable(tienda);
    r["oculto"] = ocultos.contains(o.id);
    return r;
}

}  // namespace

Json lista(const fs::path& gratis, const Vecinos& v) {
    const auto instalados = lanzadores_instalados();
    const auto juegos = biblioteca::juegos_biblioteca(*v.biblioteca);
    const auto marcas = leer_marcas(gratis);
    const auto ocultos_v = leer_ocultos(gratis);
    const std::set<std::string> ocultos(ocultos_v.begin(), ocultos_v.end());
    const auto ajustes = leer_ajustes(gratis);
    // Offers of a hidden store are dropped before their row is built, so their cards are not read.
    // Offers hidden one by one stay in the list with oculto set, and the page can still show them.
    const std::set<std::string> tiendas_ocultas(ajustes.ocultas.begin(), ajustes.ocultas.end());
    std::vector<Json> filas;
    for (const auto& o : leer_lista(gratis))
        if (!tiendas_ocultas.contains(nombre_tienda(o.tienda))) filas.push_back(fila(gratis, o, v, instalados, juegos, marcas, ocultos));
    // Folds ASCII letters only. The bytes of accented UTF-8 letters lie outside A to Z and pass
    // unchanged, so the text stays valid.
    auto minusculas = [](std::string t) {
        for (auto& c : t)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return t;
    };
    // Offers not yet obtained come first, then those with an end date, soonest first, then names.
    // With ends 200, none and 100, all unobtained, the order is 100, 200, none; an obtained offer
    // ending at 50 still goes last. Equal rows keep the feed's order.
    std::stable_sort(filas.begin(), filas.end(), [&](const Json& a, const Json& b) {
        const bool oa = a["obtenido"].get<bool>(), ob = b["obtenido"].get<bool>();
        if (oa != ob) return !oa;
        const bool fa = a["fin"].is_null(), fb = b["fin"].is_null();
        if (fa != fb) return !fa;
        if (!fa && a["fin"].get<std::int64_t>() != b["fin"].get<std::int64_t>())
            return a["fin"].get<std::int64_t>() < b["fin"].get<std::int64_t>();
        return minusculas(a["nombre"].get<std::string>()) < minusculas(b["nombre"].get<std::string>());
    });
    return Json(filas);
}

void conectar(puente::Despachador& d, Vecinos v) {
    d.sincrono("lootvyr_lista", [v](puente::Llamada&) -> Resultado<Json> {
        auto g = carpeta_gratis();
        if (!g) return Json::array();
        // The list answers from disk at once; an old feed is fetched again beside it.
        if (v.estado->toca_refrescar())
            nucleo::lanzar_bloqueante("lootvyr", [e = v.estado, r = v.refresco] { (void)actualizar_lista(*e, *r); });
        return lista(*g, v);
    });
    d.asincrono("lootvyr_actualizar", [v](puente::Llamada&) -> Resultado<Json> {
        return nucleo::esperar_en_bloqueante<Json>(
            "lootvyr_actualizar",
            [v]() -> Resultado<Json> {
                auto hecho = tarea_actualizar(*v.estado, *v.refresco);
                // Detection and the event run even when the refresh failed, because the library
                // may have changed and the page redraws from what is stored. The refresh error is
                // returned after both.
                if (auto g = carpeta_gratis()) {
                    (void)detectar_obtenidos(*g, biblioteca::juegos_biblioteca(*v.biblioteca));
                    nucleo::emitir("lootvyr", Json(nullptr));
                }
                if (!hecho) return hecho.error();
                return Json(nullptr);
            },
            idioma::traducir(kInterrumpida));
    });
    d.asincrono("lootvyr_revisar", [v](puente::Llamada&) -> Resultado<Json> {
        auto g = carpeta();
        if (!g) return g.error();
        return nucleo::esperar_en_bloqueante<Json>(
            "lootvyr_revisar",
            [v, g = *g]() -> Resultado<Json> { return Json(detectar_obtenidos(g, biblioteca::juegos_biblioteca(*v.biblioteca))); },
            idioma::traducir(kInterrumpida));
    });
    d.asincrono("lootvyr_abrir", [](puente::Llamada& ll) -> Resultado<Json> {
        auto nombre = ll.argumento<std::string>("carpeta");
        if (!nombre) return nombre.error();
        auto en_app = ll.argumento<bool>("en_app");
        if (!en_app) return en_app.error();
        auto recordar = ll.argumento<bool>("recordar");
        if (!recordar) return recordar.error();
        auto g = carpeta();
        if (!g) return g.error();
        auto o = entrada(*g, *nombre);
        if (!o) return o.error();
        // An empty destino means no launcher link was chosen, and the web link is then tried.
        std::string destino;
        bool epic = false;
        // The launcher's link needs three things: the offer has one, the page asked for the app,
        // and that launcher is installed. If one is lacking, the offer opens on the web without an
        // error.
        if (auto app = abrir_en_tienda(*o); app && *en_app) {
            auto instalados = lanzadores_instalados();
            if (std::find(instalados.begin(), instalados.end(), app->lanzador) != instalados.end()) {
                destino = app->enlace;
                epic = app->lanzador == "epic";
            }
        }
        if (destino.empty()) {
            // The https check covers the feed's own link, not the launcher's, which has another
            // scheme. The remembered choice is saved even on refusal, since it concerns later
            // offers too.
            if (!o->enlace.starts_with("https://")) {
                if (*recordar) (void)cambiar_ajustes(*g, [&](Ajustes& a) { a.abrir_en = *en_app ? "app" : "web"; });
                return nucleo::fallo(idioma::traducir("Enlace no permitido"));
            }
            destino = o->enlace;
        }
        if (*recordar) (void)cambiar_ajustes(*g, [&](Ajustes& a) { a.abrir_en = *en_app ? "app" : "web"; });
        bool sin_lanzador = false;
        if (epic) {
            auto hallada = nucleo::esperar_en_bloqueante<bool>(
                "lootvyr_abrir", []() -> Resultado<bool> { return traer_epic(); }, idioma::traducir(kInterrumpida));
            // True only when the task finished and answered false. An interrupted task leaves it
            // false, and the link is opened in either case; the page receives this flag as the
            // answer.
            sin_lanzador = hallada && !*hallada;
        }
        if (auto a = plataforma::acciones()->abrir(destino); !a) return a.error();
        return Json(sin_lanzador);
    });
    d.sincrono("lootvyr_detalle", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto nombre = ll.argumento<std::string>("carpeta");
        if (!nombre) return nombre.error();
        auto g = carpeta_gratis();
        // Here the name goes into a path without being matched against the stored list, so
        // id_valido has to accept it before the join below.
        if (!imagenes::id_valido(*nombre) || !g) return Json(nullptr);
        auto f = leer_ficha(*g / *nombre);
        if (!f) return Json(nullptr);
        Json r = Json::object();
        r["minimo"] = f->minimo ? Json(*f->minimo) : Json(nullptr);
        r["recomendado"] = f->recomendado ? Json(*f->recomendado) : Json(nullptr);
        // Without the PC's data there is no verdict to compute, and the fixed word takes its
        // place, as in the list's rows.
        r["nivel"] = v.equipo ? veredicto_requisitos(*v.equipo, f->minimo, f->recomendado) : std::string("sin_datos");
        auto e = v.equipo ? estimacion_por_nombre(*v.equipo, v.tablas.get(), f->oferta.nombre, f->minimo, f->recomendado)
                          : std::nullopt;
        r["estimacion"] = e ? comunidad::escribir_estimacion_fps(*e) : Json(nullptr);
        return r;
    });
    d.sincrono("lootvyr_ajustes", [](puente::Llamada&) -> Resultado<Json> {
        auto g = carpeta_gratis();
        Ajustes a = g ? leer_ajustes(*g) : Ajustes{};
        Json j = Json::object();
        j["avisos"] = a.avisos;
        j["abrir_en"] = a.abrir_en;
        j["ocultas"] = a.ocultas;
        return j;
    });
    d.sincrono("lootvyr_cambiar", [](puente::Llamada& ll) -> Resultado<Json> {
        // Two levels: the outer result fails on a wrong type, the inner optional is empty when the
        // argument was not sent. Hence the double dereference below. All five are read before
        // anything is written, so one bad argument changes nothing.
        auto avisos = ll.opcional<bool>("avisos");
        if (!avisos) return avisos.error();
        auto abrir_en = ll.opcional<std::string>("abrir_en");
        if (!abrir_en) return abrir_en.error();
        auto ocultas = ll.opcional<std::vector<std::string>>("ocultas");
        if (!ocultas) return ocultas.error();
        auto juego = ll.opcional<std::string>("juego");
        if (!juego) return juego.error();
        auto oculto = ll.opcional<bool>("oculto");
        if (!oculto) return oculto.error();
        auto g = carpeta_gratis();
        if (!g) return Json(nullptr);
        std::error_code ec;
        fs::create_directories(*g, ec);
        // Hiding needs both the game and the flag; with one of them alone this part is skipped and
        // the other settings still apply.
        if (*juego && *oculto) {
            const auto lista = leer_lista(*g);
            // The pointer o refers into this vector, so the vector has to live until the change
            // below is done.
            const Oferta* o = nullptr;
            for (const auto& x : lista)
                if (carpeta_oferta(x) == **juego) o = &x;
            if (o) {
                std::set<std::string> vigentes;
                for (const auto& x : lista) vigentes.insert(x.id);
                (void)cambiar_ocultos(*g, [&](std::vector<std::string>& ids) {
                    // Removes the offer's own id, so that hiding twice leaves one entry, and ids
                    // no longer in the feed, so that the file does not grow with ended offers.
                    // With ids A, B, C and a feed of A, C, D, hiding A gives C, A; showing A again
                    // gives C.
                    std::erase_if(ids, [&](const std::string& id) { return id == o->id || !vigentes.contains(id); });
                    if (**oculto && ids.size() < kMaxVistos) ids.push_back(o->id);
                });
            }
        }
        (void)cambiar_ajustes(*g, [&](Ajustes& a) {
            if (*avisos) a.avisos = **avisos;
            // Any other word is ignored without an error and the stored choice stays.
            if (*abrir_en && (**abrir_en == "" || **abrir_en == "web" || **abrir_en == "app")) a.abrir_en = **abrir_en;
            if (*ocultas) {
                std::vector<std::string> r;
                for (const auto& t : **ocultas)
                    if (t.size() <= 20 && r.size() < 20) r.push_back(t);
                // unique removes equal neighbours only, so the names have to be sorted first.
                std::sort(r.begin(), r.end());
                r.erase(std::unique(r.begin(), r.end()), r.end());
                a.ocultas = std::move(r);
            }
        });
        return Json(nullptr);
    });
    d.sincrono("lootvyr_marcar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto nombre = ll.argumento<std::string>("carpeta");
        if (!nombre) return nombre.error();
        auto obtenido = ll.argumento<bool>("obtenido");
        if (!obtenido) return obtenido.error();
        auto g = carpeta();
        if (!g) return g.error();
        auto o = entrada(*g, *nombre);
        if (!o) return o.error();
        auto f = leer_ficha(*g / *nombre);
        // Detection is worked out afresh, by the same test as the list's rows, because poner_marca
        // takes the user's choice together with what the library says.
        const bool detectado = ya_en_biblioteca(*o, f ? f->appid : std::nullopt, biblioteca::juegos_biblioteca(*v.biblioteca));
        std::error_code ec;
        fs::create_directories(*g, ec);
        (void)cambiar_marcas(*g, [&](Marcas& m) { poner_marca(m, clave_marca(*o), *obtenido, detectado); });
        return Json(nullptr);
    });
    d.sincrono("lootvyr_nuevos", [](puente::Llamada&) -> Resultado<Json> {
        auto g = carpeta_gratis();
        return Json(g ? contar_sin_ver(*g) : 0);
    });
    d.sincrono("lootvyr_visto", [](puente::Llamada&) -> Resultado<Json> {
        auto g = carpeta_gratis();
        if (!g) return Json(nullptr);
        const auto ruta = *g / kVistas;
        auto vistas = leer_textos(ruta);
        std::set<std::string> ya(vistas.begin(), vistas.end());
        bool nuevas = false;
        for (const auto& o : ofertas_mostradas(*g))
            if (ya.insert(o.id).second) {
                vistas.push_back(o.id);
                nuevas = true;
            }
        if (nuevas) {
            // New ids are appended, so the oldest are at the front and are the ones cut: three
            // over the limit removes the first three.
            if (vistas.size() > kMaxVistos) vistas.erase(vistas.begin(), vistas.end() - static_cast<std::ptrdiff_t>(kMaxVistos));
            std::error_code ec;
            fs::create_directories(*g, ec);
            (void)nucleo::escribir_atomico(ruta, nucleo::json::escribir(Json(vistas)));
        }
        // Called after the write because it receives the folder alone, and also when no id was
        // new.
        avisar_nuevos(*g);
        return Json(nullptr);
    });
    // The stored list's date, for the page to say when what it shows could not be renewed: the
    // list is too old to trust its entries without an end, or this run's last refresh failed.
    d.sincrono("lootvyr_lista_vieja", [v](puente::Llamada&) -> Resultado<Json> {
        auto g = carpeta_gratis();
        if (!g) return Json(nullptr);
        auto l = lista_vieja(*g);
        const bool fallida = v.estado->fallida();
        // Silent when the list is recent and the last refresh did not fail. A failure with no
        // stored date is silent too, unless the list itself counts as old.
        if (!l.vieja && !(fallida && l.actualizado)) return Json(nullptr);
        return Json{{"actualizado", l.actualizado}, {"vieja", l.vieja}, {"fallida", fallida}};
    });
}

}  // namespace lootvyr
