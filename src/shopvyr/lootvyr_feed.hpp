#pragma once
// The free-games feed kept up to date: the refresh that fetches the feed document, completes the
// entries' cards, trims the entry folders and announces new games; and the pass that marks as
// obtained the entries already in this machine's library.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "shopvyr/lootvyr.hpp"

namespace lootvyr {

// Past these the oldest-ending entry folders go (their images are the bulk).
inline constexpr std::size_t kMaxCarpetas = 100;
inline constexpr std::uintmax_t kMaxBytes = 157286400;
// An ended entry keeps its folder this long, so a late look still finds its card.
inline constexpr std::int64_t kSegundosGracia = 172800;
inline constexpr std::chrono::seconds kRefrescoCaducado{900};

// What the refresh calls on outside itself; each may be left empty where it does nothing.
struct Refresco {
    // The public row's document; nothing when the backend holds none; the cause when it could not be read.
    std::function<nucleo::Resultado<std::optional<Json>>()> leer_feed;
    // The card step of one entry; whether its card was incomplete when the step began.
    std::function<bool(const Oferta&, const fs::path& gratis)> ficha;
    std::function<bool()> potato;  // the low-resource mode is on
    std::function<void(const std::string& titulo, const std::string& cuerpo)> avisar;
};

// One refresh at a time in the whole process, and when the last began.
class EstadoFeed {
public:
    bool empezar();  // false when one already runs
    void terminar();
    bool corriendo() const { return corriendo_.load(); }
    // Until no refresh runs or `limite` of real time has passed; true when none runs.
    bool esperar_fin(std::chrono::milliseconds limite);
    void anotar_inicio();
    // No refresh runs and none began in the last 15 minutes.
    bool toca_refrescar();
    // Whether the last refresh of this run could not renew the stored list.
    void anotar_fallo(bool fallo) { fallida_.store(fallo); }
    bool fallida() const { return fallida_.load(); }

private:
    std::atomic<bool> corriendo_{false};
    std::atomic<bool> fallida_{false};
    std::mutex m_;
    std::condition_variable fin_;
    std::optional<std::chrono::steady_clock::time_point> inicio_;
};

// Fetches the feed and works the stored list's cards; fails, keeping the stored list, when the
// feed could not be read or is not a feed (the reason is logged; the sentence is the user's).
// A refresh that found another one running does nothing and succeeds.
nucleo::Resultado<void> actualizar_lista(EstadoFeed& estado, const Refresco& r);
// Waits up to 300 s for a running refresh, then runs its own.
nucleo::Resultado<void> tarea_actualizar(EstadoFeed& estado, const Refresco& r);

// Folders of entries gone (two days after their end) or past the count and size limits go.
void limpiar_carpetas(const fs::path& gratis);
// Announces the entries not announced before, once each; the first run records them silently.
void avisar_nuevas(const fs::path& gratis, const std::vector<Oferta>& vigentes, const Refresco& r);
// The notice's body for these new entries (at least one), in the interface language.
std::string cuerpo_aviso(const std::vector<Oferta>& nuevas);

// Marks obtained the shown entries found among `juegos`, unless the user said not obtained.
std::vector<std::string> detectar_obtenidos(const fs::path& gratis, const std::vector<biblioteca::Juego>& juegos);
void avisar_nuevos(const fs::path& gratis);

}  // namespace lootvyr
