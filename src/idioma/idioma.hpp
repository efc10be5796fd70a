#pragma once
// The native side's interface language. Spanish is the source language: every user-facing text
// is written in Spanish in the code and is the key of the other languages' tables. A missing
// translation falls back to English, then to the Spanish text itself.
//
// All functions may be called from any thread. The current language belongs to the application
// the calling thread works for (nucleo::contexto): two applications in one process show their
// own. Each table is parsed once, at its first use.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "nucleo/resultado.hpp"

namespace idioma {

// The table codes, in index order: index 0 is "es" (no table), index i is CODIGOS[i - 1].
inline constexpr std::size_t NUMERO_TABLAS = 11;
inline constexpr std::array<std::string_view, NUMERO_TABLAS> CODIGOS = {
    "en", "zh-CN", "ru", "pt-BR", "de", "fr", "it", "ja", "pl", "ca", "ar"};

using Mapa = std::unordered_map<std::string, std::string>;

struct Indice {
    bool encontrado = false;
    std::size_t indice = NUMERO_TABLAS + 1;  // 12 when not found
};

// "es" → {true, 0}; a table code → {true, position + 1}; anything else → {false, 12}.
// Whole text, byte for byte, case-sensitive.
Indice indice_idioma(std::string_view codigo);

// "es" for index 0 and for any index beyond the table. A static text: callers may keep it.
const std::string& codigo_actual();

// Sets the language; a code that is not in the table selects English.
void poner_idioma(std::string_view codigo);

// The Spanish `texto` in the current language: the current table, then English, then `texto`.
std::string traducir(std::string_view texto);

// The table of a code (parsed at first use), or null for "es" and unknown codes. A table whose
// text does not parse is empty.
const Mapa* mapa_de(std::string_view codigo);

// Fills {name} placeholders after translation. Each given name is replaced by its value in one
// pass (a value that itself holds "{x}" is left as it is); placeholders without a value stay.
std::string rellenar(std::string_view texto,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> valores);

// traducir, then rellenar.
std::string traducir(std::string_view texto,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> valores);

// A reason that came up from below (a failure's sentence, a capture's cause) as it goes into a
// sentence for the user: its template translated and filled when it kept one, else its text
// through the tables. A reason written in Spanish reaches the page in the user's language only
// through here, so every such reason has a row in every table.
std::string motivo(std::string_view razon);
std::string motivo(const nucleo::Fallo& f);

// The code chosen for a system language name such as "pt-PT", "zh_TW" or "" (see
// detectar_idioma): a prefix match first, then the same primary subtag, else "en".
std::string_view elegir_idioma(std::string_view idioma_sistema);

// Sets the language from the user's first preferred interface language of the system.
void detectar_idioma();

// A set of eleven tables given as JSON texts (by index − 1). The process uses the tables built
// into the program; tests build their own.
class Catalogo {
public:
    explicit Catalogo(std::array<std::string_view, NUMERO_TABLAS> textos);
    ~Catalogo();
    Catalogo(const Catalogo&) = delete;
    Catalogo& operator=(const Catalogo&) = delete;

    const Mapa* mapa_de(std::string_view codigo) const;
    std::string traducir(std::string_view texto, std::string_view codigo) const;

private:
    struct Tabla {
        std::string_view texto;
        mutable std::once_flag hecho;
        mutable Mapa mapa;
    };
    std::unique_ptr<std::array<Tabla, NUMERO_TABLAS>> tablas_;
};

// The tables built into the program.
const Catalogo& catalogo();

}  // namespace idioma
