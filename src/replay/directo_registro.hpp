#pragma once
// What the capture threads see of a live stream: the running outputs with the quality each asks
// for and where its packets go, the live scene set with the stream's chosen scene, and the scene
// the stream shows now (the pause scene while the privacy cover is due).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace replay {
struct Grabador;
}

namespace replay::directo {

// One live video quality asked for by a running output; compared field by field.
struct CalidadPedida {
    std::string escena;
    std::string formato;      // the codec text
    std::string resolucion;   // "720", "1080", "1440" or another text such as "nativa"
    std::string conjunto;
    std::string dispositivo;  // the encoder setting text
    std::uint32_t bitrate = 0;
    std::uint32_t fps = 0;    // 0: the capture's
    bool vertical = false;
    bool operator==(const CalidadPedida&) const = default;
};

struct PaqueteDirecto {
    bool video = false;
    std::shared_ptr<const std::vector<std::uint8_t>> datos;
    std::int64_t tiempo = 0;  // 100 ns units
    bool clave = false;       // video only
};

// Where a running output's packets go (its connection, or the stream's own recording).
class DestinoDirecto {
public:
    virtual ~DestinoDirecto() = default;
    virtual void recibir(const PaqueteDirecto& p) = 0;
};

struct SalidaDirecto {
    std::string plataforma;
    std::uint64_t id = 0;
    CalidadPedida calidad;
    bool retrasada = false;
    std::shared_ptr<std::atomic<bool>> soltar_y_parar = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> terminada = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<DestinoDirecto> destino;
};

// Delivers the packet to every running output, or only to the outputs whose ids are listed.
void enviar_paquete(Grabador& g, const std::optional<std::vector<std::uint64_t>>& filtro, const PaqueteDirecto& p);
// The distinct qualities of the running outputs (ended ones skipped), in output order.
std::vector<CalidadPedida> calidades_pedidas(Grabador& g);
// The running outputs of one quality, as (platform, output id).
std::vector<std::pair<std::string, std::uint64_t>> salidas_de(Grabador& g, const CalidadPedida& c);
// Removes that output from the running ones.
void quitar_salida(Grabador& g, const std::string& plataforma, std::uint64_t id);

// ---- scenes ---------------------------------------------------------------------------------

struct CapaEscena {
    std::string tipo;  // "pantalla", "camara", "imagen", ...
    bool on = false;
};
struct Escena {
    std::string nombre;
    bool vertical = false;
    std::vector<CapaEscena> capas;
};
// The scene set in force for the stream.
struct Escenas {
    std::vector<Escena> propias;
    std::vector<Escena> copias;
    std::string pausa;
    bool silencio = false;    // mute the stream's sound while the pause scene shows
    bool privacidad = false;  // show the pause scene while another window covers the game
};

}  // namespace replay::directo

namespace replay {

// A platform's name as the user knows it; "Otro servidor" for another server.
std::string nombre_servidor(std::string_view id);
// A live output that cannot go on: logged, taken out of the running outputs, and the user told.
void avisar_directo_parado(Grabador& g, const std::string& plataforma, std::uint64_t id, const std::string& motivo);

}  // namespace replay

namespace replay::video {

// The pause scene's name; empty without a scene set.
std::string escena_pausa(Grabador& g);
// The chosen scene when the set holds it, else the set's first scene; empty without scenes.
std::string escena_elegida(Grabador& g);
// Another window covers the game, `privacidad` is on and the chosen scene shows the screen and
// is not the pause scene.
bool escena_con_pantalla(Grabador& g);

}  // namespace replay::video

namespace replay::audio {

// The scene the stream shows now: the pause scene while the privacy cover is due, else the
// chosen scene.
std::string escena_actual(Grabador& g);
// The stream's sound gain to aim for: 0 while `silencio` is on and the pause scene (or no scene)
// shows, else 1.
float ganancia_directo(Grabador& g);
// One AAC packet of the stream's mix to every running output.
void enviar_audio_directo(Grabador& g, std::span<const std::uint8_t> bytes, std::int64_t tiempo);

}  // namespace replay::audio
