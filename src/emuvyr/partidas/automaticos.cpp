/*
 * Saves emulator states on a timer while a game is open, without using up the player's own slots.
 * Each capture backs up the current state files, writes a marker, asks the emulator to save by UDP
 * or key presses, and waits for the files to settle. The new states are then copied to an "auto-"
 * entry and the player's files put back. The marker on disk is what makes an interrupted capture
 * recoverable: while it exists, respaldar_estado must run before another backup is taken. Captures
 * and recovery at launch share the cerrojo_estados lock.
 */
#include "emuvyr/partidas/automaticos.hpp"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <variant>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/abiertos.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/movidos.hpp"
#include "emuvyr/partidas/como_guardar.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "emuvyr/partidas/lectura.hpp"
#include "emuvyr/partidas/rutas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/teclado.hpp"
#include "plataforma/ventana_activa.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"

namespace emuvyr::partidas {

namespace arch = plataforma::archivos;
using namespace std::chrono_literals;

namespace {

// Together with the pause below this bounds the wait for a state: 40 checks of 500 ms, about 20
// seconds.
constexpr int kComprobaciones = 40;
constexpr auto kEntreComprobaciones = 500ms;
constexpr auto kEntrePasadas = 60s;
constexpr auto kTeclaPulsada = 80ms;
// Seconds around the marker's date in which a changed file is taken for the capture's own. With a
// marker at 1000, write times from 995 to 1180 count, both ends included.
constexpr std::int64_t kAntesDeLaFecha = 5;
constexpr std::int64_t kTrasLaFecha = 180;

const char* const kNoHaGuardado =
    "El emulador no ha guardado el estado. ¿Has cambiado su tecla de guardar estado o estabas en un menú?";

nucleo::Fallo estado_sin_guardar() { return nucleo::fallo_traducible("No he podido guardar el estado", {}); }
std::string texto_no_ha_guardado() { return nucleo::fallo_traducible(kNoHaGuardado, {}).mensaje; }

fs::path respaldo(const fs::path& carpeta) { return carpeta / kRespaldo; }

void borrar(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Nanoseconds to whole seconds: 1'500'000'000 gives 1 and -1 gives -1, where plain division would
// give 0.
std::int64_t segundos_de(std::int64_t ns) {
    // Floor, so a time just before 1970 is not taken for its second's start.
    return ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
}

// Changed against the snapshot before the capture: new files, or another size or time.
Instantanea cambiados(const Instantanea& antes, const Instantanea& ahora) {
    // A file that has disappeared since `antes` is not reported, because only the paths in `ahora`
    // are walked.
    Instantanea r;
    for (const auto& [ruta, d] : ahora)
        if (auto it = antes.find(ruta); it == antes.end() || it->second != d) r.emplace(ruta, d);
    return r;
}

std::vector<std::string> rutas_de(const Instantanea& s) {
    std::vector<std::string> r;
    r.reserve(s.size());
    for (const auto& [ruta, d] : s) r.push_back(ruta);
    return r;
}

std::optional<DatoEstado> dato_de(const fs::path& p) {
    auto d = arch::detalles(p);
    if (!d || d->tipo != arch::Tipo::archivo) return std::nullopt;
    return DatoEstado{d->tamano, d->escrito_ns};
}

// Keys go down in the given order and come up in reverse, so a modifier listed first is still held
// while the key after it is released.
nucleo::Resultado<void> pulsar(const std::vector<std::uint16_t>& teclas) {
    std::vector<plataforma::Pulsacion> abajo, arriba;
    for (auto k : teclas) abajo.push_back({k, true});
    for (auto it = teclas.rbegin(); it != teclas.rend(); ++it) arriba.push_back({*it, false});
    auto teclado = plataforma::teclado();
    if (auto r = teclado->enviar(abajo); !r) return r;
    nucleo::reloj::dormir(kTeclaPulsada);
    return teclado->enviar(arriba);
}

// The index as written: one member per file, keyed by the lower-cased path.
std::string escribir_indice(const std::vector<savevyr::copias::EntradaIndice>& entradas) {
    Json archivos = Json::object();
    for (const auto& e : entradas)
        archivos[clave_respaldo(e.original)] = Json::array({e.original, e.tamano, e.escrito_ns, e.copia});
    Json j = Json::object();
    j["archivos"] = std::move(archivos);
    return nucleo::json::escribir(j);
}

// Puts the player's file back from its backup with its recorded time.
nucleo::Resultado<void> devolver(const fs::path& carpeta, const std::string& ruta, const DatoEstado& d) {
    // The backup is found by a name computed from path, size and time, so `d` must hold the values
    // of the snapshot that was backed up, not those the file has now.
    return savevyr::copias::copiar_archivo_atomico(respaldo(carpeta) / nombre_respaldo(ruta, d.tamano, d.escrito_ns),
                                                   fs::path(ruta), d.escrito_ns);
}

}  // namespace

void from_json(const Json& j, EnCurso& e) {
    nucleo::json::exigir_claves(j, {"fecha"});
    nucleo::json::Lector{j}("fecha", e.fecha).fin();
}

nucleo::Resultado<EnCurso> leer_en_curso_texto(std::string_view texto) {
    return nucleo::json::registro_de_texto<EnCurso>(texto);
}

// Paths that are missing or are not regular files are left out, so a state absent from the
// snapshot is one that did not exist when it was taken.
Instantanea datos_de(const std::vector<fs::path>& archivos) {
    Instantanea r;
    for (const auto& p : archivos)
        if (auto d = dato_de(p)) r.emplace(p.string(), *d);
    return r;
}

Instantanea datos_estado(emuvyr::Estado& area, const biblioteca::Juego& juego) {
    return datos_de(rutas_partida(area.identificadores, juego).estados);
}

fs::path ruta_en_curso(const fs::path& carpeta_estados) { return respaldo(carpeta_estados) / kEnCurso; }

// The date is taken just before the save is requested, and respaldar_estado measures its time
// window from it. The marker lies in the backup folder, which respaldar_archivos creates, so
// capturar calls that first.
nucleo::Resultado<void> marcar_en_curso(const fs::path& carpeta_estados) {
    Json j = Json::object();
    j["fecha"] = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    if (!nucleo::escribir_atomico(ruta_en_curso(carpeta_estados), nucleo::json::escribir(j))) return estado_sin_guardar();
    return nucleo::hecho();
}

std::string clave_respaldo(std::string_view ruta) { return en_minusculas(ruta); }

// The first 8 bytes of the SHA-256 of "path|size|time", as 16 hex digits. A file that changes gets
// a new name, so its new backup lies beside the old one instead of overwriting it.
std::string nombre_respaldo(std::string_view ruta, std::uint64_t tamano, std::int64_t escrito_ns) {
    const std::string texto = clave_respaldo(ruta) + "|" + std::to_string(tamano) + "|" + std::to_string(escrito_ns);
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    return nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(h), 8));
}

// Sixteen lower-case hex digits leave no room for a separator or a dot, so a name read from the
// index cannot point outside the backup folder.
bool nombre_respaldo_valido(std::string_view nombre) {
    return nombre.size() == 16 &&
           std::all_of(nombre.begin(), nombre.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Must not run while a marker is pending: the files in the slots could then be half-finished
// captures, and their backups would replace the player's own. Copies are written first, then the
// index, and old copies go last, so a stop at any point leaves an index whose files still exist.
nucleo::Resultado<void> respaldar_archivos(const fs::path& carpeta, const Instantanea& s0) {
    const fs::path dir = respaldo(carpeta);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return nucleo::fallo(ec.message());
    const auto previo = savevyr::copias::leer_indice(dir);
    std::vector<savevyr::copias::EntradaIndice> nuevo;
    std::vector<savevyr::copias::CopiaAtomica> copiar;
    for (const auto& [ruta, d] : s0) {
        const auto it = previo.archivos.find(clave_respaldo(ruta));
        // A backup is reused only if size and time match and its file is still there; unchanged
        // states are not copied again on each capture.
        if (it != previo.archivos.end() && it->second.tamano == d.tamano &&
            static_cast<std::int64_t>(it->second.escrito_ns) == d.escrito_ns && nombre_respaldo_valido(it->second.copia) &&
            arch::es_archivo(dir / it->second.copia)) {
            nuevo.push_back({ruta, d.tamano, static_cast<std::uint64_t>(d.escrito_ns), it->second.copia});
            continue;
        }
        const std::string nombre = nombre_respaldo(ruta, d.tamano, d.escrito_ns);
        copiar.push_back({fs::path(ruta), dir / nombre, std::nullopt, {}});
        nuevo.push_back({ruta, d.tamano, static_cast<std::uint64_t>(d.escrito_ns), nombre});
    }
    if (auto r = savevyr::copias::copiar_archivos_atomicos(copiar); !r) return r.error();
    if (!nucleo::escribir_atomico(dir / kIndiceRespaldo, escribir_indice(nuevo))) return estado_sin_guardar();
    // Removes copies that only the previous index named. The name check keeps an odd entry in that
    // index from deleting something else.
    for (const auto& par : previo.archivos) {
        const std::string& copia = par.second.copia;
        if (!nombre_respaldo_valido(copia)) continue;
        const bool nombrado = std::any_of(nuevo.begin(), nuevo.end(), [&](const auto& n) { return n.copia == copia; });
        if (!nombrado) borrar(dir / copia);
    }
    return nucleo::hecho();
}

// Finishes a capture that was cut short. `s` is the present state of the game's files: those the
// capture wrote are kept as an "auto-" entry, then the player's files return from the backup. On
// failure the marker stays and a later call tries again; files already put back with their
// recorded size and time then match the index and are skipped.
nucleo::Resultado<void> respaldar_estado(emuvyr::Estado& area, const fs::path& carpeta, const Instantanea& s, const std::string& id,
                                         const Lugares& lugares) {
    const fs::path marca = ruta_en_curso(carpeta);
    auto texto = nucleo::leer_archivo(marca, 4096);
    std::optional<EnCurso> en_curso;
    if (texto)
        if (auto r = leer_en_curso_texto(*texto)) en_curso = *r;
    // Without a readable date there is no telling which files the capture wrote, so the marker is
    // dropped and nothing is touched.
    if (!en_curso) {
        borrar(marca);
        return nucleo::hecho();
    }
    const fs::path dir = respaldo(carpeta);
    // The index may come from a synced folder: only names this system gives its backups are read,
    // and only places where the game's states may be are written.
    struct Respaldo {
        std::string ruta;
        DatoEstado dato;
        std::string copia;
    };
    std::map<std::string, Respaldo> indice;
    for (auto& [clave, e] : savevyr::copias::leer_indice(dir).archivos) {
        if (!nombre_respaldo_valido(e.copia)) continue;
        // The index holds the paths of the time of the backup. If the game has moved since, the
        // entry is translated to the new place, and the permission check is made on that
        // translated path.
        std::string ruta = movidos::ruta_movida(area, id, e.original).value_or(e.original);
        if (!ruta_permitida(lugares, ruta)) continue;
        indice[clave_respaldo(ruta)] = Respaldo{ruta, {e.tamano, static_cast<std::int64_t>(e.escrito_ns)}, e.copia};
    }
    const auto fecha = static_cast<std::int64_t>(en_curso->fecha);
    std::vector<std::string> guardar;
    for (const auto& [ruta, d] : s) {
        const auto it = indice.find(clave_respaldo(ruta));
        // Same size and time as the backup: the capture never reached this file, or it is already
        // back.
        if (it != indice.end() && it->second.dato == d) continue;
        const auto seg = segundos_de(d.escrito_ns);
        // A file written outside the window is a later save of the player's and keeps its place.
        if (seg >= fecha - kAntesDeLaFecha && seg <= fecha + kTrasLaFecha) guardar.push_back(ruta);
    }
    if (!guardar.empty()) {
        std::uint64_t numero = en_curso->fecha;
        const auto copia = copia_libre(carpeta, "auto-", numero);
        // The copy has to succeed before the loop below, which overwrites or deletes the only
        // other place these bytes exist.
        if (auto r = guardar_copia(copia, numero, guardar); !r) return r;
        for (const auto& ruta : guardar) {
            const auto it = indice.find(clave_respaldo(ruta));
            if (it != indice.end()) {
                if (auto r = savevyr::copias::copiar_archivo_atomico(dir / it->second.copia, fs::path(ruta),
                                                                     it->second.dato.escrito_ns,
                                                                     carpeta_de_lugar(lugares, ruta));
                    !r)
                    return r;
            } else {
                // With no backup the file did not exist before the capture, so putting things back
                // means removing it.
                std::error_code ec;
                fs::remove(ruta, ec);
                if (ec) return nucleo::fallo(ec.message());
            }
        }
    }
    // Covers backed-up files that are now gone, which the loops over `s` cannot see. An existing
    // file is never overwritten here.
    for (const auto& [clave, r] : indice) {
        if (arch::existe(r.ruta) || !arch::es_archivo(dir / r.copia)) continue;
        if (auto c = savevyr::copias::copiar_archivo_atomico(dir / r.copia, fs::path(r.ruta), r.dato.escrito_ns,
                                                             carpeta_de_lugar(lugares, r.ruta));
            !c)
            return c;
    }
    // Last on purpose: removing the marker earlier would make a failed restore look finished.
    borrar(marca);
    return nucleo::hecho();
}

// The marker is looked for before taking the lock, so a normal launch does not wait for a capture.
// If another thread finishes the recovery meanwhile, respaldar_estado finds no marker and does
// nothing. A failure is logged and the marker is left for the next attempt.
void recuperar_antes_de_lanzar(Estados& e, const biblioteca::Juego& juego) {
    const auto carpeta = carpeta_estados(e, juego);
    if (!arch::existe(ruta_en_curso(carpeta))) return;
    auto cerrojo = e.cerrojo_estados.bloquear();
    auto& area = *e.emuvyr;
    if (auto r = respaldar_estado(area, carpeta, datos_estado(area, juego), juego.id, lugares_permitidos(area, juego)); !r)
        nucleo::diag("emuvyr", "estado a medias de {} sin recuperar: {}", juego.id, r.mensaje());
}

// Matches the focused window's process to a known emulator by its executable. Any gap, such as no
// window, no process id or no path, answers false, so keys are not sent on a guess.
bool emulador_delante(std::string_view emulador) {
    const auto ventana = plataforma::lista_ventanas()->delante();
    if (!ventana || ventana->pid == 0) return false;
    for (const auto& p : plataforma::procesos()->listar_ejecutables()) {
        if (p.pid != ventana->pid) continue;
        if (!p.ruta) return false;
        const auto* conocido = emulador_por_exe(*p.ruta);
        return conocido && conocido->id == emulador;
    }
    return false;
}

// Success means only that the datagram was handed to the system. UDP brings no confirmation, so
// capturar judges the result by watching the state files.
nucleo::Resultado<void> enviar_guardar_estado(std::uint16_t puerto) {
    try {
        asio::io_context io;
        asio::ip::udp::socket s(io);
        const auto local = asio::ip::make_address_v4("127.0.0.1");
        s.open(asio::ip::udp::v4());
        s.bind(asio::ip::udp::endpoint(local, 0));
        static constexpr char kOrden[] = "SAVE_STATE";
        // The size leaves out the literal's closing zero, so exactly the 10 letters and underscore
        // are sent.
        s.send_to(asio::buffer(kOrden, sizeof kOrden - 1), asio::ip::udp::endpoint(local, puerto));
        return nucleo::hecho();
    } catch (const std::system_error& e) {
        return nucleo::fallo(e.code().message());
    }
}

namespace {

// Three outcomes: `omitido` means nothing to report, and the game's timer keeps running; an
// `error` is shown as the last result; neither means a state was saved.
struct Intento {
    bool omitido = false;
    std::optional<std::string> error;
};
Intento fallo_de(const nucleo::Fallo& f) { return {false, f.mensaje}; }

// One capture of one game, under the save-state lock.
Intento capturar(Estados& e, const biblioteca::Juego& juego, const ComoGuardar& como, std::string_view emulador,
                 std::stop_token parada) {
    auto& area = *e.emuvyr;
    const auto carpeta = carpeta_estados(e, juego);
    const auto lugares = lugares_permitidos(area, juego);
    if (arch::existe(ruta_en_curso(carpeta)))
        if (auto r = respaldar_estado(area, carpeta, datos_estado(area, juego), juego.id, lugares); !r) return fallo_de(r.error());

    // Taken after any leftover capture has been undone, so it describes the player's own files.
    // Later comparisons and restores refer to this snapshot.
    const Instantanea s0 = datos_estado(area, juego);
    if (auto r = respaldar_archivos(carpeta, s0); !r) return fallo_de(r.error());

    if (const auto* red = std::get_if<Red>(&como)) {
        // The marker goes before the request: if the program ends right after the emulator writes,
        // the next pass or launch still knows there is something to undo.
        if (auto r = marcar_en_curso(carpeta); !r) return fallo_de(r.error());
        if (auto r = enviar_guardar_estado(red->puerto); !r) return fallo_de(r.error());
    } else {
        // The check and the presses back to back: keys go to whatever window has the focus.
        if (!emulador_delante(emulador)) return {true, std::nullopt};
        if (auto r = marcar_en_curso(carpeta); !r) return fallo_de(r.error());
        if (auto r = pulsar(std::get<Teclas>(como).codigos); !r) {
            borrar(ruta_en_curso(carpeta));
            return fallo_de(r.error());
        }
    }

    std::optional<Instantanea> previa;
    Instantanea s, nuevos;
    bool asentado = false;
    for (int i = 0; i < kComprobaciones && !asentado; ++i) {
        // A stop leaves the marker: the next pass or launch finishes the capture.
        if (!nucleo::reloj::esperar(parada, kEntreComprobaciones)) return {true, std::nullopt};
        s = datos_estado(area, juego);
        nuevos = cambiados(s0, s);
        // Settled means something differs from `s0` and two checks in a row agree. A file seen at
        // 2 MB, then 5 MB, then 5 MB is accepted at the third sighting; copying at the first would
        // store a truncated state.
        asentado = !nuevos.empty() && previa && *previa == s;
        previa = s;
    }
    if (!asentado) {
        // Files that changed and never settled are half-new states in the player's slot: the
        // player's own come back before the marker goes, or the next backup would replace them.
        // A file the capture created is left: nothing else holds its bytes.
        for (const auto& [ruta, d] : nuevos) {
            auto it = s0.find(ruta);
            if (it == s0.end()) continue;
            // A file written again after the last check no longer matches the snapshot and is left
            // alone.
            const auto ahora = dato_de(ruta);
            if (ahora && *ahora != d) continue;
            if (auto r = devolver(carpeta, ruta, it->second); !r) return fallo_de(r.error());
        }
        borrar(ruta_en_curso(carpeta));
        return {false, texto_no_ha_guardado()};
    }

    auto fecha = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    const auto copia = copia_libre(carpeta, "auto-", fecha);
    // Copied before anything is put back, since the restore below overwrites these same files. On
    // failure the marker remains and respaldar_estado takes over later.
    if (auto r = guardar_copia(copia, fecha, rutas_de(nuevos)); !r) return fallo_de(r.error());

    for (const auto& [ruta, d] : nuevos) {
        auto it = s0.find(ruta);
        // The capture created this file and its bytes are now in the copy, so the slot becomes
        // empty again.
        if (it == s0.end()) {
            borrar(ruta);
            continue;
        }
        const auto ahora = dato_de(ruta);
        if (ahora && *ahora != d) continue;  // written again since: the player's, left alone
        if (auto r = devolver(carpeta, ruta, it->second); !r) return fallo_de(r.error());
    }
    borrar(ruta_en_curso(carpeta));
    const auto ajustes = emuvyr::leer_ajustes(area);
    std::uint64_t maximo = kMaximoDefecto;
    if (auto it = ajustes.auto_.find(juego.id); it != ajustes.auto_.end()) maximo = it->second.maximo;
    // Runs after the new copy exists, so that copy counts towards the game's limit; a game without
    // settings gets kMaximoDefecto.
    podar_estados(carpeta, "auto-", static_cast<std::size_t>(maximo));
    return {};
}

// The monotonic clock keeps the intervals right when the system's date is changed.
std::int64_t ahora_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono().time_since_epoch()).count();
}

}  // namespace

void pasada_estados(Estados& e, const std::vector<std::string>& abiertas, std::map<std::string, std::int64_t>& temporizadores,
                    std::stop_token parada) {
    // A closed game loses its timer, so its next session starts counting from zero.
    std::erase_if(temporizadores, [&](const auto& t) {
        return std::find(abiertas.begin(), abiertas.end(), t.first) == abiertas.end();
    });
    if (abiertas.empty()) return;
    const auto ajustes = emuvyr::leer_ajustes(*e.emuvyr);
    for (const auto& id : abiertas) {
        if (parada.stop_requested()) return;
        std::uint32_t cada = 0;
        if (auto it = ajustes.auto_.find(id); it != ajustes.auto_.end()) cada = it->second.cada;
        // Starts the timer the first time a game is seen open and returns the running one
        // afterwards. It also runs while `cada` is 0: a game open for 30 minutes that is then set
        // to 10 is due at the next pass.
        const auto inicio = temporizadores.try_emplace(id, ahora_ms()).first->second;
        // `cada` is in minutes: 10 gives 600'000 ms. Since passes are a minute apart, a capture
        // can come up to about a minute late, or later if a pass takes long.
        if (cada == 0 || ahora_ms() - inicio < static_cast<std::int64_t>(cada) * 60'000) continue;
        auto juego = savevyr::juego_de_biblioteca(*e.biblioteca, id);
        if (!juego) continue;
        // Records the result and restarts the timer, for failures too, so a game that cannot be
        // saved is tried once per interval and not at every pass. The new interval counts from the
        // end of the attempt.
        auto anotar = [&](std::optional<std::string> error) {
            anotar_ultimo(e, id, std::move(error));
            temporizadores[id] = ahora_ms();
        };
        const auto como = como_guardar_estado(e.emuvyr->identificadores, *juego);
        if (!como) {
            anotar(texto_no_ha_guardado());
            continue;
        }
        std::string emulador;
        if (const auto* exe = std::get_if<biblioteca::Ejecutable>(&juego->lanzador))
            if (const auto* c = emulador_por_exe(exe->ruta)) emulador = c->id;
        // Behind another window the key would reach that window: the timer runs on and the next
        // pass tries again.
        if (std::holds_alternative<Teclas>(*como) && !emulador_delante(emulador)) continue;
        auto cerrojo = e.cerrojo_estados.bloquear();
        const auto r = capturar(e, *juego, *como, emulador, parada);
        // A skipped attempt leaves both the last result and the timer as they were, so the game is
        // still due at the next pass.
        if (!r.omitido) anotar(r.error);
    }
}

// Runs until a stop is requested; the first pass comes one interval after the start. Holding the
// shared_ptr by value keeps the state alive for as long as the loop runs, and the timers live only
// in this call.
void estados_automaticos(std::shared_ptr<Estados> e, std::stop_token parada) {
    std::map<std::string, std::int64_t> temporizadores;
    while (nucleo::reloj::esperar(parada, kEntrePasadas)) pasada_estados(*e, sesiones_abiertas(*e->emuvyr), temporizadores, parada);
}

}  // namespace emuvyr::partidas
