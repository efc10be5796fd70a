#pragma once
// What the HUD needs of other areas. The application object hands each one over.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gpu_extra {
struct LecturaHud;
}

namespace hud {

// The ids of the library games running now.
class JuegosAbiertos {
public:
    virtual ~JuegosAbiertos() = default;
    virtual std::vector<std::string> juegos_abiertos() = 0;
};

// What the overlay needs to know of the running game and of potato mode.
class JuegoDelante {
public:
    virtual ~JuegoDelante() = default;
    // The layout the running game's profile names ("": no HUD in it); nothing: no choice.
    virtual std::optional<std::string> hud_del_perfil() = 0;
    // Whether an executable belongs to one of the games `ids`; nothing when it cannot be told.
    virtual std::optional<bool> de_juego(const std::vector<std::string>& ids, const std::string& ejecutable) = 0;
    // The graphics card's power connector is in alert.
    virtual bool alerta_conector() = 0;
    // The lightest potato mode is on, and whether it lets the HUD run.
    virtual bool plus() = 0;
    virtual bool extra_hud() = 0;
};

// The live sensor snapshot, taken on the calling thread.
class Instantanea {
public:
    virtual ~Instantanea() = default;
    virtual gpu_extra::LecturaHud instantanea() = 0;
};

// The main window as the HUD page's live reading needs to know it: whether it exists, and its
// answers to "visible?" and "minimised?" (none: the query failed).
struct EstadoPrincipal {
    bool existe = true;
    std::optional<bool> visible;
    std::optional<bool> minimizada;
};

class VentanaPrincipal {
public:
    virtual ~VentanaPrincipal() = default;
    virtual EstadoPrincipal principal() = 0;
};

// One switched-on destination of the live stream. Times in milliseconds since 1970, 0 when unset.
struct DestinoDirecto {
    std::string plataforma;  // the name the user knows it by
    std::string estado;      // "directo", "retraso", "conectando", …
    std::string salud;       // the connection's health: "mal", "justa", …
    std::int64_t desde = 0;          // it started sending
    std::int64_t fin = 0;            // its stream is planned to end
    std::int64_t retraso_hasta = 0;  // its start delay ends
    std::int64_t ultimo_envio = 0;   // its last data went out
};

// The recorder as the HUD's own line tells it.
struct EstadoReplay {
    struct Grabacion {
        double segundos = 0;  // elapsed
        bool pausada = false;
        std::optional<std::uint64_t> libre;  // bytes free on its disk, when asked and known
    };
    std::optional<Grabacion> grabacion;  // none while nothing is recorded
    bool micro_silenciado = false;
    std::optional<std::string> aviso;  // the recorder's last notice, with when it was set
    std::chrono::steady_clock::time_point aviso_momento{};
    bool directo = false;  // a live stream runs
    std::vector<DestinoDirecto> destinos;
    bool avisos_subida = true;           // the stream's upload-health notices are wanted
    std::optional<std::string> escena;   // the scene on the air, when it is the one in use and exists
};

class Grabador {
public:
    virtual ~Grabador() = default;
    // `libre`: the recording's free space is wanted too (a disk query).
    virtual EstadoReplay estado_replay(bool libre) = 0;
    // The user wants the overlays out of recordings (the recorder's "HUD in recordings" off).
    virtual bool hud_fuera_de_captura() { return false; }
};

}  // namespace hud
