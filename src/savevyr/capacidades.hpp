#pragma once
// What the save engine needs of other areas. The application object hands each one over when it
// builds the engine's state; an area that is not built yet answers through its stand-in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace savevyr {

struct ReglaExclusion;

// The save rules database's exclusion rules, read at each folder walk.
class ReglasGuardado {
public:
    virtual ~ReglasGuardado() = default;
    virtual std::vector<ReglaExclusion> reglas_guardado() = 0;
};

// The emulator area's table of moved files: the current place of a file a copy names; nothing
// when it stayed where the copy says.
class ArchivosMovidos {
public:
    virtual ~ArchivosMovidos() = default;
    virtual std::optional<std::string> ruta_movida(const std::string& id, const std::string& original) = 0;
};

// A library game is running now: the copy review, the rules database's update and the
// installation of an application update wait.
class JuegoAbierto {
public:
    virtual ~JuegoAbierto() = default;
    virtual bool juego_abierto() = 0;
};

// A benchmark is running now: the same work waits.
class PruebaEnCurso {
public:
    virtual ~PruebaEnCurso() = default;
    virtual bool prueba_en_curso() = 0;
};

// The cloud area's side of the copies: uploads, and the twins of deleted copies.
class Nube {
public:
    virtual ~Nube() = default;
    // Starts uploading a new copy; false when none starts (no cloud is connected). An upload
    // that started lowers Respaldos::subidas when it ends.
    virtual bool subir_a_nube(const biblioteca::Juego& j, const std::filesystem::path& copia,
                              const std::vector<std::string>& fijadas) = 0;
    // A local copy was deleted: its twin in the cloud goes too, in the background. `carpeta` is
    // the name of the game's backups folder.
    virtual void borrar_en_nube(const std::string& id, const std::string& carpeta, const std::string& archivo) = 0;
    // The game's slots changed (or a copy was restored): they go to the cloud in the background.
    // `borrado` is the slot just deleted here.
    virtual void sincronizar_huecos(const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) = 0;
    // The save page asked for the game's slots: slots other machines put in the cloud are brought
    // in, in the background; a failure is only logged.
    virtual void traer_huecos(const biblioteca::Juego& j) = 0;
};

// The cloud area's side of the pins: each change passed on to the index the account's machines
// share, in the background.
class FijadasNube {
public:
    virtual ~FijadasNube() = default;
    virtual void fijar_en_nube(const std::string& id, const std::string& archivo, bool fijar) = 0;
};

}  // namespace savevyr
