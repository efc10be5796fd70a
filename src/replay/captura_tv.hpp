#pragma once
// The TV's live picture: a capture of the chosen monitor at the quality the user picked, cut into
// the TV server's three streams (picture and sound, picture alone, raw sound), with its bit rate
// following how well the viewers keep up, its codec what every viewer can play, and a pause while
// nobody watches.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "plataforma/monitores.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/codificador.hpp"

namespace replay {
struct Grabador;
struct CapturaEnMarcha;

// What a capture's encoders said of their output: the video codec parameters once known, and the
// names of the sound tracks whose format is known, in order, up to the first that is not.
struct DatosCodificador {
    std::optional<std::vector<std::uint8_t>> video;
    std::vector<std::string> pistas;
    bool operator==(const DatosCodificador&) const = default;
};
DatosCodificador datos_codificador(CapturaEnMarcha& c);
// The same rule over the parts: the track names and one optional format per track.
std::vector<std::string> pistas_con_formato(const std::vector<std::string>& nombres,
                                            const std::vector<std::optional<std::vector<std::uint8_t>>>& formatos);
}  // namespace replay

namespace tvvyr::web {

struct Compartido;

// One run's parameters from the options and the codec flags.
struct ParametrosTv {
    std::uint32_t ancho = 0, alto = 0, fps = 30;
    std::uint32_t bitrate = 0;  // the target, after the codec's share
    replay::codificador::Codec codec = replay::codificador::Codec::H264;
    bool sonido = true;      // a sound track is sent
    bool todo_el_pc = true;  // the whole PC's sound, not only the program in front
    bool silenciar = false;  // the PC's speakers stay quiet while the TV plays
    bool seguir = false;     // the capture follows the monitor of the window in front
    std::int64_t duracion = 0;  // one frame, 100 ns
};
ParametrosTv parametros_tv(std::string_view calidad, std::string_view sonido, std::uint32_t monitor_ancho,
                           std::uint32_t monitor_alto, bool av1, bool hevc);

// The monitor a `monitor` option names: "" and "juego" the primary one, an id its monitor, an
// unknown id the primary one. Nothing when there is no monitor at all.
std::optional<plataforma::Rectangulo> monitor_elegido(std::string_view monitor);

// The bit rate of the stream, one step per second a viewer watched.
struct Adaptacion {
    std::uint32_t objetivo = 0;
    std::uint32_t actual = 0;
    std::uint32_t buenos = 0;   // good seconds in a row
    std::uint32_t enfriar = 0;  // seconds before a bad one may lower it again
};
Adaptacion crear_adaptacion(std::uint32_t objetivo);
// The new bit rate when this second changes it.
std::optional<std::uint32_t> paso_bitrate(Adaptacion& a, std::uint32_t tarde_max_ms, std::uint32_t tardes);

// What the viewers of the last five seconds can all play: AV1 first, then HEVC. Nothing without
// viewers, so the run keeps its codec.
struct CodecEspectadores {
    bool av1 = false, hevc = false;
    bool operator==(const CodecEspectadores&) const = default;
};
std::optional<CodecEspectadores> codec_de_espectadores(Compartido& c);

// A raw sound chunk as the TV's sound stream carries it: frames kept (32-bit), the first kept
// frame's position (64-bit as two 32-bit halves, low first), then the samples, all little-endian,
// silent frames cut at both ends. Nothing for a chunk that is all silence.
std::optional<std::vector<std::uint8_t>> paquete_sonido(const replay::audio::BloquePcm& b);

// Puts the capture's failure in the store and ends the stream for its readers.
void poner_error(Compartido& c, nucleo::Fallo texto);

// What a run needs of a capture instance.
class InstanciaTv {
public:
    virtual ~InstanciaTv() = default;  // stops the capture
    virtual std::optional<nucleo::Fallo> error() = 0;
    virtual std::vector<replay::almacen::Muestra> tomar() = 0;  // the samples since the last call
    virtual replay::DatosCodificador datos() = 0;
    virtual std::string nombre_codificador() = 0;
    virtual bool con_sonido_crudo() = 0;
    virtual std::vector<replay::audio::BloquePcm> sonido_crudo() = 0;
};

struct PedidoInstancia {
    ParametrosTv p;
    plataforma::Rectangulo monitor;
};
using ArrancarInstancia = std::function<nucleo::Resultado<std::unique_ptr<InstanciaTv>>(const PedidoInstancia&)>;

// The PC's speakers and the marker that outlives a crash.
struct SalidaPc {
    std::function<nucleo::Resultado<bool>(bool)> silenciar;  // answers whether it was muted before
    std::function<void(bool)> marca;
};

// Restores the sound after a "solo_tv" run that muted it.
void devolver_sonido(const SalidaPc& s, bool silenciada_por_nosotros);

struct ArgumentosCaptura {
    std::string calidad, sonido, monitor;
    std::shared_ptr<Compartido> compartido;
    ArrancarInstancia arrancar;
    SalidaPc salida;
    // The recorder's mailboxes its TV encoder reads.
    std::atomic<std::uint32_t>* bitrate_nuevo = nullptr;
    std::atomic<bool>* pedir_clave = nullptr;
    std::atomic<std::uint8_t>* gop_corto = nullptr;
    // The 2.4 GHz check of the wireless link in use.
    std::function<bool()> wifi_24;
    // The codecs this machine's graphics cards encode: a TV's AV1 or HEVC is taken only then.
    std::function<CodecEspectadores()> codecs_de_la_grafica;
};

// The thread body: runs until the server stops or the capture fails; then the stream has ended.
void captura(ArgumentosCaptura a);

// The arguments for the recorder's own capture instances.
ArgumentosCaptura argumentos_reales(replay::Grabador& g);
// Whether a wireless link of this machine is on 2.4 GHz, from nl80211's frequencies.
bool wifi_24_ghz();
bool frecuencia_24_ghz(std::uint32_t mhz);

}  // namespace tvvyr::web
