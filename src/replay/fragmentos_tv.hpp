#pragma once
// The TV's live stream: batches of stored samples become fragments in memory, published into the
// TV server's live queues for its readers.
#include <cstdint>
#include <vector>

#include "replay/almacen.hpp"
#include "replay/fmp4.hpp"
#include "tvvyr/estado_directo.hpp"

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
