#include "replay/ajustes.hpp"
#include "replay/teclas.hpp"

#include <cmath>
#include <system_error>

#include "nucleo/archivo_json.hpp"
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

int profundidad(const Json& j) {
    if (!j.is_structured()) return 0;
    int m = 0;
    for (const auto& v : j) m = std::max(m, profundidad(v));
    return m + 1;
}

}  // namespace

void to_json(Json& j, const Tecla& t) {
    j = Json::object();
    j["mods"] = t.mods;
    j["vk"] = t.vk;
    j["texto"] = t.texto;
}

void from_json(const Json& j, Tecla& t) {
    nucleo::json::exigir_claves(j, {"mods", "vk", "texto"}, 3, "Tecla");
    nucleo::json::Lector{j}("mods", t.mods)("vk", t.vk)("texto", t.texto).fin();
}

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["activo"] = a.activo;
    j["juegos"] = a.juegos;
    j["segundos"] = a.segundos;
    Json por_juego = Json::object();
    for (const auto& [k, v] : a.por_juego) nucleo::json::anadir_nueva(por_juego, k, v);
    j["por_juego"] = std::move(por_juego);
    j["calidad"] = a.calidad;
    j["mbps"] = real_o_nulo(a.mbps);
    j["qp_constante"] = a.qp_constante;
    j["pistas_separadas"] = a.pistas_separadas;
    j["hud_en_grabacion"] = a.hud_en_grabacion;
    j["resolucion"] = a.resolucion;
    j["formato"] = a.formato;
    j["codificador"] = a.codificador;
    j["contenedor"] = a.contenedor;
    j["fps"] = a.fps;
    j["audio_juego"] = a.audio_juego;
    j["audio_discord"] = a.audio_discord;
    j["audio_micro"] = a.audio_micro;
    j["audio_resto"] = a.audio_resto;
    j["volumen"] = Json::array({a.volumen[0], a.volumen[1], a.volumen[2], a.volumen[3]});
    j["micro_limpio"] = a.micro_limpio;
    j["en_disco"] = a.en_disco;
    j["carpeta"] = a.carpeta;
    j["tecla"] = a.tecla;
    j["tecla_grabar"] = a.tecla_grabar;
    j["tecla_pausa"] = a.tecla_pausa;
    j["tecla_escena"] = a.tecla_escena;
    j["tecla_micro"] = a.tecla_micro;
    j["tecla_marca"] = a.tecla_marca;
    j["clip_raton"] = a.clip_raton;
    j["clip_mando"] = a.clip_mando;
    j["grabar_siempre"] = a.grabar_siempre;
    j["grabar_siempre_juegos"] = a.grabar_siempre_juegos;
}

void from_json(const Json& j, Ajustes& a) {
    std::vector<std::uint32_t> volumen(a.volumen.begin(), a.volumen.end());
    nucleo::json::Lector{j}("activo", a.activo)("juegos", a.juegos)("segundos", a.segundos)("por_juego", a.por_juego)(
        "calidad", a.calidad)("mbps", a.mbps)("qp_constante", a.qp_constante)("pistas_separadas", a.pistas_separadas)(
        "hud_en_grabacion", a.hud_en_grabacion)("resolucion", a.resolucion)("formato", a.formato)(
        "codificador", a.codificador)("contenedor", a.contenedor)("fps", a.fps)("audio_juego", a.audio_juego)(
        "audio_discord", a.audio_discord)("audio_micro", a.audio_micro)("audio_resto", a.audio_resto)(
        "volumen", volumen)("micro_limpio", a.micro_limpio)("en_disco", a.en_disco)("carpeta", a.carpeta)(
        "tecla", a.tecla)("tecla_grabar", a.tecla_grabar)("tecla_pausa", a.tecla_pausa)(
        "tecla_escena", a.tecla_escena)("tecla_micro", a.tecla_micro)("tecla_marca", a.tecla_marca)(
        "clip_raton", a.clip_raton)("clip_mando", a.clip_mando)("grabar_siempre", a.grabar_siempre)(
        "grabar_siempre_juegos", a.grabar_siempre_juegos)
        .fin();
    if (volumen.size() != 4) throw nucleo::json::ErrorJson("volumen: four values expected");
    std::copy(volumen.begin(), volumen.end(), a.volumen.begin());
}

Ajustes ajustes_por_defecto() { return Ajustes{}; }

std::optional<fs::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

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
    return nucleo::cargar_con<Ajustes>(*ruta, [](const Json& j) { return ajustes_desde_valor(j); },
                                       nucleo::SiDanado::dejar, ajustes_por_defecto())
        .valor;
}

std::string escribir_ajustes(const Ajustes& a) {
    Json j = a;
    return nucleo::json::escribir(j, nucleo::json::Formato::bonito);
}

Ajustes normalizar(Ajustes a) {
    if (a.segundos < 6) a.segundos = 5;
    a.segundos = std::min<std::uint32_t>(a.segundos, 7200);
    std::erase_if(a.por_juego, [](const auto& e) { return e.second < 5; });
    a.fps = a.fps >= 31 ? 60 : 30;
    for (auto& v : a.volumen) v = std::min<std::uint32_t>(v, 200);
    if (a.carpeta && !nucleo::texto::recortar(*a.carpeta).empty() && !carpeta_permitida(*a.carpeta))
        a.carpeta.reset();
    return a;
}

Resultado<Ajustes> guardar_ajustes(Grabador& g, Ajustes a) {
    a = normalizar(std::move(a));
    auto ruta = ruta_ajustes();
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    std::error_code ec;
    fs::create_directories(ruta->parent_path(), ec);
    if (ec) return nucleo::fallo(ec.message());
    if (!nucleo::escribir_atomico(*ruta, escribir_ajustes(a))) return nucleo::fallo_traducible("no se pudo guardar", {});

    poner_hud_fuera_de_captura(g, !a.hud_en_grabacion);
    if (!a.audio_micro) g.micro_silenciado.store(false);
    for (std::size_t i = 0; i < 4; ++i) g.volumenes_audio[i].store(std::min<std::uint32_t>(a.volumen[i], 200));
    enviar_orden(g, orden::AjustesCambiados{});
    avisar_teclas(g);
    return a;
}

}  // namespace replay
