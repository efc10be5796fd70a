#pragma once
// Real peers for the live connections, started by a test on loopback and stopped when it ends:
// nginx with its RTMP module, ffmpeg listening for one RTMP stream, stunnel in front of either,
// and a python WebSocket echo server. Plus an H.264 and AAC stream made by ffmpeg, read from FLV.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/directo_registro.hpp"

namespace pares {

namespace fs = std::filesystem;

// A child process killed (by its own id) and reaped when this goes.
class Hijo {
public:
    Hijo(std::vector<std::string> argumentos, const fs::path& salida);
    ~Hijo();
    Hijo(const Hijo&) = delete;
    Hijo& operator=(const Hijo&) = delete;
    // Waits for it to end by itself, at most `limite`; true when it did.
    bool esperar_fin(std::chrono::milliseconds limite);
    // Whether it holds `archivo` open (its descriptors in /proc).
    bool tiene_abierto(const fs::path& archivo) const;

private:
    pid_t pid_ = -1;
    bool terminado_ = false;
};

std::uint16_t puerto_libre();
// True once something accepts connections on 127.0.0.1:puerto (bounded).
bool esperar_puerto(std::uint16_t puerto);
// True once a socket listens on 127.0.0.1:puerto, without connecting to it (bounded).
bool esperar_escucha(std::uint16_t puerto);

// nginx's RTMP server with "application app { live on; record all; }" recording into `carpeta`.
std::unique_ptr<Hijo> nginx_rtmp(const fs::path& carpeta, std::uint16_t puerto);
// stunnel accepting TLS on `puerto` with this certificate, passing the bytes to `destino`.
std::unique_ptr<Hijo> stunnel(const fs::path& carpeta, std::uint16_t puerto, std::uint16_t destino,
                              const std::string& certificado, const std::string& clave);

// The packets of an FLV file with H.264 and AAC as a live output receives them.
std::vector<replay::directo::MensajeDirecto> paquetes_flv(const fs::path& flv);
// `segundos` of 320x240 test picture at 30 fps with a tone, made by ffmpeg.
fs::path flv_de_prueba(const fs::path& carpeta, int segundos);

// ffprobe's JSON about a file (streams, format, packets).
std::string sondear(const fs::path& archivo);

// The frame at `segundo` of a received file (counted from its end when negative), decoded by
// ffmpeg as RGB bytes, rows without padding; empty when ffmpeg gives nothing.
std::vector<std::uint8_t> cuadro_rgb(const fs::path& archivo, double segundo);
// The frames of a received file `ancho`×`alto`, `por_segundo` of each second of it, in order, as
// `cuadro_rgb` gives one. A loaded machine sends fewer or later frames, never others: a check on
// what the viewers saw at some moment finds it among these without guessing when it was sent.
std::vector<std::vector<std::uint8_t>> cuadros_rgb(const fs::path& archivo, int ancho, int alto, int por_segundo);
// The colour, as 0xRRGGBB, of the pixel (x, y) of such a frame `ancho` pixels wide.
std::uint32_t color_en(const std::vector<std::uint8_t>& cuadro, int ancho, int x, int y);
// Every channel of the two colours within `tolerancia` of the other's (encoding moves them a little).
bool cerca(std::uint32_t a, std::uint32_t b, int tolerancia);

}  // namespace pares
