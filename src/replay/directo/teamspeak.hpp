#pragma once
// The TeamSpeak link: a background thread that finds the ClientQuery API key, connects to the
// local TeamSpeak 3 client, polls it, publishes what it learns as one state (event "teamspeak")
// and carries out the requests of the TeamSpeak commands (send a channel message, mute the
// microphone or the speakers).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace chats {
class Chats;
}

namespace teamspeak {

using nucleo::Resultado;

struct UsuarioTs {
    std::string nombre;
    bool hablando = false;
    bool yo = false;
    bool operator==(const UsuarioTs&) const = default;
};

struct MensajeTs {
    std::uint64_t n = 0;  // unique within the process, never reused
    std::string autor;
    std::string texto;
    bool propio = false;
    bool operator==(const MensajeTs&) const = default;
};

struct EstadoTs {
    std::string estado;  // conectado, sin_servidor, sin_clave, clave_invalida, teamspeak_nuevo, sin_teamspeak, desactivado
    bool micro_silenciado = false;
    bool cascos_silenciados = false;
    std::string servidor;
    std::string canal;
    std::vector<UsuarioTs> usuarios;
    std::vector<MensajeTs> mensajes;
    bool operator==(const EstadoTs&) const = default;
};
void to_json(Json& j, const EstadoTs& e);

inline constexpr std::uint16_t kPuerto = 25639;
inline constexpr std::size_t kMensajesMaximos = 60;
// The longest a link without a key or a client sleeps while the main window is in the tray.
inline constexpr std::chrono::minutes kEnReposo{10};

// Where the link looks: the client's port (the environment may move it, as tests do) and the
// settings folders under APPDATA and LOCALAPPDATA.
struct Lugares {
    std::uint16_t puerto = kPuerto;
    std::optional<std::string> appdata;
    std::optional<std::string> localappdata;
};
Lugares lugares_del_entorno();

// The link's state and its commands' routines; one per application object, owned by the chats.
class TeamSpeak {
public:
    explicit TeamSpeak(chats::Chats& chats);
    ~TeamSpeak();
    TeamSpeak(const TeamSpeak&) = delete;
    TeamSpeak& operator=(const TeamSpeak&) = delete;

    // Stores a new (trimmed, not blank) key, then starts the link afresh, or shows it switched
    // off when the chat settings say so.
    Resultado<void> iniciar(std::optional<std::string> clave);
    // Sends a channel message and waits (8 s at most) for the link's answer.
    Resultado<void> enviar(const std::string& texto);
    Resultado<void> micro(bool silenciado);
    Resultado<void> cascos(bool silenciados);
    // The last published state; none before the first.
    std::optional<EstadoTs> estado();
    // While the main window rests in the tray nobody sees the link's state, so a link without a
    // key or a client looks again only when the window is shown, its settings change, or after
    // kEnReposo; shown, it keeps its short retries.
    void a_la_vista(bool visible);
    // Something the link reads changed (its settings): the link looks again at once.
    void despertar();
    // The application ends: every link stops and is joined.
    void cerrar();

    struct Estado;

private:
    chats::Chats& chats_;
    std::shared_ptr<Estado> e_;
};

}  // namespace teamspeak
