#pragma once
// Which of the library's Steam entries are doubtful: known to the client on this machine but
// neither installed, played nor owned by the current account. The owned list comes from the
// contribution service and is cached in steam_propios.json.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/json_fwd.hpp"

namespace tiendas {
struct Estado;
}

namespace tiendas::steam {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoPropios = "steam_propios.json";

// steam_propios.json.
struct Cache {
    std::uint32_t cuenta = 0;
    std::uint64_t fecha = 0;  // Unix seconds of the stored fetch attempt
    std::vector<std::uint32_t> apps;
    std::string error;  // empty after a successful fetch
};
void to_json(Json& j, const Cache& c);
void from_json(const Json& j, Cache& c);

struct Dudosos {
    std::vector<std::string> ids;  // library ids, no order promised
    bool con_steam = false;        // the owned list used is not empty
    bool privado = false;
};
void to_json(Json& j, const Dudosos& d);

// The contribution service's endpoint; asked only when a fetch is due. Nothing: no server.
class ServidorContribuciones {
public:
    virtual ~ServidorContribuciones() = default;
    virtual std::optional<std::string> servidor_contribuciones() = 0;
};

struct FuentesDudosos {
    // The user's sending switch. Asking the service sends the account's Steam id, a personal
    // identifier, so nothing is asked while it is off.
    bool envio_activado = false;
    std::shared_ptr<ServidorContribuciones> servidor;
};

std::optional<fs::path> ruta_propios(const std::optional<fs::path>& carpeta_datos);

// The non-negative integers of an answer's "apps", each cut to its low 32 bits.
std::vector<std::uint32_t> apps_de_respuesta(const Json& apps);

Dudosos juegos_dudosos(Estado& estado, biblioteca::Biblioteca& biblioteca, const std::optional<fs::path>& carpeta_datos,
                       const FuentesDudosos& fuentes);

}  // namespace tiendas::steam
