#pragma once
// The phone's read-only data: the games it can start, the live preview picture, the stream's chat
// and the battery report of the gamepad mode, with what the other areas give for them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movil {

struct Estado;

inline constexpr std::size_t kMaxJuegos = 500;
inline constexpr std::size_t kMaxChat = 50;

struct JuegoMovil {
    std::string id;
    std::string nombre;
    bool instalado = false;
    std::optional<std::uint64_t> ultima_vez;
};

struct MensajeMovil {
    std::string plataforma;
    std::string autor;
    std::string color;
    std::string texto;
};

struct Nivel {
    std::uint8_t nivel = 0;
    bool cargando = false;
    bool operator==(const Nivel&) const = default;
};
// The phone's own battery and that of the gamepad joined to it; absent when not reported.
struct InformeBateria {
    std::optional<Nivel> movil;
    std::optional<Nivel> mando;
    bool operator==(const InformeBateria&) const = default;
};

// The installed games, recently played first, then by lower-cased name; at most 500, as the JSON
// array of {"id","nombre"}.
std::string lista_juegos(std::vector<JuegoMovil> juegos);
// The last 50 messages, oldest first, as {"lista":[...]}.
std::string lista_chat(const std::vector<MensajeMovil>& mensajes);

// The raw value of the first parameter named exactly `nombre`; no percent-decoding.
std::optional<std::string_view> parametro(std::string_view consulta, std::string_view nombre);
// The report in a request target's query: m and p levels 0–100, mc and pc "1" for charging.
InformeBateria leer_baterias(std::string_view objetivo);

// What the library, the recorder and the battery list give the phone.
class Fuentes {
public:
    virtual ~Fuentes() = default;
    // The library's games, listed under its lock.
    virtual std::string lista_juegos() = 0;
    // Marks the preview as wanted for `escena` and gives the newest picture under 3 s old.
    virtual std::optional<std::string> leer_previa(const std::string& escena) = 0;
    virtual std::vector<MensajeMovil> mensajes_chat() = 0;
    virtual void poner_bateria(const std::string& id, const std::string& nombre, const InformeBateria& informe) = 0;
    virtual void quitar_bateria(const std::string& id) = 0;
};

// For a server run on its own (tests of the door alone): no games, no picture, no chat, and the
// battery reports go nowhere.
std::shared_ptr<Fuentes> sin_fuentes();

// The phone's entry in the PC's battery list: named after the paired phone (none when the id is
// not paired), removed when the report has neither level.
void anotar_bateria(Estado& e, const std::string& id, const InformeBateria& informe);

}  // namespace movil
