/*
 * Prepares the recorder for use: installs the kArchivoRegistro path, applies the overlay setting,
 * deletes a leftover `.temporal` folder, then builds one Canal whose sending end goes into
 * g.emisor and whose receiving end waits in g.receptor. tomar_receptor later moves that receiving
 * end out, so one caller gets it.
 */
#include <system_error>

#include "nucleo/datos.hpp"
#include "replay/ajustes.hpp"
#include "replay/carpeta.hpp"
#include "replay/conectar.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay {

void quitar_temporal(const fs::path& carpeta) {
    const fs::path temporal = carpeta / ".temporal";
    std::error_code ec;
    // symlink_status: the entry itself, never where a link leads. remove_all does not follow a
    // link it meets inside the folder either.
    auto estado = fs::symlink_status(temporal, ec);
    if (ec || !fs::exists(estado)) return;
    if (fs::is_directory(estado)) fs::remove_all(temporal, ec);
    else fs::remove(temporal, ec);
}

void iniciar(Grabador& g) {
    if (auto ruta = nucleo::ruta_datos(kArchivoRegistro)) instalar_ruta_registro(*ruta);
    Ajustes a = leer_ajustes();
    poner_hud_fuera_de_captura(g, !a.hud_en_grabacion);
    quitar_temporal(carpeta_grabaciones(a));

    auto canal = std::make_shared<Canal>();
    Emisor emisor(canal);
    {
        auto guardia = g.emisor.bloquear();
        if (guardia.envenenado()) return;
        *guardia = std::move(emisor);
    }
    auto guardia = g.receptor.bloquear();
    if (!guardia.envenenado()) guardia->emplace(canal);
}

std::optional<Receptor> tomar_receptor(Grabador& g) {
    auto guardia = g.receptor.bloquear();
    if (guardia.envenenado() || !*guardia) return std::nullopt;
    std::optional<Receptor> r = std::move(*guardia);
    // Moving out of an optional leaves it engaged; without the reset a second call would return a
    // moved-from Receptor instead of nothing.
    guardia->reset();
    return r;
}

}  // namespace replay
