#pragma once
// The places that can encode video on this machine, built once per application from the
// platform's encoders and copied out on every request, and the formats an encoder setting picks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/codificadores.hpp"

namespace tvvyr {

enum class Codec : std::uint8_t { av1 = 0, hevc = 1, h264 = 2 };
std::string_view texto_codec(Codec c);

struct Dispositivo {
    std::string id;      // "gpu:" + the device's number in lower-case hexadecimal, or "cpu"
    std::string nombre;  // empty for "cpu"
    std::vector<std::pair<std::string, Codec>> codificadores;  // (encoder name, codec), av1 first
    bool principal = false;  // drives the primary screen
};

// An encoder setting as the settings store it: "cpu", "gpu:" + a hexadecimal number, or anything
// else for the automatic choice.
struct EleccionCodificador {
    enum class Tipo { automatico, software, grafica } tipo = Tipo::automatico;
    std::uint64_t numero = 0;
};
EleccionCodificador leer_codificador(std::string_view texto);

using Codificador = std::pair<std::string, Codec>;  // (encoder name, codec)

// The name an encoder is shown with: its component's.
std::string nombre_codificador(const plataforma::CodificadorVideo& c);
// The first hardware encoder of `c` on the device, or nothing.
std::optional<Codificador> codificador_en_grafica(Codec c, const plataforma::GraficaCodificadora& grafica);
// The first software encoder of `c`, or nothing.
std::optional<Codificador> codificador_software(Codec c, const std::vector<plataforma::CodificadorVideo>& software);

// The catalogue, from the platform's encoders: graphics devices with an encoder, then "cpu".
std::vector<Dispositivo> crear_catalogo_codificadores();
// The current application's catalogue, built on first request.
std::vector<Dispositivo> copiar_codificadores();

// (codec text, encoder name) of the place a setting chooses; the automatic choice takes the
// device driving the primary screen, else the union over every graphics device in the order
// av1, hevc, h264. Never fails.
std::vector<std::pair<std::string, std::string>> codecs_de_codificador(const std::vector<Dispositivo>& catalogo,
                                                                      std::string_view eleccion);
std::vector<std::pair<std::string, std::string>> codecs_de_codificador(std::string_view eleccion);

}  // namespace tvvyr
