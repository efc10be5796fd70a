#pragma once
// What this PC last agreed with the cloud about the settings (configuracion_nube.json), and the
// one lock of every exchange of settings and play history with the cloud.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json.hpp"

namespace configuracion {

struct EstadoNube {
    bool pendiente = false;            // the user has still to decide about settings found in the cloud
    std::optional<Json> base_comun;    // the shared part last agreed on
    std::optional<Json> base_sistema;  // the machine part last agreed on
};
void to_json(Json& j, const EstadoNube& e);
// Strict: `pendiente` required, bases objects or null, a repeated key or a wrong type throws.
void from_json(const Json& j, EstadoNube& e);

// One application's memory of configuracion_nube.json and its cloud lock; the application owns
// it (within its cloud state) and hands it to the cloud commands and the settings sync.
struct MemoriaNube {
    // The file's bytes as last parsed: what decides whether it changed (by our writer or any
    // other hand), so no file time's coarseness can hide a change.
    struct Leido {
        std::filesystem::path ruta;
        std::string bytes;
        std::shared_ptr<const EstadoNube> estado;
    };
    nucleo::Cerrojo<std::optional<Leido>> leido;
    // Held across a whole exchange of settings or play history with the cloud, transfers
    // included. Order: this lock, then the settings-sync memory, then a cloud session slot, then
    // the cloud account state. Nothing holding a session slot takes it.
    std::mutex bloqueo;
};

struct Estado;

// configuracion_nube.json read. A missing, unreadable or invalid file gives no bases and
// `pendiente` set exactly when the welcome is done (in `general`'s general.json) and
// `nube_conectada` holds. An invalid file is left in place (the next write sets it aside first).
EstadoNube leer_estado_nube(MemoriaNube& m, Estado& general, bool nube_conectada);
// The same without a copy: the file's bases can be megabytes, and the settings pass reads them
// every time. The file is parsed again only after it changed (our own write, or another one).
std::shared_ptr<const EstadoNube> estado_nube(MemoriaNube& m, Estado& general, bool nube_conectada);
// configuracion_nube.json was written: the next read parses it again.
void olvidar_estado_nube(MemoriaNube& m);

// The lock held across a whole exchange of settings or play history with the cloud (see
// MemoriaNube::bloqueo).
std::mutex& bloqueo_nube(MemoriaNube& m);

}  // namespace configuracion
