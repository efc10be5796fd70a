#pragma once
// The fixes board's client: one remote procedure call per operation, the board's error answers
// as user sentences, the board nickname and the nickname still to be sent.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace supabase {
struct Estado;
}

namespace fixvyr {

// Past this an answer is not read further and counts as no answer: a broken or hostile server
// cannot make the client hold an unbounded body.
inline constexpr std::size_t kMaxRespuesta = 8u << 20;

// The board's base address (ending in "/") and publishable key: build settings, overridden at
// run time by KESTRUN_FIXVYR_URL and KESTRUN_FIXVYR_CLAVE.
std::string direccion_base();
std::string clave_publica();

struct FalloRpc {
    enum class Tipo { Servidor, SinConexion };
    Tipo tipo = Tipo::SinConexion;
    std::string cuerpo;  // the error answer's body (Servidor only); empty when unreadable
};

// The answer (a status below 400: its body as JSON, null when empty or not JSON) or the failure.
using Rpc = std::variant<Json, FalloRpc>;

// POST of `cuerpo`, compact, to "rpc/<procedimiento>" with one time-out for the whole call; no
// retry.
Rpc llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos);

// llamar_rpc with 12 seconds; a failure as its user sentence.
nucleo::Resultado<Json> pedir(std::string_view procedimiento, Json cuerpo);

std::string texto_de_fallo(const FalloRpc& f);
// The user sentence of an error body, translated.
std::string mensaje_error(std::string_view cuerpo);
// The "message" text of an error body, or the empty text.
std::string mensaje_de_respuesta(std::string_view cuerpo);
bool falta_funcion(std::string_view cuerpo);
bool tiempo_agotado(std::string_view cuerpo);

// Letters and digits of any script, space, "-", "." and "_"; single spaces; at most 20 characters.
std::string limpiar_apodo(std::string_view texto);

// Sets the board nickname: the board's stored form, the cleaned one when the board is out of
// reach (kept as pending), or the user sentence of a refusal. The call carries `envio`'s
// installation identifier.
nucleo::Resultado<std::string> poner_apodo(supabase::Estado& envio, std::string_view apodo);
// The same, saying whether the board was out of reach and the nickname waits to be sent.
struct ApodoPuesto {
    std::string apodo;
    bool pendiente = false;
};
nucleo::Resultado<ApodoPuesto> registrar_apodo(supabase::Estado& envio, std::string_view apodo);

// Stores the cleaned nickname as the community nickname and answers it.
std::string guardar_apodo_comunidad(std::string_view apodo);

inline constexpr const char* kArchivoPendiente = "fixvyr_apodo.json";

struct Pendiente {
    std::optional<std::string> subir;
    std::optional<std::string> rechazado;
    bool operator==(const Pendiente&) const = default;
};
void to_json(Json& j, const Pendiente& p);
void from_json(const Json& j, Pendiente& p);

std::optional<std::filesystem::path> ruta_pendiente();
Pendiente leer_pendiente(const std::filesystem::path& carpeta);
void guardar_pendiente(const std::filesystem::path& carpeta, const Pendiente& p);

}  // namespace fixvyr
