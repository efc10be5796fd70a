#pragma once
// What the save engine's operations on one game need of other areas. The application object
// hands each one over in savevyr::conectar_juego; an area that is not built yet answers through
// its stand-in. Whether a game runs and the cloud are the engine's own capabilities
// (savevyr/capacidades.hpp).
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr {

class Estado;

// What the emulator area knows of an emulated game's saves.
struct RutasEmulador {
    std::vector<std::filesystem::path> tarjetas;  // its memory cards
    std::vector<std::filesystem::path> carpetas;  // the emulator folders that hold its saves and states
    std::vector<std::filesystem::path> estados;   // its save states
    bool duckstation = false;                     // its emulator is DuckStation
};

// Ids of the library games running now, as the session watcher saw them last.
class JuegosEnMarcha {
public:
    virtual ~JuegosEnMarcha() = default;
    virtual std::vector<std::string> juegos_en_marcha() = 0;
};

// The emulator area.
class Emuladores {
public:
    virtual ~Emuladores() = default;
    // The emulated game's emulator is open (a session of the game, or its program running).
    virtual bool emulador_abierto(const biblioteca::Juego& j) = 0;
    virtual RutasEmulador rutas_emulador(const biblioteca::Juego& j) = 0;
    // Ids of the emulated games in a session now.
    virtual std::vector<std::string> sesiones_emulador() = 0;
};

// Executable paths of the game: those seen in the session that just ended, else those its
// play-time record remembers.
class ExesDeJuego {
public:
    virtual ~ExesDeJuego() = default;
    virtual std::vector<std::string> exes_de_juego(const biblioteca::Juego& j) = 0;
};

// The application's named threads; false when one could not be created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

// Work nobody waits for (the summary refresh, a copy after a decision).
class Trabajos {
public:
    virtual ~Trabajos() = default;
    virtual void lanzar(std::string nombre, std::function<void()> trabajo) = 0;
};

// The shell's folder picker: the title (translated) and the folder it opens in (may be empty);
// nothing when the user cancels.
class ElegirCarpeta {
public:
    virtual ~ElegirCarpeta() = default;
    virtual nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string& titulo,
                                                                        const std::string& inicio) = 0;
};

// A forced contribution run for one game (the contributions area).
class ContribuirJuego {
public:
    virtual ~ContribuirJuego() = default;
    virtual void contribuir_juego(const biblioteca::Juego& j) = 0;
};

// Prunes the game's copies after a safety copy, never removing the file named `conservar`.
class PodarCopias {
public:
    virtual ~PodarCopias() = default;
    virtual void podar_copias(const biblioteca::Juego& j, const std::string& conservar) = 0;
};

// Renames a copy or a folder during a move of the backups folder.
class Renombrar {
public:
    virtual ~Renombrar() = default;
    virtual nucleo::Resultado<void> renombrar(const std::filesystem::path& de, const std::filesystem::path& a) = 0;
};

// The engine's own answers to the last three.
class PodaDelMotor final : public PodarCopias, public puente::DeArea {
public:
    explicit PodaDelMotor(std::shared_ptr<Estado> estado) : DeArea("savevyr"), estado_(std::move(estado)) {}
    void podar_copias(const biblioteca::Juego& j, const std::string& conservar) override;

private:
    std::shared_ptr<Estado> estado_;
};

class RenombrarArchivos final : public Renombrar, public puente::DeArea {
public:
    RenombrarArchivos() : DeArea("savevyr") {}
    nucleo::Resultado<void> renombrar(const std::filesystem::path& de, const std::filesystem::path& a) override;
};

// The blocking pool of the application's runtime.
class TrabajosBloqueantes final : public Trabajos, public puente::DeArea {
public:
    TrabajosBloqueantes() : DeArea("savevyr") {}
    void lanzar(std::string nombre, std::function<void()> trabajo) override;
};

}  // namespace savevyr
