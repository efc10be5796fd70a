#pragma once
// replayvyr_directo.json: everything set up for live streaming (destinations, scene set, chat box,
// alerts, scene hotkeys, general options), its records with their defaults, and the one way to
// read, change and write it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/ajustes.hpp"

namespace replay::ajustes {

using nucleo::Resultado;
namespace fs = std::filesystem;

inline constexpr const char* kArchivoDirecto = "replayvyr_directo.json";

// The hotkey record is the recorder settings' own, read by the same strict reader.
using replay::Tecla;

struct General {
    std::uint32_t retraso = 0;     // seconds; 0 = no delay
    std::uint32_t reintentos = 0;  // 0 = without limit
    bool avisar_corte = true;
    bool aviso_subida = true;
    bool aviso_mbps = true;
    bool aviso_twitch = true;
    bool clips_en_directo = true;
    bool grabar_directo = false;
    bool repeticion_en_escena = false;
    bool igualar_calidad = false;
    std::string codificador;  // "", "grafica", "cpu" or "gpu:<id>"
    bool operator==(const General&) const = default;
};

struct Destino {
    std::string servidor;
    std::string clave;  // protected text, never the key itself
    double mbps = 0;
    bool de_sesion = false;
    std::string formato;
    std::string resolucion;
    std::uint32_t fps = 0;
    bool operator==(const Destino&) const = default;
};

struct FiltroChat {
    bool comandos = false;
    bool enlaces = false;
    bool bots = false;
    std::string personas;
    std::string palabras;
    bool operator==(const FiltroChat&) const = default;
};

struct Chat {
    std::string twitch;
    std::string kick;
    std::map<std::string, std::string> etiquetas;
    bool en_juego = false;  // earlier form: read, never written
    bool en_pantalla = false;
    float x = 0.015f;
    float y = 0.35f;
    float ancho = 0.27f;
    float alto = 0.4f;
    float tam = 0.024f;
    std::string color = "#ffffff";
    bool fondo = true;
    FiltroChat filtro;
    bool operator==(const Chat&) const = default;
};

struct Alertas {
    bool seguidores = true;
    bool suscripciones = true;
    std::uint32_t segundos = 6;
    bool operator==(const Alertas&) const = default;
};

struct Elemento {
    std::string tipo = "texto";
    bool on = true;
    float x = 0.1f;
    float y = 0.1f;
    float ancho = 0.4f;
    float alto = 0.15f;
    bool recortar = false;
    std::vector<float> recorte{0, 0, 0, 0};  // always four: left, top, right, bottom
    std::string camara;
    std::string imagen;
    std::string texto;
    std::string color = "#ffffff";
    float tam = 0.06f;
    bool negrita = true;
    std::uint8_t alinear = 1;
    bool redonda = false;
    std::string marco;
    bool fondo = true;
    float opacidad = 0.45f;
    bool burbujas = false;
    bool logo = true;
    bool color_nombres = true;
    std::uint32_t segundos = 0;
    std::string mensaje;
    std::uint32_t minutos = 0;
    bool marca = true;
    std::optional<Tecla> tecla;
    bool operator==(const Elemento&) const = default;
};

// Earlier form of a camera placement: read, never written.
struct CamaraEnEscena {
    std::string id;
    bool on = true;
    float x = 0.735f;
    float y = 0.725f;
    float ancho = 0.25f;
    float alto = 0.25f;
    bool redonda = false;
    std::string marco;
    bool operator==(const CamaraEnEscena&) const = default;
};

struct EscenaPropia {
    std::string id;
    std::string conjunto;
    std::string base;
    std::string nombre;
    bool vertical = false;
    std::string fondo = "#0d0b1a";
    std::string fondo_imagen;
    std::vector<Elemento> elementos;
    bool operator==(const EscenaPropia&) const = default;
};

struct Escenas {
    std::uint32_t version = 0;
    std::vector<EscenaPropia> propias;
    std::string pausa;
    bool silencio = true;
    bool privacidad = true;
    std::map<std::string, std::string> por_plataforma;
    std::map<std::string, std::string> conjuntos;
    std::vector<EscenaPropia> copias;
    Chat chat;
    std::vector<std::string> orden;
    std::map<std::string, Tecla> teclas;
    Alertas alertas;
    // Earlier forms: read, never written.
    std::string titulo;
    std::string mensaje;
    bool marca = true;
    std::uint32_t minutos = 0;
    std::vector<CamaraEnEscena> camaras;
    bool operator==(const Escenas&) const = default;
};

struct Guardado {
    std::string plataforma;
    std::vector<std::string> elegidas;
    std::map<std::string, Destino> destinos;
    Escenas escenas;
    General general;
    bool operator==(const Guardado&) const = default;
};

void to_json(Json& j, const General& r);
void from_json(const Json& j, General& r);
void to_json(Json& j, const Destino& r);
void from_json(const Json& j, Destino& r);
void to_json(Json& j, const FiltroChat& r);
void from_json(const Json& j, FiltroChat& r);
void to_json(Json& j, const Chat& r);
void from_json(const Json& j, Chat& r);
void to_json(Json& j, const Alertas& r);
void from_json(const Json& j, Alertas& r);
void to_json(Json& j, const Elemento& r);
void from_json(const Json& j, Elemento& r);
void from_json(const Json& j, CamaraEnEscena& r);
void to_json(Json& j, const EscenaPropia& r);
void from_json(const Json& j, EscenaPropia& r);
void to_json(Json& j, const Escenas& r);
void from_json(const Json& j, Escenas& r);
void to_json(Json& j, const Guardado& r);
void from_json(const Json& j, Guardado& r);

// The element new scenes and imports start from.
Elemento texto_por_defecto();

// One hotkey with all three members required (shared with the recorder settings).
Resultado<Tecla> leer_tecla(const Json& j);

// The whole file from its text under the strict rules; the error names the first fault.
Resultado<Guardado> guardado_desde_texto(std::string_view texto);
// The file's pretty text: members in record order, maps in byte order, no earlier forms.
std::string texto_guardado(const Guardado& g);

// The data folder joined with the file name; nothing without a data folder (nothing is created).
std::optional<fs::path> ruta_directo();

// Never fails: no folder, no file or a file that cannot be read or parsed gives the defaults. A
// file that exists but cannot be used is left in place and set aside before anything is written
// over it.
Guardado leer_directo();

// Writes the whole record: "sin carpeta de datos", the system's text when the folder cannot be
// made, or "No se pudo guardar" (all translated). Changes of what is stored go through
// cambiar_directo instead, so that no other change is lost in between.
Resultado<void> guardar_directo(const Guardado& g);

// The one read-change-write of the file, under the file's lock: reads, lets `cambiar` change the
// record (an error leaves the file untouched and is returned), writes, and gives what was written.
Resultado<Guardado> cambiar_directo(const std::function<Resultado<void>(Guardado&)>& cambiar);

}  // namespace replay::ajustes
