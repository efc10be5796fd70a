#pragma once
// A TeamSpeak 3 client's ClientQuery interface on 127.0.0.1 and a free port, for tests: it
// greets, checks API keys, answers the link's questions from the state below, applies mute
// switches, takes channel messages (echoing them back as the real client does) and records
// every command it was sent. It stops and joins when destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace apoyo {

class TeamSpeakFalso {
public:
    struct Usuario {
        std::string nombre;
        std::string clid;
        bool hablando = false;
        bool consulta = false;  // a query client (client_type 1)
    };
    struct Estado {
        std::set<std::string> claves;                           // API keys it accepts
        std::optional<std::string> servidor = "ts.vornelle.gg";  // none: on no server
        std::string canal = "Escuadra 1";
        std::string clid = "1";
        std::string cid = "5";
        std::string nombre_propio = "Ana";
        std::vector<Usuario> usuarios;  // besides the own client
        bool micro = false;
        bool cascos = false;
        std::set<std::string> textos_rechazados;  // messages refused with error 1538
    };

    explicit TeamSpeakFalso(Estado inicial);
    ~TeamSpeakFalso();
    TeamSpeakFalso(const TeamSpeakFalso&) = delete;
    TeamSpeakFalso& operator=(const TeamSpeakFalso&) = delete;

    std::uint16_t puerto() const;
    // Every command line received, in order, across connections.
    std::vector<std::string> ordenes() const;
    Estado estado() const;
    void cambiar(const std::function<void(Estado&)>& f);
    // A notification line sent to every open connection before its next reply.
    void avisar(const std::string& linea);
    // Closes every open connection (the client went away); new ones are still accepted.
    void cortar();

private:
    struct Impl;
    std::unique_ptr<Impl> i_;
};

}  // namespace apoyo
