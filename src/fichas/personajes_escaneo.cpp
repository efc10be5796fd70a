/*
 * Turns the window titles of running games into play time per character. A round of `Escaneo` maps
 * process ids to game ids, reads a name and class from each matching window and adds the seconds
 * since the previous round to that game's open session in the shared store, then closes the
 * sessions of games that stopped. Rounds build on the sightings and clock marks kept in the object
 * without a lock, so they must run one at a time. Proposed server names are checked here and sent
 * on threads of their own, and `conectar` registers the commands that work on the same store.
 */
#include "fichas/personajes_escaneo.hpp"

#include <algorithm>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "fichas/personajes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace personajes {

namespace {

using namespace std::chrono_literals;
namespace reloj = nucleo::reloj;

constexpr std::size_t kUnidadesTitulo = 255;
// Cap on what one round may credit: after a gap of 95 s between rounds a character gets 30 s, not
// 95.
constexpr std::uint64_t kMaxSegundos = 30;
// With no process list this recent the round does not know what is running, so it neither adds
// time nor closes sessions.
constexpr std::uint64_t kEdadProcesos = 30;
// Longest wait, while the same characters stay in view, before changed times reach the disk.
constexpr auto kEntreGuardados = 60s;

// A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
std::uint64_t ahora_utc() {
    const auto s = reloj::segundos_utc();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// The day is the local one at the end of the round, so a round that crosses midnight counts whole
// on the new day.
std::string dia_local(std::uint64_t t) {
    return reloj::hora_local(reloj::Sistema::time_point{std::chrono::seconds(t)}, "%Y-%m-%d");
}

}  // namespace

// Each unit is written low byte first, the order `de_utf16le` reads: U+00E9 becomes E9 00. The cut
// at 255 units may split a surrogate pair, which leaves one invalid unit at the end.
std::string titulo_utf8(const std::u16string& titulo) {
    const std::size_t n = std::min(titulo.size(), kUnidadesTitulo);
    std::string bytes;
    bytes.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<char>(titulo[i] & 0xFF));
        bytes.push_back(static_cast<char>(titulo[i] >> 8));
    }
    return nucleo::utf8::de_utf16le(bytes);
}

// Cuts at each " - " with its spaces, so a hyphen inside a name does not split it: "Lia-Ra - Mage
// - 3.1.0 - x" gives "Lia-Ra" and "Mage". Pieces after the third are not looked at.
std::optional<std::pair<std::string, std::string>> personaje_de_titulo(std::string_view titulo) {
    std::vector<std::string_view> partes;
    for (std::size_t i = 0;;) {
        auto j = titulo.find(" - ", i);
        partes.push_back(nucleo::texto::recortar(titulo.substr(i, j == std::string_view::npos ? j : j - i)));
        if (j == std::string_view::npos) break;
        i = j + 3;
    }
    if (partes.size() < 3 || partes[0].empty() || partes[1].empty() || partes[2].empty()) return std::nullopt;
    // The third piece is the game's version number: digits and full stops, at least one stop.
    const auto v = partes[2];
    // Asked apart because the digit test below would also pass a plain number: "2024" is refused,
    // "3.1" is taken.
    if (v.find('.') == std::string_view::npos) return std::nullopt;
    if (!std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    return std::pair<std::string, std::string>(partes[0], partes[1]);
}

// The process is tested before the title is converted, so windows of other programs cost no
// conversion. A null `aceptados` accepts nothing.
void anotar_ventana(Anotadas& a, const plataforma::VentanaSuperior& v) {
    if (!a.aceptados || !a.aceptados->count(v.pid) || !v.visible) return;
    std::string t = titulo_utf8(v.titulo);
    if (t.empty()) return;
    a.titulos.emplace_back(v.pid, std::move(t));
}

// Both clock marks start now: the first round measures from construction, and the first timed save
// is due a full minute later.
Escaneo::Escaneo(VecinosEscaneo v) : v_(std::move(v)) {
    if (!v_.almacen || !v_.biblioteca || !v_.procesos || !v_.ventanas) throw std::logic_error("the character scan needs every neighbour");
    inicio_previo_ = ultimo_guardado_ = reloj::monotono();
}

// Takes the library lock and the store lock one after the other, never together. The result is
// empty when no session ended, and 0 when sessions ended without raising a question.
std::optional<std::uint32_t> Escaneo::ronda() {
    const auto inicio = reloj::monotono();
    const auto pasados = std::chrono::duration_cast<std::chrono::seconds>(inicio - inicio_previo_).count();
    const std::uint64_t segundos = std::min<std::uint64_t>(pasados > 0 ? static_cast<std::uint64_t>(pasados) : 0,
                                                           kMaxSegundos);
    inicio_previo_ = inicio;

    horas::Carpetas pares;
    {
        // The lock is held just long enough to copy the folder and id pairs. A poisoned library
        // leaves `pares` empty, and the round then closes nothing.
        auto g = v_.biblioteca->mapa().bloquear();
        if (!g.envenenado())
            for (const auto& [id, j] : *g)
                if (j.tienda == biblioteca::Tienda::ankama && j.carpeta && !j.carpeta->empty())
                    pares.emplace_back(horas::normalizar_carpeta(*j.carpeta), id);
    }

    // Unknown (not "none running") when there is no game or the published list is stale.
    std::optional<std::set<std::string>> en_marcha;
    std::unordered_map<std::uint32_t, std::string> pids;
    if (!pares.empty())
        if (auto lista = v_.procesos->procesos_recientes(kEdadProcesos)) {
            // Set before the loop on purpose: an empty set says that no game runs and closes every
            // open session, while no set at all closes none.
            en_marcha.emplace();
            for (const auto& p : *lista) {
                if (!p.ruta) continue;
                if (auto id = horas::id_de_ruta(p.ruta->string(), pares)) {
                    pids[p.pid] = *id;
                    en_marcha->insert(*id);
                }
            }
        }

    Anotadas anotadas{&pids, {}};
    if (!pids.empty())
        if (auto ventanas = v_.ventanas->ventanas())
            for (const auto& w : *ventanas) anotar_ventana(anotadas, w);

    // Being a set, it counts two windows of one game showing the same character once, so their
    // time is not doubled.
    std::set<Avistamiento> vistos;
    for (const auto& [pid, titulo] : anotadas.titulos)
        if (auto p = personaje_de_titulo(titulo)) vistos.insert({pids[pid], std::move(p->first), std::move(p->second)});

    const std::uint64_t ahora = ahora_utc();
    // Someone seen last round is gone now; their time is saved at once instead of waiting for the
    // minute.
    const bool ido = std::any_of(previos_.begin(), previos_.end(), [&](const Avistamiento& a) { return !vistos.count(a); });

    std::optional<std::uint32_t> preguntas;
    {
        auto g = v_.almacen->bloquear();
        // Must come first: `sesiones` holds nothing until loaded, and the next line dereferences
        // it.
        asegurar_cargado(*g);
        auto& sesiones = *g->sesiones;
        for (const auto& a : vistos) {
            const bool antes = previos_.count(a) > 0;
            // A closed session waits for the user's answer and takes no more time, so the same
            // game gets a new session beside it.
            auto s = std::find_if(sesiones.begin(), sesiones.end(),
                                  [&](const Sesion& x) { return x.juego == a.juego && !x.cerrada; });
            if (s == sesiones.end()) {
                Sesion nueva;
                nueva.id = ahora;
                nueva.juego = a.juego;
                sesiones.push_back(std::move(nueva));
                // The push may have moved the elements, so the iterator is taken again from the
                // end.
                s = sesiones.end() - 1;
            }
            auto p = std::find_if(s->personajes.begin(), s->personajes.end(),
                                  [&](const Personaje& x) { return x.nombre == a.nombre && x.clase == a.clase; });
            if (p == s->personajes.end()) {
                Personaje nuevo;
                nuevo.nombre = a.nombre;
                nuevo.clase = a.clase;
                s->personajes.push_back(std::move(nuevo));
                p = s->personajes.end() - 1;
            }
            // Time counts from the second round a character is seen in.
            const std::uint64_t sumados = antes ? segundos : 0;
            p->segundos += sumados;
            p->ultima_vez = ahora;
            if (sumados > 0) p->dias[dia_local(ahora)] += sumados;
            // Counts appearances, not rounds: seen at 0, 10 and 20 s gives 20 s and one session.
            // Missing for a round and then back gives a second one, and the round of the return
            // adds no time.
            if (!antes) ++p->sesiones;
        }
        if (!vistos.empty()) cambiado_ = true;

        Cierre cierre;
        // A session opened just above survives this call, because its game comes from the same
        // process list that filled `en_marcha`.
        if (en_marcha) cierre = cerrar_sesiones(*g, *en_marcha);

        const auto tras = reloj::monotono();
        if (cierre.terminadas > 0) {
            guardar_sesiones(*g);
            ultimo_guardado_ = tras;
            cambiado_ = false;
            // Set even when it is 0, so listeners also hear of sessions that ended without a
            // question.
            preguntas = cierre.preguntas;
        } else if (cambiado_ && (ido || tras - ultimo_guardado_ >= kEntreGuardados)) {
            guardar_sesiones(*g);
            ultimo_guardado_ = tras;
            cambiado_ = false;
        }
    }
    // Sent after the store's lock is released, so a listener that reads the store does not wait on
    // this thread.
    if (preguntas) nucleo::emitir("personajes", Json(*preguntas));
    // Replaced last: `antes` and `ido` above still compare with the previous round.
    previos_ = std::move(vistos);
    return preguntas;
}

// ---- proposals ---------------------------------------------------------------------------------

void enviar_propuesta(Contribucion& c, const std::filesystem::path& ruta, const std::string& clave, const Json& sobre) {
    // The key is recorded only after a successful send, so a name whose send failed can be
    // proposed again.
    auto r = c.enviar(sobre);
    if (!r) {
        nucleo::diag("personajes", "servidor: {}", r.mensaje());
        return;
    }
    // Two sends ending together would otherwise each write the set it read, losing one key.
    std::lock_guard g(nucleo::cerrojo_archivo(ruta));
    auto claves = leer_enviados(ruta);
    if (!claves.insert(clave).second) return;
    if (auto w = nucleo::escribir_atomico(ruta, escribir_enviados(claves)); !w)
        nucleo::diag("personajes", "servidor: {}", w.mensaje());
}

// False covers a bad name, sending switched off, no data folder and a name already sent. True
// means only that a thread took it over, since the send may still fail.
bool proponer_servidor(Vecinos& v, std::string_view juego, std::string_view nombre) {
    auto limpio = validar_servidor(nombre);
    if (!limpio) return false;
    if (!v.contribucion->envio_activado() || !v.contribucion->rutas()) return false;
    const std::string familia = juego_de_servidores(juego);
    const std::string clave = clave_propuesta(familia, *limpio);
    auto ruta = nucleo::ruta_datos("servidores_enviados.json");
    if (!ruta) return false;
    if (leer_enviados(*ruta).count(clave)) return false;
    Json sobre = sobre_propuesta(familia, *limpio, v.version, v.contribucion->instalacion(), reloj::segundos_utc());
    // The thread holds copies and its own share of the contribution object, so it needs nothing of
    // the caller after this function returns.
    nucleo::Hilo h("propuesta_servidor", [c = v.contribucion, ruta = *ruta, clave, sobre](std::stop_token) {
        enviar_propuesta(*c, ruta, clave, sobre);
    });
    v.hilos->adoptar(std::move(h));
    return true;
}

// ---- commands ------------------------------------------------------------------------------------

std::shared_ptr<Escaneo> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    constexpr const char* kArea = "fichas";
    // The library and the window list are not tested here; the constructor of `Escaneo` below does
    // it, before any command is registered.
    if (!v.escaneo.almacen || !v.escaneo.procesos || !v.contribucion || !v.hilos)
        throw std::logic_error("the character commands need every neighbour");
    c.anotar(kArea, "procesos_recientes_personajes", v.escaneo.procesos);
    c.anotar(kArea, "contribucion_servidores", v.contribucion);
    c.anotar(kArea, "hilos_personajes", v.hilos);
    auto escaneo = std::make_shared<Escaneo>(v.escaneo);
    const std::shared_ptr<Almacen> almacen = v.escaneo.almacen;
    // Moves `v` away, so the scan and the store pointer have to be taken from it before this line.
    auto compartidos = std::make_shared<Vecinos>(std::move(v));

    d.sincrono("personajes_juegos", [almacen](puente::Llamada&) -> nucleo::Resultado<Json> { return juegos(*almacen); });
    d.sincrono("personajes_preguntas", [almacen](puente::Llamada&) -> nucleo::Resultado<Json> { return preguntas(*almacen); });
    d.sincrono("personajes_asignar", [almacen](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::uint64_t>("id");
        if (!id) return id.error();
        auto juego = ll.argumento<std::string>("juego");
        if (!juego) return juego.error();
        auto servidores = ll.argumento<Json>("servidores");
        if (!servidores) return servidores.error();
        if (auto r = asignar(*almacen, *id, *juego, *servidores); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono("personajes_mover", [almacen](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        Movimiento m;
        // Pairs each argument name with the member it fills. The first argument that fails ends
        // the command, before the store is touched.
        for (auto [clave, campo] : {std::pair{"juego", &m.juego}, std::pair{"nombre", &m.nombre},
                                    std::pair{"clase", &m.clase}, std::pair{"desde", &m.desde},
                                    std::pair{"hacia", &m.hacia}}) {
            auto a = ll.argumento<std::string>(clave);
            if (!a) return a.error();
            *campo = std::move(*a);
        }
        // An absent list is no error: it stays empty in `m.dias`, which moves every hour.
        auto dias = ll.opcional<std::vector<std::string>>("dias");
        if (!dias) return dias.error();
        m.dias = std::move(*dias);
        return mover(*almacen, m);
    });
    d.sincrono("personajes_servidores_publicos", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto juego = ll.argumento<std::string>("juego");
        if (!juego) return juego.error();
        return servidores_publicos(nucleo::carpeta_datos(), *juego);
    });
    d.sincrono("personajes_proponer_servidor", [compartidos](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto juego = ll.argumento<std::string>("juego");
        if (!juego) return juego.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        return Json(proponer_servidor(*compartidos, *juego, *nombre));
    });
    return escaneo;
}

}  // namespace personajes
