#pragma once
// The followed channels' poller: one poll at a time in the whole application checks every
// followed channel (three workers per platform), merges what they found into estado.json, shows
// the desktop notices of channels that went live or posted, and tells the pages with the event
// "socialvyr".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comunidad/socialvyr_canales.hpp"
#include "comunidad/socialvyr_estado.hpp"
#include "comunidad/socialvyr_revisar.hpp"
#include "nucleo/resultado.hpp"

namespace socialvyr {

struct Estado;

inline constexpr std::int64_t kSinRepetirDirecto = 901;
inline constexpr std::int64_t kVideoReciente = 172'800;
inline constexpr std::int64_t kVideoFuturo = 300;
inline constexpr int kAvisosVideoPorCanal = 2;

// What the poller needs besides the area's state; the application fills it at set-up.
struct Sondeo {
    std::atomic<bool> revisando{false};
    std::atomic<bool> otra_vez{false};
    // POTATO MODE+ is on: the periodic thread polls nothing.
    std::function<bool()> plus_activo;
    // Stands for revisar_canal (tests of a failing worker); empty: the real check.
    std::function<std::optional<EstadoCanal>(const Canal&, const EstadoCanal&, const MapaLote*)> revisar;
    OpcionesRevision opciones;
    // Shows the player window (made or reused) at an address with a title; the application's.
    std::function<nucleo::Resultado<void>(const std::string& url, const std::string& titulo)> ver;
};

// The desktop notices one successful check raises (live first, then at most two videos), in
// the interface language; none for a channel's first check or with its notices off.
std::vector<std::string> avisos_de(const Canal& canal, const EstadoCanal& previo, const EstadoCanal& nuevo,
                                   std::int64_t ahora);

// One poll, and more while one was asked for during it; returns at once when a poll runs.
void revisar_canales(const std::shared_ptr<Estado>& e);
// Starts a poll on a task of its own unless one runs; then only `otra_vez` asks for one more.
void pedir_revision(const std::shared_ptr<Estado>& e, bool otra_vez);
// One pass of the periodic thread: nothing without channels, in POTATO MODE+ or with the page
// hidden from the side bar.
void pasada_periodica(const std::shared_ptr<Estado>& e);

// Shows one notice titled "Socialvyr"; a failure is ignored.
void avisar(const std::string& texto);

}  // namespace socialvyr

namespace puente {
class Despachador;
}

namespace socialvyr {

inline constexpr std::int64_t kListaPideRevision = 90;
inline constexpr std::int64_t kDirectoCaduca = 1'201;

// The followed channels joined with their states, as the page lists them: live ones first, then
// by lower-case name; a live state older than 1,201 s no longer counts as live.
Json listado(const std::vector<Canal>& canales, const MapaEstados& estados, std::int64_t ahora);

// The public pages and players a channel is opened in.
std::optional<std::string> direccion_canal(std::string_view plataforma, std::string_view id);
std::optional<std::string> direccion_reproductor(std::string_view plataforma, std::string_view id,
                                                 const std::optional<std::string>& video);
// What the player window may load: https only, never this machine's own names, and only the
// three platforms' hosts (and their subdomains).
bool permitir_navegacion(std::string_view url);

void registrar_comandos_sondeo(puente::Despachador& d, std::shared_ptr<Estado> e);

}  // namespace socialvyr
