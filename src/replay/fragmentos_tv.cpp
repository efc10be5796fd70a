/*
 * Turns batches of stored samples into fragments in memory and hands them to the live queues, and
 * builds the codec text that describes the stream. A batch passes through the fragment writer,
 * whose new bytes are taken out whole and queued as one shared, read-only piece. The queues, their
 * sequence numbers and the key count are changed under the state's lock, and readers are woken
 * once it is released. The writer and the started flag must live from one batch to the next, since
 * both carry the stream's progress.
 */
#include "replay/fragmentos_tv.hpp"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "tvvyr/web/servidor.hpp"

namespace replay::fmp4 {

void publicar_trozo(tvvyr::web::EstadoDirecto& estado, int tipo, std::vector<std::uint8_t> bytes, bool bandera) {
    using std::chrono::seconds;
    if (tipo < 0 || tipo > 2) return;
    // The readers take this lock for every piece, so nothing that allocates, frees or reads the
    // clock is done under it: the piece that ages out (one per publication once a queue is full)
    // is freed after it, and the time read just before it serves as well as one read under it.
    auto compartidos = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    const auto ahora = nucleo::reloj::monotono();
    tvvyr::web::Bytes salido;
    {
        std::lock_guard l(estado.cerrojo);
        auto edad = seconds(5);
        if (tipo == tvvyr::web::kFragmentos) {
            if (estado.ultimo_uso && ahora - *estado.ultimo_uso < seconds(60)) edad = seconds(24);
            if (bandera) ++estado.claves;
        }
        auto& cola = estado.colas[static_cast<std::size_t>(tipo)];
        // The piece takes the counter's value before the increment, and dropping old pieces leaves
        // the counter alone, so numbers are not reused when the queue shrinks.
        cola.trozos.push_back({ahora, std::move(compartidos), cola.secuencia, static_cast<std::uint8_t>(bandera ? 1 : 0)});
        ++cola.secuencia;
        // The new piece has age zero and survives. When the longer keep time lapses, the next
        // publication drops the backlog down to 5 s.
        while (!cola.trozos.empty() && ahora - cola.trozos.front().publicado > edad) {
            if (!salido) salido = std::move(cola.trozos.front().bytes);
            cola.trozos.pop_front();
        }
    }
    tvvyr::web::despertar_lectores(estado);
}

void enviar_lote(tvvyr::web::EstadoDirecto& estado, EscritorMemoria& e, std::vector<almacen::Muestra>& pendiente,
                 bool& empezado) {
    if (pendiente.empty()) return;
    const auto video = std::find_if(pendiente.begin(), pendiente.end(), [](const almacen::Muestra& m) { return m.pista == 0; });
    if (video == pendiente.end() && !empezado) return;
    // Set before the write, so a later batch with sound alone still goes out if this write fails.
    empezado = true;
    const bool clave = video != pendiente.end() && video->clave != 0;
    if (escribir_fragmento(e, pendiente)) {
        // The first call also takes the initialisation segment, unless it was already taken from
        // the writer.
        auto bytes = e.salida.sacar();
        if (!bytes.empty()) publicar_trozo(estado, tvvyr::web::kFragmentos, std::move(bytes), clave);
    }
    pendiente.clear();
}

}  // namespace replay::fmp4

namespace tvvyr::web {

namespace {

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t i) {
    return std::uint32_t(b[i]) << 24 | std::uint32_t(b[i + 1]) << 16 | std::uint32_t(b[i + 2]) << 8 | b[i + 3];
}

// Record bytes 01 60 00 00 00 90 00 00 00 00 00 7B from index 1 give "hvc1.1.6.L123.90".
std::string hevc(std::span<const std::uint8_t> r) {
    if (r.size() < 13) return "hvc1.1.6.L123.B0";
    static constexpr const char* kEspacios[] = {"", "A", "B", "C"};
    std::string s = fmt::format("hvc1.{}{}.", kEspacios[r[1] >> 6], r[1] & 0x1f);
    // The compatibility flags are written with their bit order reversed.
    std::uint32_t banderas = u32(r, 2), inversas = 0;
    for (int i = 0; i < 32; ++i)
        if (banderas & (1u << i)) inversas |= 1u << (31 - i);
    s += fmt::format("{:X}.{}{}", inversas, (r[1] & 0x20) ? 'H' : 'L', r[12]);
    // Trailing zero constraint bytes are left out, but zeros between others stay; if all six are
    // zero, nothing is appended.
    int ultimo = 11;
    while (ultimo >= 6 && r[static_cast<std::size_t>(ultimo)] == 0) --ultimo;
    for (int i = 6; i <= ultimo; ++i) s += fmt::format(".{:02X}", r[static_cast<std::size_t>(i)]);
    return s;
}

}  // namespace

replay::fmp4::EscritorMemoria segmento_inicial(const replay::mkv::PistaVideo& video, const std::vector<std::string>& audio) {
    return replay::fmp4::abrir_fragmentos(video, audio);
}

std::string cadena_codecs(replay::mkv::CodecVideo codec, std::span<const std::uint8_t> r, bool sonido) {
    std::string s;
    switch (codec) {
        case replay::mkv::CodecVideo::H264:
            s = r.size() > 3 ? fmt::format("avc1.{:02X}{:02X}{:02X}", r[1], r[2], r[3]) : "avc1.640028";
            break;
        case replay::mkv::CodecVideo::Hevc:
            s = hevc(r);
            break;
        case replay::mkv::CodecVideo::Av1:
            if (r.size() > 2) {
                // The 12-bit flag counts only when the high-depth flag is set: 0x4C in this byte
                // gives 10.
                const int bits = (r[2] & 0x40) ? ((r[2] & 0x20) ? 12 : 10) : 8;
                s = fmt::format("av01.{}.{:02}{}.{:02}", r[1] >> 5, r[1] & 0x1f, (r[2] & 0x80) ? 'H' : 'M', bits);
            } else {
                s = "av01.0.08M.08";
            }
            break;
    }
    if (sonido) s += ",mp4a.40.2";
    return s;
}

void publicar_pendientes(Compartido& c, replay::fmp4::EscritorMemoria& escritor,
                         std::vector<replay::almacen::Muestra>& pendientes, bool& publicado) {
    replay::fmp4::enviar_lote(c.emision, escritor, pendientes, publicado);
}

}  // namespace tvvyr::web
