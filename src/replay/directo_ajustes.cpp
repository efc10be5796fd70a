#include "replay/directo_ajustes.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace replay::ajustes {

namespace {

using nucleo::json::Lector;

// A 32-bit value as the double whose shortest text is the float's own (0.015f is written 0.015,
// not 0.014999999664723873). A value with no form in the file is written as 0.
Json real32(float v) {
    if (!std::isfinite(v)) return 0.0;
    char buf[32];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc{}) return static_cast<double>(v);
    *fin = '\0';
    return std::strtod(buf, nullptr);
}

Json real64(double v) { return std::isfinite(v) ? v : 0.0; }

template <class T>
Json mapa(const std::map<std::string, T>& m) {
    Json o = Json::object();
    for (const auto& [k, v] : m) nucleo::json::anadir_nueva(o, k, Json(v));
    return o;
}

Json lista(const std::vector<float>& v) {
    Json a = Json::array();
    for (float x : v) a.push_back(real32(x));
    return a;
}

}  // namespace

void to_json(Json& j, const General& r) {
    j = Json::object();
    j["retraso"] = r.retraso;
    j["reintentos"] = r.reintentos;
    j["avisar_corte"] = r.avisar_corte;
    j["aviso_subida"] = r.aviso_subida;
    j["aviso_mbps"] = r.aviso_mbps;
    j["aviso_twitch"] = r.aviso_twitch;
    j["clips_en_directo"] = r.clips_en_directo;
    j["grabar_directo"] = r.grabar_directo;
    j["repeticion_en_escena"] = r.repeticion_en_escena;
    j["igualar_calidad"] = r.igualar_calidad;
    j["codificador"] = r.codificador;
}

void from_json(const Json& j, General& r) {
    Lector{j}("retraso", r.retraso)("reintentos", r.reintentos)("avisar_corte", r.avisar_corte)(
        "aviso_subida", r.aviso_subida)("aviso_mbps", r.aviso_mbps)("aviso_twitch", r.aviso_twitch)(
        "clips_en_directo", r.clips_en_directo)("grabar_directo", r.grabar_directo)(
        "repeticion_en_escena", r.repeticion_en_escena)("igualar_calidad", r.igualar_calidad)(
        "codificador", r.codificador)
        .fin();
}

void to_json(Json& j, const Destino& r) {
    j = Json::object();
    j["servidor"] = r.servidor;
    j["clave"] = r.clave;
    j["mbps"] = real64(r.mbps);
    j["de_sesion"] = r.de_sesion;
    j["formato"] = r.formato;
    j["resolucion"] = r.resolucion;
    j["fps"] = r.fps;
}

void from_json(const Json& j, Destino& r) {
    Lector{j}("servidor", r.servidor)("clave", r.clave)("mbps", r.mbps)("de_sesion", r.de_sesion)(
        "formato", r.formato)("resolucion", r.resolucion)("fps", r.fps)
        .fin();
    if (!std::isfinite(r.mbps)) throw nucleo::json::ErrorJson("mbps: not a finite number");
}

void to_json(Json& j, const FiltroChat& r) {
    j = Json::object();
    j["comandos"] = r.comandos;
    j["enlaces"] = r.enlaces;
    j["bots"] = r.bots;
    j["personas"] = r.personas;
    j["palabras"] = r.palabras;
}

void from_json(const Json& j, FiltroChat& r) {
    Lector{j}("comandos", r.comandos)("enlaces", r.enlaces)("bots", r.bots)("personas", r.personas)(
        "palabras", r.palabras)
        .fin();
}

void to_json(Json& j, const Chat& r) {
    j = Json::object();
    j["twitch"] = r.twitch;
    j["kick"] = r.kick;
    j["etiquetas"] = mapa(r.etiquetas);
    j["en_pantalla"] = r.en_pantalla;
    j["x"] = real32(r.x);
    j["y"] = real32(r.y);
    j["ancho"] = real32(r.ancho);
    j["alto"] = real32(r.alto);
    j["tam"] = real32(r.tam);
    j["color"] = r.color;
    j["fondo"] = r.fondo;
    j["filtro"] = r.filtro;
}

void from_json(const Json& j, Chat& r) {
    Lector{j}("twitch", r.twitch)("kick", r.kick)("etiquetas", r.etiquetas)("en_juego", r.en_juego)(
        "en_pantalla", r.en_pantalla)("x", r.x)("y", r.y)("ancho", r.ancho)("alto", r.alto)("tam", r.tam)(
        "color", r.color)("fondo", r.fondo)("filtro", r.filtro)
        .fin();
}

void to_json(Json& j, const Alertas& r) {
    j = Json::object();
    j["seguidores"] = r.seguidores;
    j["suscripciones"] = r.suscripciones;
    j["segundos"] = r.segundos;
}

void from_json(const Json& j, Alertas& r) {
    Lector{j}("seguidores", r.seguidores)("suscripciones", r.suscripciones)("segundos", r.segundos).fin();
}

void to_json(Json& j, const Elemento& r) {
    j = Json::object();
    j["tipo"] = r.tipo;
    j["on"] = r.on;
    j["x"] = real32(r.x);
    j["y"] = real32(r.y);
    j["ancho"] = real32(r.ancho);
    j["alto"] = real32(r.alto);
    j["recortar"] = r.recortar;
    j["recorte"] = lista(r.recorte);
    j["camara"] = r.camara;
    j["imagen"] = r.imagen;
    j["texto"] = r.texto;
    j["color"] = r.color;
    j["tam"] = real32(r.tam);
    j["negrita"] = r.negrita;
    j["alinear"] = r.alinear;
    j["redonda"] = r.redonda;
    j["marco"] = r.marco;
    j["fondo"] = r.fondo;
    j["opacidad"] = real32(r.opacidad);
    j["burbujas"] = r.burbujas;
    j["logo"] = r.logo;
    j["color_nombres"] = r.color_nombres;
    j["segundos"] = r.segundos;
    j["mensaje"] = r.mensaje;
    j["minutos"] = r.minutos;
    j["marca"] = r.marca;
    j["tecla"] = r.tecla;
}

void from_json(const Json& j, Elemento& r) {
    Lector{j}("tipo", r.tipo)("on", r.on)("x", r.x)("y", r.y)("ancho", r.ancho)("alto", r.alto)(
        "recortar", r.recortar)("recorte", r.recorte)("camara", r.camara)("imagen", r.imagen)("texto", r.texto)(
        "color", r.color)("tam", r.tam)("negrita", r.negrita)("alinear", r.alinear)("redonda", r.redonda)(
        "marco", r.marco)("fondo", r.fondo)("opacidad", r.opacidad)("burbujas", r.burbujas)("logo", r.logo)(
        "color_nombres", r.color_nombres)("segundos", r.segundos)("mensaje", r.mensaje)("minutos", r.minutos)(
        "marca", r.marca)("tecla", r.tecla)
        .fin();
    if (r.recorte.size() != 4)
        throw nucleo::json::ErrorJson(fmt::format("recorte: invalid length {}, expected an array of 4 numbers", r.recorte.size()));
}

void from_json(const Json& j, CamaraEnEscena& r) {
    Lector{j}("id", r.id)("on", r.on)("x", r.x)("y", r.y)("ancho", r.ancho)("alto", r.alto)("redonda", r.redonda)(
        "marco", r.marco)
        .fin();
}

void to_json(Json& j, const EscenaPropia& r) {
    j = Json::object();
    j["id"] = r.id;
    j["conjunto"] = r.conjunto;
    j["base"] = r.base;
    j["nombre"] = r.nombre;
    j["vertical"] = r.vertical;
    j["fondo"] = r.fondo;
    j["fondo_imagen"] = r.fondo_imagen;
    j["elementos"] = r.elementos;
}

void from_json(const Json& j, EscenaPropia& r) {
    Lector{j}("id", r.id)("conjunto", r.conjunto)("base", r.base)("nombre", r.nombre)("vertical", r.vertical)(
        "fondo", r.fondo)("fondo_imagen", r.fondo_imagen)("elementos", r.elementos)
        .fin();
}

void to_json(Json& j, const Escenas& r) {
    j = Json::object();
    j["version"] = r.version;
    j["propias"] = r.propias;
    j["pausa"] = r.pausa;
    j["silencio"] = r.silencio;
    j["privacidad"] = r.privacidad;
    j["por_plataforma"] = mapa(r.por_plataforma);
    j["conjuntos"] = mapa(r.conjuntos);
    j["copias"] = r.copias;
    j["chat"] = r.chat;
    j["orden"] = r.orden;
    j["teclas"] = mapa(r.teclas);
    j["alertas"] = r.alertas;
}

void from_json(const Json& j, Escenas& r) {
    Lector{j}("version", r.version)("propias", r.propias)("pausa", r.pausa)("silencio", r.silencio)(
        "privacidad", r.privacidad)("por_plataforma", r.por_plataforma)("conjuntos", r.conjuntos)(
        "copias", r.copias)("chat", r.chat)("orden", r.orden)("teclas", r.teclas)("alertas", r.alertas)(
        "titulo", r.titulo)("mensaje", r.mensaje)("marca", r.marca)("minutos", r.minutos)("camaras", r.camaras)
        .fin();
}

void to_json(Json& j, const Guardado& r) {
    j = Json::object();
    j["plataforma"] = r.plataforma;
    j["elegidas"] = r.elegidas;
    j["destinos"] = mapa(r.destinos);
    j["escenas"] = r.escenas;
    j["general"] = r.general;
}

void from_json(const Json& j, Guardado& r) {
    Lector{j}("plataforma", r.plataforma)("elegidas", r.elegidas)("destinos", r.destinos)("escenas", r.escenas)(
        "general", r.general)
        .fin();
}

Elemento texto_por_defecto() { return Elemento{}; }

Resultado<Tecla> leer_tecla(const Json& j) { return nucleo::json::a_registro<Tecla>(j); }

Resultado<Guardado> guardado_desde_texto(std::string_view texto) {
    return nucleo::json::registro_de_texto<Guardado>(texto);
}

std::string texto_guardado(const Guardado& g) {
    return nucleo::json::escribir(Json(g), nucleo::json::Formato::bonito);
}

std::optional<fs::path> ruta_directo() { return nucleo::ruta_datos(kArchivoDirecto); }

Guardado leer_directo() {
    auto ruta = ruta_directo();
    if (!ruta) return Guardado{};
    // A damaged file stays where it is for now; the next write sets it aside first.
    return nucleo::cargar_registro<Guardado>(*ruta, Guardado{}, nucleo::SiDanado::dejar).valor;
}

Resultado<void> guardar_directo(const Guardado& g) {
    auto ruta = ruta_directo();
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    return nucleo::escribir_atomico(*ruta, texto_guardado(g));
}

Resultado<Guardado> cambiar_directo(const std::function<Resultado<void>(Guardado&)>& cambiar) {
    auto ruta = ruta_directo();
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    std::lock_guard cierre(nucleo::cerrojo_archivo(*ruta));
    Guardado g = leer_directo();
    if (auto r = cambiar(g); !r) return r.error();
    if (auto r = guardar_directo(g); !r) return r.error();
    return g;
}

}  // namespace replay::ajustes
