#pragma once
// The shapes of the commands' arguments and answers and of the events' payloads, as declared once
// in src/puente/comandos_formas.txt. The build turns the same declarations into the front end's
// types and validators (web/src/formas.gen.ts) and into the text the dispatcher checks arguments
// against, so the two sides of the bridge cannot drift.
//
// The declaration language, one declaration per line (a line that starts with a space continues
// the one above; "#" starts a comment line):
//
//     tipo Juego = {id: texto, nombre: texto, ultima_vez: entero?}
//     listar_juegos() -> [Juego]
//     abrir_chats(servicio?: texto, conectar?: logico) -> nulo
//     evento jugando -> {en_marcha: [texto], terminada: texto?}
//
// Shapes: texto, logico, entero, real (any number), nulo, json (anything), a string literal
// ("manual"), [shape] a list, [shape, shape, ...] a list of exactly those (a record written as
// the array of its fields), {key: shape, ...} an object (more keys may come), mapa<shape> an
// object of any keys, A | B either, shape? the shape or null, and a type's name. A key written
// `key?:` may be left out; for an argument that means it is optional, and leaving it out and
// sending null are the same thing on both sides.
//
// This header needs only the standard library: the build's generator compiles it on its own.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace puente::formas {

enum class Clase { texto, logico, entero, real, nulo, json, literal, lista, tupla, objeto, mapa, alternativas, nombre };

struct Campo;

struct Forma {
    Clase clase = Clase::json;
    std::string valor;           // literal's text, or the type's name
    std::vector<Campo> campos;   // objeto
    std::vector<Forma> de;       // lista and mapa: one; tupla: each place in order; alternativas: two or more
};

struct Campo {
    std::string clave;
    bool opcional = false;  // may be left out (an argument: left out or null)
    Forma forma;
};

struct Firma {
    std::string nombre;
    std::vector<Campo> argumentos;
    Forma respuesta;
};

struct Evento {
    std::string nombre;
    Forma carga;
};

struct Declaraciones {
    std::map<std::string, Forma, std::less<>> tipos;
    std::vector<Firma> comandos;  // in the file's order
    std::vector<Evento> eventos;
    std::map<std::string, std::size_t, std::less<>> por_nombre;  // command name → position in `comandos`
    const Firma* comando(std::string_view nombre) const;
    const Evento* evento(std::string_view nombre) const;
    // A named type resolved (through names that name names); nullptr when unknown.
    const Forma* resolver(const Forma& f) const;
};

// Parses the declarations; throws std::runtime_error with "line N: ..." on a fault (an unknown
// type name, a name declared twice, a malformed shape).
Declaraciones leer(std::string_view texto);

// The declarations compiled into the program (generated from comandos_formas.txt).
std::string_view texto_declarado();
const Declaraciones& declaradas();

}  // namespace puente::formas
