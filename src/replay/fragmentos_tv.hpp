#pragma once
// The TV's live stream: batches of stored samples become fragments in memory, published into the
// TV server's live queues for its readers.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "replay/almacen.hpp"
#include "replay/fmp4.hpp"
#include "tvvyr/estado_directo.hpp"

namespace tvvyr::web {
struct Compartido;
}

namespace replay::fmp4 {

// Puts a finished piece at the back of queue `tipo` (0, 1 or 2), drops the pieces that have grown
// too old, and wakes every waiting reader. Kind 0 keeps 24 s while the TV used the stream within
// the last minute, else 5 s, like the other kinds.
void publicar_trozo(tvvyr::web::EstadoDirecto& estado, int tipo, std::vector<std::uint8_t> bytes, bool bandera);

// A pending batch of the stream with sound: it stays pending while it holds no video and nothing
// of the stream has been written; otherwise its fragments are published as kind 0, flagged when
// its first video sample is a key frame. The batch is emptied; a read error drops it.
void enviar_lote(tvvyr::web::EstadoDirecto& estado, EscritorMemoria& e, std::vector<almacen::Muestra>& pendiente,
                 bool& empezado);

}  // namespace replay::fmp4

namespace tvvyr::web {

// A writer whose buffer already holds the init segment (ftyp + moov), its counters at 0.
replay::fmp4::EscritorMemoria segmento_inicial(const replay::mkv::PistaVideo& video, const std::vector<std::string>& audio);

// The RFC 6381 text of a stream from its codec configuration record; ",mp4a.40.2" with sound.
std::string cadena_codecs(replay::mkv::CodecVideo codec, std::span<const std::uint8_t> registro, bool sonido);

// The pending samples as one fragment of the TV server's stream with sound.
void publicar_pendientes(Compartido& c, replay::fmp4::EscritorMemoria& escritor,
                         std::vector<replay::almacen::Muestra>& pendientes, bool& publicado);

}  // namespace tvvyr::web
