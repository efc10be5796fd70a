#pragma once
// Save slots: each slot is a whole set of a game's saves; the active one lies in the game's own
// places, every other one in a copy "Hueco N.zip" beside the slots file huecos.json. The file,
// and the journalled change of the active slot that a crash at any step leaves finishable.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/seguro.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr {

namespace fs = std::filesystem;
using nucleo::Resultado;
class Estado;

// Whether the game uses slots and, when it does, its active slot. A damaged slots file is an
// error: what slot the saves belong to is unknown until the user resolves it.
Resultado<std::optional<std::uint32_t>> usa_huecos(Estado& e, const biblioteca::Juego& j);

namespace huecos {

inline constexpr const char* kCarpeta = "Huecos";
inline constexpr const char* kArchivo = "huecos.json";
inline constexpr const char* kAnterior = "huecos.json.anterior";
inline constexpr std::uint32_t kMaximo = 10;

struct Hueco {
    std::uint32_t n = 1;
    std::string nombre;
    std::uint64_t fecha = 0;  // local wall-clock seconds since 1970
    std::uint64_t tamano = 0;
};
struct Apartado {
    std::string original;
    bool existia = true;
};
struct Archivo {
    std::uint32_t activo = 1;
    std::vector<Hueco> lista;
    std::vector<std::string> rutas;
    std::optional<std::uint32_t> cambiando;
    std::vector<Apartado> apartados;
};
void to_json(Json& j, const Hueco& h);
void from_json(const Json& j, Hueco& h);
void to_json(Json& j, const Apartado& a);
void from_json(const Json& j, Apartado& a);
void to_json(Json& j, const Archivo& a);
void from_json(const Json& j, Archivo& a);

fs::path carpeta_huecos(Estado& e, const biblioteca::Juego& j);
std::string nombre_por_defecto(std::uint32_t n);
fs::path zip_de_hueco(const fs::path& carpeta, std::uint32_t n);
fs::path ruta_de_apartado(const fs::path& ruta);
Archivo por_defecto();
// The name as a slot keeps it: trimmed, no control characters, at most 40 characters.
std::string limpiar_nombre(std::string_view nombre);

// The file's text as read (for the fuzz target and the reader): nothing when it is not a slots file.
std::optional<Archivo> leer_texto_huecos(std::string_view texto);
// Nothing when there is no file. A file that cannot be read or is damaged stays where it is, is
// reported, and gives the sentence that every slot operation then answers.
Resultado<std::optional<Archivo>> leer_huecos(const fs::path& carpeta);
// The file or, without one, the default state.
Resultado<Archivo> leer_o_defecto(const fs::path& carpeta);
// Written through "huecos.json.parcial", flushed and renamed; the file it replaces is kept as
// "huecos.json.anterior".
[[nodiscard]] Resultado<void> guardar_huecos(const fs::path& carpeta, const Archivo& a);

// Removes a folder with all it holds, or a file; nothing there counts as removed.
Resultado<void> borrar_ruta(const fs::path& ruta);

enum class Modo : std::uint8_t { cargar, vacio, copia };
Modo modo_de_texto(std::string_view texto);

// The save engine's slot-change precondition: turns the slots file's `rutas` into the swap list,
// or refuses.
class Precondicion {
public:
    virtual ~Precondicion() = default;
    virtual Resultado<std::vector<std::string>> lista_de_cambio(const std::vector<std::string>& rutas) = 0;
};

// What the journalled change needs besides the slots file.
struct Cambio {
    fs::path carpeta;  // the slots folder
    seguro::Raices raices;
    std::string juego;
    std::string id;
    std::uint32_t n = 1;
    Modo modo = Modo::cargar;
    std::shared_ptr<Precondicion> precondicion;
};
Resultado<void> cambiar_con(Estado& e, const Cambio& c);

Resultado<void> terminar_cambio(Estado& e, const fs::path& carpeta, const seguro::Raices& raices);
Resultado<void> apartar(const fs::path& carpeta, Archivo& a, const std::vector<std::string>& lista);
Resultado<void> deshacer_cambio(Estado& e, const fs::path& carpeta, Archivo& a, const seguro::Raices& raices);
void borrar_apartados(const std::vector<Apartado>& apartados, const seguro::Raices& raices);

// Hears every write of the slots file during a change ("iniciado", "apartado", "colocado",
// "cambiado", "terminado"): where a crash can cut a change short. The program hears nothing; a
// test that ends the process at a step puts its own in its application's context.
class OyentePasos {
public:
    virtual ~OyentePasos() = default;
    virtual void paso(std::string_view nombre) = 0;
};

// The context's listener (a piece of nucleo::Contexto), so one application's listener never
// hears another's changes.
class Pasos {
public:
    Pasos();
    void poner(std::shared_ptr<OyentePasos> oyente);
    std::shared_ptr<OyentePasos> oyente() const;

private:
    mutable std::mutex m_;
    std::shared_ptr<OyentePasos> oyente_;
};

}  // namespace huecos
}  // namespace savevyr
