#pragma once
// The index every machine of one cloud account shares ("sincronizacion.json", its previous
// version beside it): the machines, each game's last upload, the slots kept in the cloud and the
// pinned copies. Each change is a read, change and conditional write, tried again when another
// machine wrote in between.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nube/proveedores.hpp"
#include "nucleo/resultado.hpp"

namespace savevyr {
class Estado;
}

namespace nube {

struct Estado;

using nucleo::Resultado;

struct Equipo {
    std::string nombre;
    std::uint64_t visto = 0;  // Unix seconds of its last registration, provider's clock
};

struct Remota {
    std::string archivo;
    std::string carpeta;
    std::uint64_t fecha = 0;
    std::string equipo;
    std::string equipo_nombre;
    std::uint64_t tamano = 0;
};

struct HuecoRemoto {
    std::uint32_t n = 0;
    std::string nombre;
    std::uint64_t fecha = 0;
    std::uint64_t tamano = 0;
    std::string equipo;
    std::string equipo_nombre;
};

struct HuecosRemotos {
    std::string carpeta;
    std::vector<HuecoRemoto> lista;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> borrados;
};

}  // namespace nube

namespace nube::proveedores {

struct Indice {
    std::uint32_t version = 1;
    std::map<std::string, Equipo> equipos;
    std::map<std::string, Remota> juegos;
    std::map<std::string, HuecosRemotos> huecos;
    std::map<std::string, std::vector<std::string>> fijadas;
};

}  // namespace nube::proveedores

namespace nube {

inline constexpr const char* kArchivoIndice = "sincronizacion.json";
inline constexpr const char* kArchivoIndiceAnterior = "sincronizacion.anterior.json";
inline constexpr std::size_t kMaximoEquipos = 99;

struct IndiceLeido {
    std::optional<std::string> version;  // the file's tag; none when it does not exist
    proveedores::Indice indice;
    bool recuperado = false;  // taken from the previous version: the main file is damaged
};

// The file's text read: missing keys take their empty values, unknown keys are ignored; a key
// twice, a wrong type or anything that is not one JSON object is the parser's description.
Resultado<proveedores::Indice> analizar_indice(std::string_view texto);
// The file form: two-space indentation, maps in byte order of their keys.
Resultado<std::string> serializar_indice(const proveedores::Indice& i);

Resultado<IndiceLeido> leer_indice_con_version(proveedores::Sesion& s);
Resultado<proveedores::Indice> leer_indice(proveedores::Sesion& s);

// A change to the freshly read index: true when it changed something, false to write nothing.
using CambioIndice = std::function<Resultado<bool>(proveedores::Indice&)>;
// Read, change, conditional write; up to five attempts while other machines write in between.
Resultado<void> actualizar_indice(proveedores::Sesion& s, const CambioIndice& cambio);

// This machine recorded in equipos (name and last seen refreshed), unless the index already
// holds `maximo` other machines.
Resultado<void> registrar_equipo(proveedores::Indice& i, const std::string& equipo_id, std::size_t maximo,
                                 std::uint64_t ahora);
// The machine's display name: COMPUTERNAME, else the host name, else "Este equipo".
std::string nombre_equipo();
// Now on the provider's clock (the session's offset applied), never below 0.
std::uint64_t ahora_en_nube(const proveedores::Sesion& s);

Resultado<void> quitar_equipo_de_indice(proveedores::Sesion& s, const std::string& equipo_id);
// Records (fijar) or removes a pin; the index as written, or as read when nothing changed.
Resultado<proveedores::Indice> fijar_en_indice(proveedores::Sesion& s, const std::string& juego,
                                               const std::string& archivo, bool fijar);

// The body of the thread a pin change starts: the pin recorded in the main account's index.
// Nothing happens without a connected cloud; a failure is only logged, since the other machines
// take the pin from the index at their next sync anyway.
void hilo_fijar(Estado& nube, const std::string& juego, const std::string& archivo, bool fijar);
// The game's last upload as the index holds it, if any; the index's pins of that game are first
// marked on this machine's copies of the entry's folder.
std::optional<Remota> remota_de_juego(savevyr::Estado& e, const proveedores::Indice& i, const std::string& juego);
// The game's last upload as the main account's cloud knows it now; none without a connected cloud.
Resultado<std::optional<Remota>> consultar_remota(Estado& nube, savevyr::Estado& e, const std::string& juego);

}  // namespace nube
