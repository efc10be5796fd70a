#pragma once
// What the video thread decides around the scene drawing: which scene each live encoder shows and
// at which size, the layers a scene's elements become in one frame, the pause card's countdown,
// and the scenes that failed to draw.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/alertas.hpp"
#include "replay/camaras_escena.hpp"
#include "replay/composicion.hpp"
#include "replay/directo_registro.hpp"
#include "replay/imagen_escena.hpp"
#include "replay/superficies.hpp"

namespace replay {
struct Grabador;
struct ImagenRepeticion;
}

namespace replay::video {

struct CodificadorDirecto;

// One canvas drawn in a frame.
struct DestinoLienzo {
    std::string escena;  // scene id
    bool vertical = false;
    std::uint32_t ancho = 0, alto = 0;
    bool operator==(const DestinoLienzo&) const = default;
};

// The scene an output of that quality shows: while the privacy cover is due, the scene on the air
// (the pause scene); else its own scene when the set holds it with the same orientation; else the
// scene on the air when it has that orientation; else the first scene of that orientation in
// display order; else the scene on the air.
std::string escena_de_salida(Grabador& g, const directo::CalidadPedida& c);
// One canvas per live encoder, in order, at the encoder's size.
std::vector<DestinoLienzo> lienzos_de_codificadores(Grabador& g, const std::vector<CodificadorDirecto>& lista);
const DestinoLienzo* buscar_lienzo(const std::vector<DestinoLienzo>& lista, std::string_view escena, bool vertical);
// The scene with that id in the set (own scenes first, then copies), or null.
const directo::Escena* buscar_escena(const directo::Escenas& e, std::string_view id);
// A copy of the scene with that id from the set in use (own scenes first, then copies).
std::optional<directo::Escena> escena_en_uso(Grabador& g, std::string_view id);

// Whether one of the canvases shows the captured screen: with no scene set in use every output
// shows it; with no canvas none does.
bool destinos_con_pantalla(Grabador& g, const std::vector<DestinoLienzo>& destinos);

// Replaces the list of scenes that failed to draw (the page is told when it changes).
void publicar_escenas_fallidas(Grabador& g, std::vector<std::string> ids);
std::vector<std::string> escenas_fallidas(Grabador& g);
// The scenes' names as the user gave them; an id the set no longer holds stays as it is.
std::vector<std::string> nombres_de_escenas(Grabador& g, const std::vector<std::string>& ids);

}  // namespace replay::video

namespace replay::escena {

// What one frame draws besides the scene's own elements.
struct ExtrasEscena {
    ListaCapaChat chat;
    std::optional<alertas::Mostrada> alerta;
    std::string titulo_vuelvo;        // "Ahora vuelvo", translated
    std::string pie;                  // the brand line, translated
    std::string etiqueta_repeticion;  // "Repetición", translated
    std::int64_t cuenta_desde_ms = 0;  // the countdown's start; 0 shows the whole time
    std::int64_t ahora_ms = 0;
    // The newest frame of each camera the scene shows, by camera id.
    std::map<std::string, std::shared_ptr<const FotoCamara>> camaras;
    // The instant replay's picture while a clip is replayed in the stream.
    std::shared_ptr<const ImagenRepeticion> repeticion;
};

// Whether one of the named scenes of the set holds a switched-on "pantalla" element; names the
// set lacks are skipped.
bool muestra_pantalla(const std::vector<std::string>& nombres, const directo::Escenas& escenas);

// A canvas of the video thread: scene id, vertical, width and height.
using ClaveCapa = std::tuple<std::string, bool, std::uint32_t, std::uint32_t>;
// Drops every cached canvas whose key is not among those in use.
void limpiar_cache_capas(std::map<ClaveCapa, std::unique_ptr<Lienzo>>& cache, const std::vector<ClaveCapa>& en_uso);

}  // namespace replay::escena

namespace replay::video {

// The scene canvases of one capture run, kept from frame to frame on the video thread.
class Escenario {
public:
    // A new pass: the scenes that failed are tried again after the user's "try again".
    void empezar(Grabador& g);
    // The frame an encoder showing `d` gets in this pass: nothing without a scene set in use or for
    // a horizontal scene that is only the whole screen (the encoder takes the captured frame as it
    // is); else the scene drawn
    // and scaled into its NV12 ring, or a blank frame while the scene cannot be drawn. Each
    // scene at each size is drawn once a pass.
    nucleo::Resultado<std::optional<codificador::CuadroNv12>> cuadro(Grabador& g, const DestinoLienzo& d,
                                                                   const escena::Pixeles* pantalla);
    // The scene of `d` drawn in this pass, as BGRA: nothing where `cuadro` gives nothing; a null
    // canvas while the scene cannot be drawn.
    nucleo::Resultado<std::optional<const escena::Lienzo*>> pintura(Grabador& g, const DestinoLienzo& d,
                                                                    const escena::Pixeles* pantalla);
    // End of a pass: the canvases neither drawn in it nor in `en_uso` are dropped, and the
    // scenes that failed are published for the stream's status.
    void terminar(Grabador& g, const std::vector<DestinoLienzo>& en_uso = {});
    // No scene is drawn any more: canvases dropped and the failed list emptied.
    void soltar(Grabador& g);

private:
    using Clave = escena::ClaveCapa;
    void preparar_extras(Grabador& g);
    std::shared_ptr<escena::Motor2d> motor_;
    std::map<Clave, std::unique_ptr<escena::Lienzo>> lienzos_;
    std::set<Clave> fallidas_;
    std::map<Clave, codificador::CuadroNv12> pasada_;
    std::set<Clave> pintadas_;
    std::uint64_t reintento_ = 0;
    bool extras_listos_ = false;
    escena::ExtrasEscena extras_;
    // The registry's pictures this run has taken, until the scene set in use is replaced.
    escena::ImagenesEscena imagenes_;
    std::uint64_t generacion_ = 0;
    Pool pool_;
};

}  // namespace replay::video

namespace replay::escena {


ExtrasEscena extras_traducidos();

// "#RRGGBB" or "RRGGBB" (also "#RGB"); nothing for anything else.
std::optional<std::uint32_t> leer_color(std::string_view texto);

// The time left of `minutos` counted from `desde_ms`: "M:SS" under an hour, "H:MM:SS" from an hour;
// nothing when `minutos` is 0, the time is up or there is no start.
std::optional<std::string> texto_cuenta(std::uint32_t minutos, std::int64_t desde_ms, std::int64_t ahora_ms);

// The layers of one frame of the scene: its background colour (#0D0B1A when it does not read),
// its background picture when loaded, then each switched-on element in order. Picture layers
// borrow the pixels of `imagenes`, which must outlive the layers.
std::vector<Capa> capas_de_escena(const ajustes::EscenaPropia& s, const ImagenesEscena& imagenes, const ExtrasEscena& x);

// The countdown's start for a card of `escena` drawn now: for the scene on the air the slot's
// time, set to now when the slot holds another scene or no time; for any other scene now.
std::int64_t inicio_cuenta(Grabador& g, const std::string& escena, bool en_el_aire, std::int64_t ahora_ms);

}  // namespace replay::escena
