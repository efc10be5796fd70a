#pragma once
// What the overlays over games (the HUD and the crosshair) do alike, each with its own settings
// file, flags, thread and commands: changing their settings file under its lock, the lists of
// records saved by name and of those later saves replaced, the thread's cached read of the
// settings, and the pass's common steps (the window kept under the recorder's capture choice, a
// game that starts bringing a hidden overlay back, the shortcut's keeper told of its use, the game
// in front, the window put back on top) with the sleep until something can show.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "mirilla/capas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/resultado.hpp"

namespace nucleo::reloj {
class Despertador;
}

namespace superpuesta {

// A name as stored: white space trimmed at both ends, at most 40 characters.
inline constexpr std::size_t kMaxNombre = 40;
std::string nombre_guardado(std::string_view nombre);

// Seconds since 1970 by the system clock, 0 before it.
std::uint64_t fecha_ahora();

// Changes a settings record under its file's lock: reads it, hands it to `cambiar`, writes it
// whole. Every writer reads and writes the whole file, so two at once would each write over the
// other's change without the lock. The record as written, or the sentence of whatever failed.
template <class A>
nucleo::Resultado<A> cambiar_archivo(const std::optional<std::filesystem::path>& ruta, A (*leer)(),
                                     nucleo::Resultado<void> (*guardar)(const A&),
                                     const std::function<void(A&)>& cambiar) {
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
    A a = leer();
    cambiar(a);
    if (auto w = guardar(a); !w) return w.error();
    return a;
}

// The saved lists. `G` is a record saved by name {nombre, the overlay's record, fecha}.
// A record saved as `nombre` at the head of `lista`, replacing any entry of exactly that name.
template <class G, class R>
void guardar_con_nombre(std::vector<G>& lista, std::string_view nombre, const R& r) {
    std::string n = nombre_guardado(nombre);
    std::erase_if(lista, [&](const G& g) { return g.nombre == n; });
    lista.insert(lista.begin(), G{std::move(n), r, fecha_ahora()});
}
// An index past the end changes nothing.
template <class G>
void borrar_de(std::vector<G>& lista, std::uint64_t indice) {
    if (indice < lista.size()) lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(indice));
}
template <class G>
void renombrar_en(std::vector<G>& lista, std::uint64_t indice, std::string_view nombre) {
    std::string n = nombre_guardado(nombre);
    if (indice < lista.size()) lista[indice].nombre = std::move(n);
}
// The record a save replaces goes to the head of `anteriores` (no repeats, at most `maximo`);
// not when it is unchanged or still the default.
template <class G, class R>
void apartar_anterior(std::vector<G>& anteriores, R G::*campo, const R& actual, const R& nuevo,
                      const R& por_defecto, std::size_t maximo) {
    if (nuevo == actual || actual == por_defecto) return;
    std::erase_if(anteriores, [&](const G& g) { return g.*campo == actual; });
    anteriores.insert(anteriores.begin(), G{"", actual, fecha_ahora()});
    if (anteriores.size() > maximo) anteriores.resize(maximo);
}

// The settings file as an overlay's thread last read it, with when (Unix seconds).
template <class A>
struct CacheAjustes {
    std::uint64_t leido = 0;
    std::optional<A> ajustes;
};
// Read again when `cambiado` was raised, before the first read, and once this many seconds have
// passed since the last (a clock that went back counts as no time): a file written by another
// program is still seen.
inline constexpr std::uint64_t kRelecturaAjustes = 61;
template <class A>
const A& refrescar_ajustes(CacheAjustes<A>& c, bool cambiado, std::uint64_t ahora, const std::function<A()>& leer) {
    const std::uint64_t pasado = ahora >= c.leido ? ahora - c.leido : 0;
    if (cambiado || !c.ajustes || pasado >= kRelecturaAjustes) {
        c.ajustes = leer();
        c.leido = ahora;
    }
    return *c.ajustes;
}

// The pass periods: while the overlay is on screen, and while it is not.
inline constexpr std::chrono::milliseconds kPasadaMostrada{100};
inline constexpr std::chrono::milliseconds kPasadaOculta{400};
// The longest sleep while nothing can be shown: a change nobody wakes the thread for (a settings
// file written by another program) is still seen within it.
inline constexpr std::chrono::milliseconds kReposo{std::chrono::minutes(5)};
// Every this many passes the window is put back on top of the others.
inline constexpr std::uint32_t kPasadasEncima = 20;

// One overlay's window between passes, and what its pass keeps of the games and the shortcut.
class Capa {
public:
    // `clase` names the window; `capas` is the application's, shared by every overlay.
    Capa(mirilla::Capas& capas, std::string clase);
    // Makes the window; false when it cannot be made (no display, no 32-bit visual).
    bool iniciar();
    plataforma::VentanaCapa& ventana() { return *ventana_; }
    plataforma::VentanaCapa* puntero() { return ventana_.get(); }

    // The pass's head: the window's messages answered, the recorder's choice about overlays in
    // recordings followed (`excluir`), and the window replaced when that choice changed since it
    // was made; true when it was replaced (hidden, nothing drawn in it).
    bool atender(bool excluir);
    // Whether a game runs now that was not running at the last call.
    bool juego_nuevo(const std::vector<std::string>& juegos);
    // Tells the shortcut's keeper (`avisar`) when the shortcut's use changes, and asks it again
    // every 5 seconds while it is wanted: another program may have let it go. `querido` is
    // published in `bandera` for the keeper.
    void mantener_atajo(bool querido, std::atomic<bool>& bandera, const std::function<void()>& avisar);
    // The game in front fills its monitor and its window belongs to one of `juegos`.
    bool juego_delante(const mirilla::MonitorJuego& delante, const std::vector<std::string>& juegos,
                       const mirilla::DeJuego& de_juego);
    // Counts a pass; true every kPasadasEncima-th, when the window goes back on top.
    bool toca_encima() { return ++pasadas_ % kPasadasEncima == 0; }

private:
    mirilla::Capas& capas_;
    std::string clase_;
    std::unique_ptr<plataforma::VentanaCapa> ventana_;
    std::uint32_t generacion_ = 0;
    std::vector<std::string> juegos_antes_;
    std::optional<bool> querido_;
    std::chrono::steady_clock::time_point atajo_intento_{};
    std::uint32_t pasadas_ = 0;
};

// An overlay thread's loop until `parada`: a pass, then a sleep for as long as it asks, or until
// woken (at most kReposo) when it gives nothing.
void pasar_hasta(std::stop_token parada, nucleo::reloj::Despertador& despertador,
                 const std::function<std::optional<std::chrono::milliseconds>()>& pasada);

}  // namespace superpuesta
