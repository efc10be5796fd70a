#pragma once
// The potato interface process: started by the main process with `--potato-ui`, it reads its
// messages on standard input, shows the game list (or a lab run's progress) in a small window
// painted on the processor, and writes its orders on standard output.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "plataforma/ventana_pixeles.hpp"
#include "potato_ui/canal.hpp"

namespace pintar_cpu {
class Repintado;
struct Cara;
}  // namespace pintar_cpu

namespace potato_ui {

namespace fs = std::filesystem;

struct Opciones {
    std::optional<std::string> idioma;  // the first "--idioma=" argument's value
    bool plus = false;
    bool bench = false;
    bool temporal = false;
};
// Exact, case-sensitive switches.
Opciones leer_opciones(const std::vector<std::string>& args);

// The window: the list's 1180 × 760 (at least 520 × 360, resizable), or the lab run's fixed
// 480 × 230; titled "Vornelle Kestrun · " and the mode's name.
plataforma::ConfigVentanaPixeles ventana_de(const Opciones& o);

// What the message reader and the screens share, under one lock.
struct Compartido {
    std::vector<std::string> jugando;
    AvanceBench bench;
    std::optional<std::vector<JuegoPotato>> juegos;
    std::uint64_t listas = 0;  // `juegos` received so far, so a screen sees a new list
    std::optional<std::string> error;
    std::optional<std::string> version_nueva;
    bool cerrar = false;
};
struct EstadoCompartido {
    std::mutex m;
    Compartido c;
};

// Applies one message: each member present replaces its field.
void aplicar(Compartido& c, Mensaje m);
// The reader of standard input (or `fd`): every line applied, a repaint asked after each, and
// `cerrar` at its end (its end, an invalid line, or a line over the cap).
void leer_mensajes(int fd, EstadoCompartido& e, pintar_cpu::Repintado& repintado, std::stop_token parada = {});

// Orders as lines on standard output (or `fd`), written at once; a failure is dropped.
class Ordenes {
public:
    explicit Ordenes(int fd = 1) : fd_(fd) {}
    void enviar(const Json& orden);

private:
    int fd_;
};

// ---- the faces ----------------------------------------------------------------------------------

// The fontconfig patterns tried, in order, for the one face merged under the main one for the
// language's own letters: a Japanese sans and mono face then a Simplified Chinese one for "ja",
// the Chinese one for "zh-CN", an Arabic one for "ar", none for any other code (compared
// exactly: the main face covers the Latin, Greek and Cyrillic scripts).
std::vector<std::string> candidatos_respaldo(std::string_view codigo);
// The first candidate's face that covers its language and can be read, as fontconfig finds it
// (FONTCONFIG_FILE and the rest of its environment respected): the file and the face in it.
struct FuenteHallada {
    fs::path archivo;
    int indice = 0;
};
std::optional<FuenteHallada> buscar_fuente(const std::vector<std::string>& patrones);
// The face mapped into memory, read-only: its pages are read only as the glyphs are made.
std::optional<pintar_cpu::Cara> cargar_cara(const FuenteHallada& f);

// The process: returns when its window has closed.
int arrancar(const std::vector<std::string>& args);

}  // namespace potato_ui
