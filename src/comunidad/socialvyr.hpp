#pragma once
// The social list's matching of game titles to live channels: titles that differ only in case,
// punctuation, spacing or a Roman numeral against its digit meet under one title key, each game
// is listed once per pass, and a game gathers its channels and streaming category.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"

namespace socialvyr {

// Shared by the steps of one pass over all candidate games.
struct Contexto {
    std::set<std::string> listados;                 // keys matched so far in this pass
    std::map<std::string, Json> canales;            // key → the channel service's value for that title
    std::set<std::string> ocultos;                  // keys of the user's hidden games
    std::map<std::string, std::string> categorias;  // key → the service's category id for that title
};

// The context of a pass from the channel service's answer ({"juegos": {title: channels},
// "ids": {title: category id}}) and the titles of the user's hidden games. Anything of another
// shape is skipped.
Contexto contexto_de(const Json& respuesta, const std::vector<std::string>& ocultos);

struct JuegoEmparejado {
    std::string titulo;
    std::vector<Json> canales;
    std::optional<std::string> categoria;
    bool sin_id_propio = false;
    bool oculto = false;
};

// The entries of a title's value whose "c" is a valid channel name (1 to 25 letters, digits, "_").
std::vector<Json> canales_de_titulo(const Json& valor);

// One candidate: a plain title (no category) or an entry of the user's settings (with its own
// category id). Nothing when its key is empty or already listed, or for a plain title without
// channels.
std::optional<JuegoEmparejado> emparejar_juego(Contexto& c, std::string_view titulo,
                                               const std::optional<std::string>& categoria);

}  // namespace socialvyr
