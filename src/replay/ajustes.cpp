/*
 * Reads, checks, normalises and saves the recorder's settings. File text and page arguments both
 * end in ajustes_desde_valor, which checks the shape and depth before the field tables fill a
 * record. Reading never clamps; values are brought into range only by normalizar, which
 * guardar_ajustes calls before writing. After a successful write the same call updates the
 * recorder's atomics and then sends it an order, so the file and the running recorder change
 * together.
 */
#include "replay/ajustes.hpp"
#include "replay/teclas.hpp"

#include <array>
#include <cmath>
#include <system_error>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "puente/despachador.hpp"
#include "replay/carpeta.hpp"
#include "replay/estado.hpp"

namespace replay {

namespace {

// The recorder's own limit, below the common reader's: its file never nests.
constexpr int kProfundidad = 128;

// Counts nested containers: a number gives 0, {} gives 1 and {"a": [1]} gives 2.
int profundidad(const Json& j) {
    if (!j.is_structured()) return 0;
    int m = 0;
    for (const auto& v : j) m = std::max(m, profundidad(v));
    return m + 1;
}

// The seconds kept per game, in the order of their keys.
Json segundos_por_juego(const std::map<std::string, std::uint32_t>& por_juego) {
    Json o = Json::object();
    for (const auto& [k, v] : por_juego) nucleo::json::anadir_nueva(o, k, v);
    return o;
}

Json volumenes(const std::array<std::uint32_t, 4>& v) { return Json::array({v[0], v[1], v[2], v[3]}); }

// Four levels or the file is damaged; the count is judged once every other field has read well.
void leer_volumenes(const Json* v, std::array<std::uint32_t, 4>& volumen) {
    // With no value the array is left untouched, so a fresh record keeps its four levels of 100.
    if (!v) return;
    std::vector<std::uint32_t> x;
    nucleo::json::leer_estricto(*v, x);
    // The dedicated error type lets a wrong count be reported after the other fields, so [100,
    // 100] does not hide a mistyped field elsewhere.
    if (x.size() != 4) throw nucleo::json::ErrorAlFinal("four values expected");
    std::copy(x.begin(), x.end(), volumen.begin());
}

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposTecla{
    campo<&Tecla::mods>("mods", requerido),
    campo<&Tecla::vk>("vk", requerido),
    campo<&Tecla::texto>("texto", requerido),
};

// One table drives both writing and reading, so a setting missing here is neither saved nor
// loaded. The extra functions on some rows replace the default conversion for that field.
constexpr std::array kCamposAjustes{
    campo<&Ajustes::activo>("activo"),
    campo<&Ajustes::juegos>("juegos"),
    campo<&Ajustes::segundos>("segundos"),
    campo<&Ajustes::por_juego, &segundos_por_juego>("por_juego"),
    campo<&Ajustes::calidad>("calidad"),
    campo<&Ajustes::mbps, &real_o_nulo>("mbps"),
    campo<&Ajustes::qp_constante>("qp_constante"),
    campo<&Ajustes::pistas_separadas>("pistas_separadas"),
    campo<&Ajustes::hud_en_grabacion>("hud_en_grabacion"),
    campo<&Ajustes::resolucion>("resolucion"),
    campo<&Ajustes::formato>("formato"),
    campo<&Ajustes::codificador>("codificador"),
    campo<&Ajustes::contenedor>("contenedor"),
    campo<&Ajustes::fps>("fps"),
    campo<&Ajustes::audio_juego>("audio_juego"),
    campo<&Ajustes::audio_discord>("audio_discord"),
    campo<&Ajustes::audio_micro>("audio_micro"),
    campo<&Ajustes::audio_resto>("audio_resto"),
    campo<&Ajustes::volumen, &volumenes, &leer_volumenes>("volumen"),
    campo<&Ajustes::micro_limpio>("micro_limpio"),
    campo<&Ajustes::en_disco>("en_disco"),
    campo<&Ajustes::carpeta>("carpeta"),
    campo<&Ajustes::tecla>("tecla"),
    campo<&Ajustes::tecla_grabar>("tecla_grabar"),
    campo<&Ajustes::tecla_pausa>("tecla_pausa"),
    campo<&Ajustes::tecla_escena>("tecla_escena"),
    campo<&Ajustes::tecla_micro>("tecla_micro"),
    campo<&Ajustes::tecla_marca>("tecla_marca"),
    campo<&Ajustes::clip_raton>("clip_raton"),
    campo<&Ajustes::clip_mando>("clip_mando"),
    campo<&Ajustes::grabar_siempre>("grabar_siempre"),
    campo<&Ajustes::grabar_siempre_juegos>("grabar_siempre_juegos"),
};

}  // namespace

void to_json(Json& j, const Tecla& t) { nucleo::json::escribir_campos(j, t, kCamposTecla); }

void from_json(const Json& j, Tecla& t) { nucleo::json::leer_campos(j, t, kCamposTecla, "Tecla"); }

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

Ajustes ajustes_por_defecto() { return Ajustes{}; }

std::optional<fs::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

// The shape and depth are checked before any field is converted, so a list or an over-nested value
// gets its own error rather than a field's.
Resultado<Ajustes> ajustes_desde_valor(const Json& valor) {
    if (!valor.is_object()) return nucleo::fallo("invalid type: expected an object");
    if (profundidad(valor) > kProfundidad) return nucleo::fallo("recursion limit exceeded");
    return nucleo::json::a_registro<Ajustes>(valor);
}

Resultado<Ajustes> ajustes_desde_json(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    return ajustes_desde_valor(*j);
}

Resultado<Ajustes> ajustes_del_argumento(const Json& valor, std::string_view comando) {
    auto a = ajustes_desde_valor(valor);
    if (!a) return nucleo::fallo(puente::texto_argumento_invalido("ajustes", comando, a.mensaje()));
    return a;
}

Ajustes leer_ajustes() {
    auto ruta = ruta_ajustes();
    if (!ruta) return ajustes_por_defecto();
    // The file passes through the same strict reader as the page's argument, so a value of the
    // wrong type makes the whole file unreadable and gives the defaults, not a partly filled
    // record.
    return nucleo::cargar_con<Ajustes>(*ruta, [](const Json& j) { return ajustes_desde_valor(j); },
                                       nucleo::SiDanado::dejar, ajustes_por_defecto())
        .valor;
}

std::string escribir_ajustes(const Ajustes& a) {
    Json j = a;
    return nucleo::json::escribir(j, nucleo::json::Formato::bonito);
}

Ajustes normalizar(Ajustes a) {
    // Lengths from 0 to 5 become 5, while 6 and above pass to the upper limit below; 9000 becomes
    // 7200.
    if (a.segundos < 6) a.segundos = 5;
    a.segundos = std::min<std::uint32_t>(a.segundos, 7200);
    // A per-game length that is too short is removed, not raised: an entry of 3 disappears, and
    // duracion_replay then reports no own length for that game.
    std::erase_if(a.por_juego, [](const auto& e) { return e.second < 5; });
    // Only two rates leave here: 30 stays 30, while 31, 45 and 144 all become 60.
    a.fps = a.fps >= 31 ? 60 : 30;
    for (auto& v : a.volumen) v = std::min<std::uint32_t>(v, 200);
    // A blank folder is kept as it is without asking carpeta_permitida; only a non-blank folder
    // that is refused is cleared.
    if (a.carpeta && !nucleo::texto::recortar(*a.carpeta).empty() && !carpeta_permitida(*a.carpeta))
        a.carpeta.reset();
    return a;
}

// Returns the normalised record, which can differ from the one passed in, so callers should show
// the result and not their own copy. Any failure returns before the recorder is touched, which
// leaves it running with its earlier values.
Resultado<Ajustes> guardar_ajustes(Grabador& g, Ajustes a) {
    a = normalizar(std::move(a));
    auto ruta = ruta_ajustes();
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    std::error_code ec;
    // An existing folder is not an error here; ec is set only when the folder cannot be made or
    // checked.
    fs::create_directories(ruta->parent_path(), ec);
    if (ec) return nucleo::fallo(ec.message());
    if (!nucleo::escribir_atomico(*ruta, escribir_ajustes(a))) return nucleo::fallo_traducible("no se pudo guardar", {});

    poner_hud_fuera_de_captura(g, !a.hud_en_grabacion);
    // With the microphone off, a leftover mute is cleared, so turning it on again later does not
    // start silenced. With it on, the user's current mute is left alone.
    if (!a.audio_micro) g.micro_silenciado.store(false);
    for (std::size_t i = 0; i < 4; ++i) g.volumenes_audio[i].store(std::min<std::uint32_t>(a.volumen[i], 200));
    // The order goes out after the file and the atomics are updated, so whoever handles it finds
    // the new values in both.
    enviar_orden(g, orden::AjustesCambiados{});
    avisar_teclas(g);
    return a;
}

}  // namespace replay
