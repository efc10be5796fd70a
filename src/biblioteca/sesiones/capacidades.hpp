#pragma once
// What the game-session watcher and its reactions need of other areas. The application object
// hands each one over in sesiones::conectar; an area that is not built yet answers through its
// stand-in. Whether a benchmark runs is the save engine's capability (savevyr::PruebaEnCurso): the
// same answer holds back the later checks here.
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace sesiones {

struct AjustesJuego;

// The application's named threads; false when one could not be created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

// This process's own priority: lower while a game runs.
class PrioridadPropia {
public:
    virtual ~PrioridadPropia() = default;
    virtual void prioridad_propia(bool jugando) = 0;
};

// The general settings of what happens when a game starts.
class AjustesAlJugar {
public:
    virtual ~AjustesAlJugar() = default;
    virtual AjustesJuego ajustes_juego() = 0;
};

// The chat windows.
class Chats {
public:
    virtual ~Chats() = default;
    virtual bool chat_acoplado() = 0;
    virtual std::vector<std::string> chats_abiertos() = 0;
    virtual std::string servicio_chat_activo() = 0;
    // Kept to be opened again once the game ends.
    virtual void recordar_chats(const std::vector<std::string>& chats, const std::string& servicio) = 0;
    virtual void cerrar_chats() = 0;
};

// The main window. Every call may come from the watcher's thread; the window work itself runs on
// the interface thread.
class VentanaPrincipal {
public:
    virtual ~VentanaPrincipal() = default;
    virtual bool existe_principal() = 0;
    // Nothing when it cannot be asked (counts as visible).
    virtual std::optional<bool> principal_visible() = 0;
    virtual void guardar_posicion() = 0;
    virtual void cerrar_principal() = 0;
    virtual bool crear_principal() = 0;
    virtual void encajar_principal() = 0;
    // Brings the main window to the front (un-minimised, shown and focused).
    virtual void mostrar_principal() = 0;
    virtual void en_hilo_principal(std::function<void()> f) = 0;
};

// The Discord presence re-reads what is being played.
class Presencia {
public:
    virtual ~Presencia() = default;
    virtual void despertar_presencia() = 0;
};

// The overlays over games sleep while nothing could show them: the running games changed.
class Superposiciones {
public:
    virtual ~Superposiciones() = default;
    virtual void despertar_superposiciones() = 0;
};

// The graphics profiles of the running games.
class Graficos {
public:
    virtual ~Graficos() = default;
    virtual void perfil_graficos_puesto(const std::vector<std::string>& en_marcha) = 0;
    virtual void devolver_ajustes_graficos(const std::string& id) = 0;
    // The active profile's choice for potato mode: "plus", "potato", "no", or empty for none.
    virtual std::string potato_del_perfil_activo() = 0;
};

// Potato mode.
class Potato {
public:
    virtual ~Potato() = default;
    // Whether a finished session is recorded now (POTATO MODE+ records only for its extras).
    virtual bool anotar_permitido() = 0;
    // Restarts the application as a launcher only (`modo` 2).
    virtual void volver_normal(int modo) = 0;
    virtual void avisar_jugando(const std::vector<std::string>& en_marcha) = 0;
    virtual void cerrar_temporal() = 0;
    // The main window was closed for a game: potato mode lasts until it ends; `visible`: the
    // window was on screen.
    virtual void entrar_temporal(bool visible) = 0;
    virtual void volver_tras_juego() = 0;
    virtual bool extra_activo(const std::string& extra) = 0;
    // Potato mode was entered for a benchmark.
    virtual bool por_bench() = 0;
    virtual void anotar_vuelta(const char* texto) = 0;
};

// The save watcher's learning of where a game keeps its saves.
class Aprendizaje {
public:
    virtual ~Aprendizaje() = default;
    virtual void vigilar_carpetas(const biblioteca::Juego& juego) = 0;
    virtual void aprender_ubicaciones(const std::optional<biblioteca::Juego>& ultimo) = 0;
};

// The save copy taken when a session of a game ends.
class CopiaAlCerrar {
public:
    virtual ~CopiaAlCerrar() = default;
    virtual void copia_al_cerrar(const biblioteca::Juego& juego, std::uint64_t segundos) = 0;
};

// The frame-rate measurement of the running games.
class Fps {
public:
    virtual ~Fps() = default;
    virtual void fps_medir(const std::vector<std::string>& en_marcha) = 0;
};

// The recorder follows the running games.
class Grabador {
public:
    virtual ~Grabador() = default;
    virtual void avisar_grabador(const std::vector<std::string>& en_marcha) = 0;
};

// The hardware error check after a session that began at `inicio` (UNIX seconds; none when no
// start was recorded); `nombre` is the last game's.
class Whea {
public:
    virtual ~Whea() = default;
    virtual void whea_tras_partida(std::optional<std::uint64_t> inicio, const std::optional<std::string>& nombre) = 0;
};

// A contribution pass once the last game closed.
class Contribuir {
public:
    virtual ~Contribuir() = default;
    virtual void contribuir() = 0;
};

}  // namespace sesiones
