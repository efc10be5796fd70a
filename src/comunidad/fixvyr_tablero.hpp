#pragma once
// The fixes board's operations behind its commands: the player's games grouped by board key,
// counts, a game's faults, search, the latest games, translation, posting, editing, deleting,
// votes, reports and the board nickname kept in step with the community nickname.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comunidad/fixvyr.hpp"

namespace biblioteca {
struct Juego;
class Biblioteca;
}  // namespace biblioteca
namespace puente {
class Despachador;
}

namespace fixvyr {

// Decorating counts wait less than what the player asked for, so a slow board never holds a
// list or the game card.
inline constexpr int kSegundosFicha = 4;
inline constexpr int kSegundosNumeros = 5;
inline constexpr int kSegundosSincronizar = 8;
inline constexpr int kSegundos = 12;

// How the operations reach the board: the installation identifier (asked only when a body needs
// it) and the call itself.
struct Tablero {
    std::function<std::string()> inst;
    std::function<Rpc(std::string_view, Json, int)> llamar = llamar_rpc;
};

struct JuegoInicio {
    std::string clave;
    std::vector<std::string> claves;
    std::string nombre;
    std::string tienda;
    bool instalado = false;
    std::optional<std::string> portada;
    std::uint64_t fallos = 0;
    std::uint64_t arreglos = 0;
};
void to_json(Json& j, const JuegoInicio& g);

struct JuegoConFallos {
    std::string clave;
    std::string nombre;
    std::uint64_t fallos = 0;
    std::uint64_t arreglos = 0;
};
void to_json(Json& j, const JuegoConFallos& g);

struct Sincronizado {
    std::optional<std::string> apodo;
    std::optional<std::string> aviso;
    bool operator==(const Sincronizado&) const = default;
};
void to_json(Json& j, const Sincronizado& s);

// A count as the board sends it: only a non-negative integer counts, anything else is 0.
std::uint64_t cuenta(const Json& v);

// The library's games grouped by their first key, emulated games and nameless ones left out,
// sorted by name.
std::vector<JuegoInicio> inicio(const std::vector<biblioteca::Juego>& juegos);

// The summary answers' games with a text key and name, in the board's order.
std::vector<JuegoConFallos> lista_juegos(const Json& respuesta);

// Whether fault `a` goes before fault `b`: the best-voted fix first, then the newer.
bool va_antes(const Json& a, const Json& b);

Json numeros(const Tablero& t, const std::vector<std::string>& claves);
Json ficha(const Tablero& t, std::string_view nombre, std::string_view id, bool empaquetada);
nucleo::Resultado<Json> juego(const Tablero& t, const std::string& clave, const std::optional<std::vector<std::string>>& claves);
nucleo::Resultado<Json> buscar(const Tablero& t, std::string_view texto);
nucleo::Resultado<Json> ultimos(const Tablero& t);
nucleo::Resultado<Json> traducir(const Tablero& t, const std::string& tipo, std::int64_t id, const std::string& idioma);

nucleo::Resultado<Json> fallo(const Tablero& t, std::string_view nombre, std::string_view titulo, std::string_view texto,
                              const std::string& idioma);
nucleo::Resultado<Json> arreglo(const Tablero& t, std::int64_t fallo, std::string_view texto, const std::string& idioma);
nucleo::Resultado<Json> editar(const Tablero& t, const std::string& tipo, std::int64_t id, std::string_view titulo,
                               std::string_view texto, const std::string& idioma);
nucleo::Resultado<Json> borrar(const Tablero& t, const std::string& tipo, std::int64_t id);
nucleo::Resultado<Json> votar(const Tablero& t, std::int64_t arreglo, bool si);
nucleo::Resultado<Json> avisar(const Tablero& t, const std::string& tipo, std::int64_t id);

// Sets the board nickname the player chose; on success the waiting or refused record is cleared
// and the community nickname follows, unless the player chose to be anonymous there.
nucleo::Resultado<std::string> apodo(const Tablero& t, std::string_view texto);
// Reconciles the board's nickname, the community nickname and one still waiting to be sent.
Sincronizado sincronizar(const Tablero& t);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
                        std::shared_ptr<supabase::Estado> envio, bool empaquetada);

}  // namespace fixvyr
