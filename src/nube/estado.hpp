#pragma once
// The cloud area's flags and queues: one per application object, which owns it and hands it to
// the area's commands and to the save engine's cloud side. Two applications in one process never
// share any of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "configuracion/estado_nube.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json.hpp"

namespace supabase {
struct Estado;
}

namespace nube {

// The two account slots' sessions and generations (sesiones.cpp).
struct Ranuras;
std::shared_ptr<Ranuras> nuevas_ranuras();
// nube.json as last read, with its lock (local.cpp).
struct CacheLocal;
std::shared_ptr<CacheLocal> nueva_cache_local();

// What the settings sync remembers of the cloud between passes.
struct RecuerdoAjustes {
    std::optional<Json> documento;  // the remote settings as last seen
    std::uint64_t bajado = 0;       // Unix seconds of the last download
    std::uint64_t subido = 0;       // Unix seconds of the last upload
};

struct Estado {
    // Raised by nube_cancelar_conectar: the sign-in waiting now gives up; the next one clears it.
    std::atomic<bool> cancelar_conexion{false};
    // Brings of slots run one at a time: two of them (a restore's and the save page's) would
    // write the same "Hueco n.zip.bajando" and could install a slot from a file the other was
    // still writing. `huecos_en_espera` holds the games whose background bring is queued or
    // running, so a page asking again and again starts no pile of threads.
    std::mutex traer_huecos;
    nucleo::Cerrojo<std::set<std::string>> huecos_en_espera;
    // The account's PC limit is told once per run.
    std::atomic<bool> limite_avisado{false};
    // The settings-sync memory (taken after configuracion_nube.json's lock, see MemoriaNube).
    nucleo::Cerrojo<RecuerdoAjustes> sincronizacion_ajustes;
    // configuracion_nube.json as this application last read it, and the lock of every settings
    // exchange with the cloud; shared with the settings sync.
    std::shared_ptr<configuracion::MemoriaNube> ajustes = std::make_shared<configuracion::MemoriaNube>();
    // The account slots: each one's cached session and account generation.
    std::shared_ptr<Ranuras> ranuras = nuevas_ranuras();
    // nube.json: the account record every cloud operation reads, and the lock of its changes.
    std::shared_ptr<CacheLocal> cache_local = nueva_cache_local();
    // The application's backend client, which sends the area's fault reports; without one they
    // are only queued for the next sending pass.
    std::shared_ptr<supabase::Estado> supabase;
};

}  // namespace nube
