/*
 * Keeps, per game, the play time of characters on servers, and sorts the time of finished sessions
 * into those lists. State lives in one Estado: the character lists, the sessions and the date of
 * the characters' file. The commands lock the Almacen, call asegurar_cargado, work in memory, and
 * write both files when they change something. Once its game stops running, a session is dropped,
 * added to the lists on its own when one server fits all its characters, or kept as a question.
 * asignar answers such a question; mover later shifts time already listed from one server to
 * another.
 */
#include "fichas/personajes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"

namespace personajes {

namespace json = nucleo::json;

// ---- records ---------------------------------------------------------------------------------

namespace {

using json::campo;
using json::campo_si_no_es_defecto;
using json::requerido;

// Writing and reading share this table, so a changed key affects both directions and the files
// already on disk.
constexpr std::array kCamposPersonaje{
    campo<&Personaje::nombre>("nombre", requerido),
    campo<&Personaje::clase>("clase", requerido),
    campo_si_no_es_defecto<&Personaje::servidor>("servidor"),
    campo<&Personaje::segundos>("segundos", requerido),
    campo<&Personaje::ultima_vez>("ultima_vez", requerido),
    campo<&Personaje::sesiones>("sesiones", requerido),
    campo_si_no_es_defecto<&Personaje::dias>("dias"),
};

// The last three fields are not required: they carry what cerrar_una fills in when a session turns
// into a question.
constexpr std::array kCamposSesion{
    campo<&Sesion::id>("id", requerido),
    campo<&Sesion::juego>("juego", requerido),
    campo<&Sesion::personajes>("personajes", requerido),
    campo<&Sesion::cerrada>("cerrada"),
    campo<&Sesion::opciones>("opciones"),
    campo<&Sesion::propuesto>("propuesto"),
};

}  // namespace

void to_json(Json& j, const Personaje& p) { json::escribir_campos(j, p, kCamposPersonaje); }

void from_json(const Json& j, Personaje& p) { json::leer_campos(j, p, kCamposPersonaje); }

void to_json(Json& j, const Sesion& s) { json::escribir_campos(j, s, kCamposSesion); }

void from_json(const Json& j, Sesion& s) { json::leer_campos(j, s, kCamposSesion); }

// Gives both the content of the characters' file and the reply of juegos and mover, so a change of
// shape reaches all of them.
Json mapa_json(const Mapa& m) {
    Json r = Json::object();
    for (const auto& [juego, lista] : m) {
        Json l = Json::array();
        for (const auto& p : lista) l.push_back(p);
        json::anadir_nueva(r, juego, std::move(l));
    }
    return r;
}

// ---- the store and its files -------------------------------------------------------------------

namespace {

Json sesiones_json(const std::vector<Sesion>& s) {
    Json r = Json::array();
    for (const auto& x : s) r.push_back(x);
    return r;
}

}  // namespace

std::optional<fs::path> ruta_personajes() { return nucleo::ruta_datos(kArchivoPersonajes); }
std::optional<fs::path> ruta_sesiones() { return nucleo::ruta_datos(kArchivoSesiones); }

// No path and an unreadable date both give nothing; two such results compare equal, so a file that
// stays absent causes no reload.
std::optional<fs::file_time_type> fecha_archivo() {
    auto ruta = ruta_personajes();
    if (!ruta) return std::nullopt;
    std::error_code ec;
    auto t = fs::last_write_time(*ruta, ec);
    if (ec) return std::nullopt;
    return t;
}

// Applies the same shape check as leer_personajes, but hands the error to the caller instead of
// falling back to a value.
nucleo::Resultado<Mapa> personajes_de_texto(std::string_view texto) {
    auto j = json::analizar(texto);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("personajes.json no es un objeto");
    return json::a_registro<Mapa>(*j);
}

nucleo::Resultado<std::vector<Sesion>> sesiones_de_texto(std::string_view texto) {
    auto j = json::analizar(texto);
    if (!j) return j.error();
    if (!j->is_array()) return nucleo::fallo("personajes_sesiones.json no es una lista");
    return json::a_registro<std::vector<Sesion>>(*j);
}

Mapa leer_personajes(const fs::path& ruta) {
    return nucleo::cargar_con<Mapa>(
               ruta,
               [](const Json& j) -> nucleo::Resultado<Mapa> {
                   if (!j.is_object()) return nucleo::fallo("personajes.json no es un objeto");
                   return json::a_registro<Mapa>(j);
               },
               nucleo::SiDanado::apartar)
        .valor;
}

std::vector<Sesion> leer_sesiones(const fs::path& ruta) {
    return nucleo::cargar_con<std::vector<Sesion>>(
               ruta,
               [](const Json& j) -> nucleo::Resultado<std::vector<Sesion>> {
                   if (!j.is_array()) return nucleo::fallo("personajes_sesiones.json no es una lista");
                   return json::a_registro<std::vector<Sesion>>(j);
               },
               nucleo::SiDanado::apartar)
        .valor;
}

// An unset e.sesiones means nothing has been loaded yet. After the first load sessions live in
// memory, and only the characters are read again when their file's date changes. That reload
// replaces e.personajes, so changes to it must be saved before the next call.
void asegurar_cargado(Estado& e) {
    // Taken before the file is read: a write that lands in between leaves an older date here, and
    // the next call reads again.
    const auto fecha = fecha_archivo();
    if (!e.sesiones) {
        auto rp = ruta_personajes();
        auto rs = ruta_sesiones();
        e.personajes = rp ? leer_personajes(*rp) : Mapa{};
        e.sesiones = rs ? leer_sesiones(*rs) : std::vector<Sesion>{};
        e.fecha = fecha;
        return;
    }
    if (fecha != e.fecha) {
        auto rp = ruta_personajes();
        e.personajes = rp ? leer_personajes(*rp) : Mapa{};
        e.fecha = fecha;
    }
}

void guardar_sesiones(Estado& e) {
    // A failed write keeps the change in memory; escribir_atomico has already said why.
    if (auto rp = ruta_personajes()) (void)nucleo::guardar_json(*rp, mapa_json(e.personajes), json::Formato::bonito);
    if (auto rs = ruta_sesiones())
        (void)nucleo::guardar_json(*rs, sesiones_json(e.sesiones ? *e.sesiones : std::vector<Sesion>{}),
                                   json::Formato::bonito);
    // Taking the date after the write keeps the store's own save from looking like an outside
    // change.
    e.fecha = fecha_archivo();
}

// ---- session time into a game's list ----------------------------------------------------------

void sumar_tiempo(Personaje& destino, const Personaje& fuente) {
    destino.segundos += fuente.segundos;
    destino.sesiones += fuente.sesiones;
    // The later date wins whichever side it comes from, so the order of merging does not matter.
    destino.ultima_vez = std::max(destino.ultima_vez, fuente.ultima_vez);
    for (const auto& [dia, s] : fuente.dias) destino.dias[dia] += s;
}

// Uses servidor and ignores p.servidor. An exact match is tried first, then an entry without a
// server, then a new entry. With Ana at 100 s and no server, adding 50 s on Norte gives one entry
// on Norte with 150 s; had Ana also been listed on Sur, Norte would get its own entry.
void sumar_a_lista(std::vector<Personaje>& lista, const Personaje& p, const std::string& servidor) {
    auto mismo = [&](const Personaje& x) { return x.nombre == p.nombre && x.clase == p.clase; };
    for (auto& x : lista)
        if (mismo(x) && x.servidor == servidor) return sumar_tiempo(x, p);
    // A character seen before its server was known takes the first server it is given.
    const bool con_servidor = std::any_of(lista.begin(), lista.end(), [&](const Personaje& x) {
        return mismo(x) && !x.servidor.empty();
    });
    if (!con_servidor)
        for (auto& x : lista)
            if (mismo(x) && x.servidor.empty()) {
                x.servidor = servidor;
                return sumar_tiempo(x, p);
            }
    Personaje copia = p;
    copia.servidor = servidor;
    lista.push_back(std::move(copia));
}

namespace {

// Servers of one game by total seconds, highest first; entries without a server are left out.
// Entries A 100, B 300 and A 250 give A (350), then B (300).
std::vector<std::string> ranking(const std::vector<Personaje>& lista) {
    std::map<std::string, std::uint64_t> totales;
    for (const auto& p : lista)
        if (!p.servidor.empty()) totales[p.servidor] += p.segundos;
    std::vector<std::pair<std::string, std::uint64_t>> v(totales.begin(), totales.end());
    // The map's order is the byte order of the names, which stable_sort keeps among equal totals.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> r;
    for (auto& [s, _] : v) r.push_back(std::move(s));
    return r;
}

// Ends one session; false when it goes from the list.
bool cerrar_una(Estado& e, Sesion& s, Cierre& c) {
    const bool con_tiempo =
        std::any_of(s.personajes.begin(), s.personajes.end(), [](const Personaje& p) { return p.segundos > 0; });
    // Leaving here, before the lookup below, keeps a session without time from creating an empty
    // list for its game.
    if (!con_tiempo) return false;
    auto& lista = e.personajes[s.juego];
    const auto orden = ranking(lista);

    bool todos_conocidos = true;
    bool hay_conocidos = false;
    // Over the characters already listed with a server, comunes holds the servers they all share
    // and union_ those that at least one has.
    std::set<std::string> comunes, union_;
    for (const auto& p : s.personajes) {
        std::set<std::string> suyos;
        for (const auto& x : lista)
            if (x.nombre == p.nombre && x.clase == p.clase && !x.servidor.empty()) suyos.insert(x.servidor);
        // An unknown character does not narrow comunes, but it rules out adding the session
        // without asking.
        if (suyos.empty()) {
            todos_conocidos = false;
            continue;
        }
        // The first known character seeds comunes; intersecting with the initial empty set would
        // always give an empty result.
        if (!hay_conocidos) {
            comunes = suyos;
            hay_conocidos = true;
        } else {
            std::set<std::string> inter;
            std::set_intersection(comunes.begin(), comunes.end(), suyos.begin(), suyos.end(),
                                  std::inserter(inter, inter.end()));
            comunes = std::move(inter);
        }
        union_.insert(suyos.begin(), suyos.end());
    }

    // With one character on A and B and another on B and C, only B is shared, so the time goes
    // there unasked. A third, unlisted character turns this into a question that proposes B.
    if (todos_conocidos && comunes.size() == 1) {
        const std::string servidor = *comunes.begin();
        for (const auto& p : s.personajes) sumar_a_lista(lista, p, servidor);
        return false;
    }
    // Likeliest servers first: shared by all known characters, then used by some, then the rest,
    // each group in ranking order. For the order D, A, B, C with comunes B and union_ A, B, C, the
    // result is B, A, C, D.
    std::vector<std::string> opciones;
    for (const auto& x : orden)
        if (comunes.count(x)) opciones.push_back(x);
    for (const auto& x : orden)
        if (union_.count(x) && !comunes.count(x)) opciones.push_back(x);
    for (const auto& x : orden)
        if (!union_.count(x)) opciones.push_back(x);
    s.opciones = std::move(opciones);
    s.propuesto = comunes.size() == 1 ? std::optional<std::string>(*comunes.begin()) : std::nullopt;
    s.cerrada = true;
    ++c.preguntas;
    return true;
}

}  // namespace

// Changes memory only and neither loads nor saves; an Estado not loaded yet is left alone.
// Sessions already closed wait for asignar and are not counted again.
Cierre cerrar_sesiones(Estado& e, const std::set<std::string>& en_marcha) {
    Cierre c;
    if (!e.sesiones) return c;
    auto& lista = *e.sesiones;
    for (std::size_t i = 0; i < lista.size();) {
        Sesion& s = lista[i];
        if (s.cerrada || en_marcha.count(s.juego)) {
            ++i;
            continue;
        }
        ++c.terminadas;
        // The index moves on only when the session stays. After an erase the next session sits at
        // i, and s must no longer be used.
        if (cerrar_una(e, s, c)) ++i;
        else lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return c;
}

// ---- what the commands do ------------------------------------------------------------------

nucleo::Resultado<std::string> validar_servidor(std::string_view nombre) {
    // Decoded first so that the limit of 40 counts code points rather than bytes: ñ counts as one.
    std::u32string t = nucleo::utf8::a_u32(nombre);
    std::size_t a = 0, b = t.size();
    while (a < b && nucleo::utf8::es_espacio(t[a])) ++a;
    while (b > a && nucleo::utf8::es_espacio(t[b - 1])) --b;
    t = t.substr(a, b - a);
    if (t.empty() || t.size() > 40) return nucleo::fallo(kServidorNoVale);
    // Refuses control characters, including DEL and the range 0x80 to 0x9F, anywhere in the
    // trimmed name.
    for (char32_t c : t)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return nucleo::fallo(kServidorNoVale);
    return nucleo::utf8::a_utf8(t);
}

Json juegos(Almacen& almacen) {
    auto g = almacen.bloquear();
    asegurar_cargado(*g);
    return mapa_json(g->personajes);
}

Json preguntas(Almacen& almacen) {
    auto g = almacen.bloquear();
    asegurar_cargado(*g);
    Json r = Json::array();
    for (const auto& s : *g->sesiones)
        if (s.cerrada) r.push_back(s);
    return r;
}

// Every name is validated before anything changes, so one bad name leaves the question open. Once
// answered, the session is gone and a repeated call gets kYaAsignada.
nucleo::Resultado<void> asignar(Almacen& almacen, std::uint64_t id, const std::string& juego, const Json& servidores) {
    auto g = almacen.bloquear();
    asegurar_cargado(*g);
    auto& sesiones = *g->sesiones;
    auto it = std::find_if(sesiones.begin(), sesiones.end(),
                           [&](const Sesion& s) { return s.id == id && s.juego == juego && s.cerrada; });
    if (it == sesiones.end()) return nucleo::fallo(kYaAsignada);
    std::vector<std::string> elegidos;
    for (const auto& p : it->personajes) {
        std::string nombre;
        // Answers are keyed by name and class, as in "Ana#mago". A missing or non-string answer
        // leaves nombre empty, which validar_servidor refuses.
        if (servidores.is_object())
            if (auto v = servidores.find(p.nombre + "#" + p.clase); v != servidores.end() && v->is_string())
                nombre = v->get<std::string>();
        auto s = validar_servidor(nombre);
        if (!s) return s.error();
        elegidos.push_back(std::move(*s));
    }
    // Moved out before the erase, which invalidates it; elegidos keeps the same order as the
    // session's characters.
    Sesion sesion = std::move(*it);
    sesiones.erase(it);
    auto& lista = g->personajes[juego];
    for (std::size_t i = 0; i < sesion.personajes.size(); ++i) sumar_a_lista(lista, sesion.personajes[i], elegidos[i]);
    guardar_sesiones(*g);
    return nucleo::hecho();
}

// Without m.dias the whole entry moves; with it, only the time of the listed days does. The target
// name is trimmed, while m.desde must match the stored server exactly.
nucleo::Resultado<Json> mover(Almacen& almacen, const Movimiento& m) {
    auto hacia_ok = validar_servidor(m.hacia);
    if (!hacia_ok) return hacia_ok.error();
    const std::string hacia = std::move(*hacia_ok);
    auto g = almacen.bloquear();
    asegurar_cargado(*g);
    auto lista_it = g->personajes.find(m.juego);
    if (lista_it == g->personajes.end()) return nucleo::fallo(kYaNoEsta);
    if (m.desde == hacia) return nucleo::fallo(kOtroServidor);
    // Worked on a copy: every refusal below leaves the store as it was.
    std::vector<Personaje> lista = lista_it->second;
    auto fuente = std::find_if(lista.begin(), lista.end(), [&](const Personaje& p) {
        return p.nombre == m.nombre && p.clase == m.clase && p.servidor == m.desde;
    });
    if (fuente == lista.end()) return nucleo::fallo(kYaNoEsta);

    Personaje pieza;
    if (!m.dias) {
        pieza = *fuente;
        lista.erase(fuente);
    } else {
        if (m.dias->empty()) return nucleo::fallo(kSinHoras);
        pieza.nombre = fuente->nombre;
        pieza.clase = fuente->clase;
        pieza.servidor = hacia;
        pieza.ultima_vez = fuente->ultima_vez;
        const std::uint32_t s = fuente->sesiones;
        const std::uint64_t t = fuente->segundos;
        for (const auto& dia : *m.dias) {
            // Days the entry lacks are skipped, and since a moved day is erased, a day listed
            // twice counts once.
            auto d = fuente->dias.find(dia);
            if (d == fuente->dias.end()) continue;
            pieza.segundos += d->second;
            pieza.dias[dia] = d->second;
            fuente->dias.erase(d);
        }
        if (pieza.segundos == 0) return nucleo::fallo(kSinHoras);
        // Sessions are split in proportion to time: moving 900 of 3600 s from 10 sessions gives
        // 2.5, rounded to 3, and leaves 7. The product is computed in double because it could
        // overflow an integer, and the divisor is at least 1.
        const double exacto = static_cast<double>(s) * static_cast<double>(pieza.segundos) /
                              static_cast<double>(std::max<std::uint64_t>(t, 1));
        // Clamped first, since converting a double outside the range of the integer type is
        // undefined.
        const double redondo = std::clamp(std::round(exacto), 0.0, 4294967295.0);
        const auto proporcional = static_cast<std::uint32_t>(redondo);
        // Moved time takes at least one session, but never more than the entry has, so the
        // subtraction below cannot wrap.
        const std::uint32_t k = std::min(s, std::max<std::uint32_t>(proporcional, 1));
        pieza.sesiones = k;
        fuente->sesiones -= k;
        // The day totals may exceed the stored seconds; stopping at 0 avoids unsigned wraparound,
        // and an entry left without time is removed.
        fuente->segundos = fuente->segundos > pieza.segundos ? fuente->segundos - pieza.segundos : 0;
        if (fuente->segundos == 0) lista.erase(fuente);
    }
    // Searched only now, because the erases above invalidate iterators into lista.
    auto destino = std::find_if(lista.begin(), lista.end(), [&](const Personaje& p) {
        return p.nombre == m.nombre && p.clase == m.clase && p.servidor == hacia;
    });
    if (destino != lista.end()) {
        sumar_tiempo(*destino, pieza);
    } else {
        // A piece moved whole still carries its old server until this point.
        pieza.servidor = hacia;
        lista.push_back(std::move(pieza));
    }
    lista_it->second = std::move(lista);
    guardar_sesiones(*g);
    return mapa_json(g->personajes);
}

}  // namespace personajes
