#pragma once
// Names of files and folders reduced to shapes, so a save folder can be described without anything
// personal or game-specific leaving the machine: numbers become "#", a word that is neither save
// vocabulary nor one of the game's own makes the whole name "*", and only short runs of common
// separators stay.
#include <string>
#include <string_view>
#include <vector>

namespace contribuir_contenido {

// What the words of one name are checked against.
struct ContextoPalabras {
    std::vector<std::string> extra;  // the game's own words, lower-cased
    std::string usuario;             // the system user name, lower-cased: never a known word
    std::string id_tienda;           // the store user id, lower-cased; may be empty
};

// Never empty.
std::string forma_nombre(std::string_view nombre, bool es_carpeta, const ContextoPalabras& contexto);

bool palabra_permitida(const ContextoPalabras& contexto, std::string_view palabra);

// Camel-case parts: "SaveGame" gives "Save" and "Game", "HUDLayout" "HUD" and "Layout".
std::vector<std::string> partir_palabra(std::string_view palabra);

// The game's own words, which a folder's names may use: each alphabetic word of the game's name and
// then of the place's template, lower-cased, followed by its camel-case parts, once each; never
// the user's name (lower-cased).
std::vector<std::string> palabras_del_juego(std::string_view juego, std::string_view plantilla,
                                            std::string_view usuario_minusculas);

}  // namespace contribuir_contenido
