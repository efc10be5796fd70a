#pragma once
// The fixture machine: everything a test needs of "this PC", built in a temporary root and
// handed to the platform layer for the test's scope.
//
//   <root>/C, <root>/D                    drives C: and D: (the drive table)
//   <root>/C/Users/jugador                the user's home (USERPROFILE, HOME)
//     AppData/Roaming, AppData/Local      APPDATA (= XDG_CONFIG_HOME, so the data folder is inside),
//                                         LOCALAPPDATA (= XDG_DATA_HOME)
//     Documents, Saved Games, Videos, Pictures, Music, Downloads, Desktop
//   <root>/C/Program Files, Program Files (x86), ProgramData, Windows, Users/Public
//
// While it lives, plataforma::entorno(), registro(), procesos() and acciones() answer with its
// environment map, fixture registry, fake process table and recording shell actions, the clock
// is a fake one, and the process's HOME, APPDATA, LOCALAPPDATA, USERPROFILE and XDG_* variables
// point into the root. The destructor puts everything back and removes the root. One machine
// at a time.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/servicios_falsos.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "plataforma/prueba/cortafuegos_falso.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"
#include "plataforma/registro.hpp"

namespace plataforma::prueba {

// An environment answered from maps. Variables are matched without regard to case, as on
// Windows; a name the map does not hold falls back to the process's own variable.
class EntornoFijo final : public Entorno {
public:
    void fijar_variable(std::string nombre, std::optional<std::string> valor);  // nothing: removed
    void fijar_carpeta(Carpeta c, std::optional<fs::path> ruta);
    void fijar_unidad(char letra, std::optional<fs::path> carpeta);
    void fijar_usuario(std::string usuario);
    void fijar_equipo(std::string equipo);
    void fijar_sistema(std::string sistema);  // "linux" unless a test says otherwise
    void fijar_id_maquina(std::optional<std::string> id);

    std::optional<std::string> variable(std::string_view nombre) const override;
    std::optional<fs::path> carpeta(Carpeta c) const override;
    std::string usuario() const override;
    std::string equipo() const override;
    std::map<char, fs::path> unidades() const override;
    std::string sistema() const override;
    std::optional<std::string> id_maquina() const override;

private:
    mutable std::mutex m_;
    std::map<std::string, std::pair<std::string, std::string>> variables_;  // upper-case name → (name, value)
    std::map<Carpeta, fs::path> carpetas_;
    std::map<char, fs::path> unidades_;
    std::string usuario_ = "jugador";
    std::string equipo_ = "EQUIPO-PRUEBA";
    std::string sistema_ = "linux";
    std::optional<std::string> id_maquina_ = "0123456789abcdef0123456789abcdef";
};

class Maquina {
public:
    Maquina();
    // A machine whose root is this folder, made afresh (whatever it held is removed first), for a
    // test whose output must not depend on the root's name. The caller sees to it that no other
    // machine, of this process or another, uses the folder meanwhile.
    explicit Maquina(const fs::path& raiz_fija);
    ~Maquina();
    Maquina(const Maquina&) = delete;
    Maquina& operator=(const Maquina&) = delete;

    const fs::path& raiz() const { return raiz_; }

    // ---- folders and environment
    fs::path unidad(char letra) const;        // the folder of a drive
    fs::path agregar_unidad(char letra);      // creates <root>/<LETTER> and adds it to the table
    fs::path carpeta(Carpeta c) const;
    // A Windows path text as a host path through the drive table; throws when it has none.
    fs::path ruta(std::string_view texto_windows) const;
    void variable(std::string nombre, std::optional<std::string> valor);
    EntornoFijo& entorno() { return *entorno_; }

    // ---- registry (full paths with their root: "HKLM\\SOFTWARE\\X"; no view is applied)
    // Merges a registry in the file layout; throws on text that is not that layout.
    void registro_json(std::string_view texto);
    void registro(std::string_view clave, std::string nombre, std::string texto);  // REG_SZ
    void registro(std::string_view clave, Valor valor);
    void clave(std::string_view clave);  // an empty key
    Registro& registro() { return *registro_; }

    // ---- clock, processes, shell actions
    nucleo::reloj::Falso& reloj() { return *reloj_; }
    // A running process; `ruta_windows` goes through the drive table when it can ("C:\\Juegos\\x.exe").
    Proceso proceso(Pid pid, std::string nombre, std::string ruta_windows, std::optional<std::string> linea = {});
    ProcesosFalsos& procesos() { return *procesos_; }
    AccionesGrabadas& acciones() { return *acciones_; }
    // No unit is known and no prompt is answered until a test says otherwise: nothing reaches
    // the host's service manager or administrator prompt.
    GestorFalso& gestor() { return *gestor_; }
    ElevacionFalsa& elevacion() { return *elevacion_; }
    // No firewall runs until a test switches one on: nothing reaches the host's system bus.
    CortafuegosFalso& cortafuegos() { return *cortafuegos_; }

private:
    void montar();
    void fijar_variable_real(const char* nombre, const fs::path& valor);

    fs::path raiz_;
    std::shared_ptr<EntornoFijo> entorno_ = std::make_shared<EntornoFijo>();
    std::shared_ptr<Registro> registro_;
    std::shared_ptr<ProcesosFalsos> procesos_ = std::make_shared<ProcesosFalsos>();
    std::shared_ptr<AccionesGrabadas> acciones_ = std::make_shared<AccionesGrabadas>();
    std::shared_ptr<GestorFalso> gestor_ = std::make_shared<GestorFalso>();
    std::shared_ptr<ElevacionFalsa> elevacion_ = std::make_shared<ElevacionFalsa>();
    std::shared_ptr<CortafuegosFalso> cortafuegos_ = std::make_shared<CortafuegosFalso>();
    nucleo::reloj::RelojFalso reloj_;
    std::vector<std::pair<std::string, std::optional<std::string>>> variables_previas_;
};

}  // namespace plataforma::prueba

// Tests name it `prueba::Maquina`.
namespace prueba = plataforma::prueba;
