/*
 * Puts a stored copy back over a game's current saves, and repairs a restore that was cut short.
 * restaurar_copia runs its checks, changes slot if the copy belongs to another one, saves what is
 * there now, leaves a marker file, writes the parts and finally deletes files the restored copy
 * did not have. If writing fails, the safety copy is written back and the earlier slot is chosen
 * again. At start-up, terminar_restauracion_interrumpida uses the marker to undo or finish the
 * work. Both hold the copies lock while they change files.
 */
#include <algorithm>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/notificaciones.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/partes.hpp"

namespace savevyr {

namespace {

bool cubierta(const std::vector<Ubicacion>& ubicaciones, std::string_view parte) {
    const std::string p = nucleo::identidad::clave_ruta_minusculas(parte);
    return std::any_of(ubicaciones.begin(), ubicaciones.end(), [&](const Ubicacion& u) {
        const std::string k = nucleo::identidad::clave_ruta_minusculas(u.texto);
        return p == k || (p.size() > k.size() && p.starts_with(k) && p[k.size()] == '\\');
    });
}

// Text that cannot be turned into a host path is used as it stands, so callers get a path in
// either case.
fs::path ruta_host(std::string_view texto) {
    auto r = plataforma::archivos::ruta_de_texto(texto);
    return r ? *r : fs::path(std::string(texto));
}

// Written before the first part goes back, removed once the restore has finished or been
// undone: found at start-up, it says a restore died half way.
constexpr const char* kArchivoRestaurando = "savevyr_restaurando.json";

// What the marker file holds. The allowed roots are stored too, because the repair at start-up has
// only Estado and no game to work them out from.
struct Restaurando {
    std::string id;
    std::string nombre;
    std::string copia;      // the copy being restored
    std::string seguridad;  // its «Antes de restaurar» copy; empty when there was nothing to keep
    std::vector<std::string> raices;
};

void to_json(Json& j, const Restaurando& r) {
    j = Json::object();
    j["id"] = r.id;
    j["nombre"] = r.nombre;
    j["copia"] = r.copia;
    j["seguridad"] = r.seguridad;
    j["raices"] = r.raices;
}

void from_json(const Json& j, Restaurando& r) {
    nucleo::json::Lector{j}("id", r.id)("nombre", r.nombre)("copia", r.copia)("seguridad", r.seguridad)(
        "raices", r.raices)
        .fin();
}

// Without a data folder there is no marker: restores still run, and the start-up repair finds
// nothing to do.
std::optional<fs::path> ruta_marca(Estado& e) {
    if (!e.carpeta_datos()) return std::nullopt;
    return *e.carpeta_datos() / kArchivoRestaurando;
}

void quitar_marca(Estado& e) {
    if (auto m = ruta_marca(e)) {
        std::error_code ec;
        fs::remove(*m, ec);
    }
}

// Temporaries of the files a killed write was writing, below the places of a copy's parts.
void quitar_parciales(Estado& e, const fs::path& copia) {
    auto a = archivos_de_copia(e, copia);
    if (!a) return;
    for (const auto& p : a->indice.partes) {
        if (p.registro) continue;
        const fs::path lugar = ruta_host(p.original);
        std::error_code ec;
        // A part that is a single file has its temporary beside it: partida.sav leaves
        // partida.sav.vornelle-parcial.
        if (!p.es_carpeta) {
            fs::remove(lugar.parent_path() / (lugar.filename().string() + ".vornelle-parcial"), ec);
            continue;
        }
        fs::recursive_directory_iterator it(lugar, fs::directory_options::skip_permission_denied, ec), fin;
        if (ec) continue;
        // Gathered first and deleted after the walk, since removing entries under a running
        // directory iterator may or may not show in what it visits next.
        std::vector<fs::path> parciales;
        for (; it != fin; it.increment(ec)) {
            if (ec) break;
            // Links are neither entered nor deleted, so the cleaning stays inside the part's own
            // folder.
            if (it->is_symlink(ec)) {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (it->path().filename().string().ends_with(".vornelle-parcial") && it->is_regular_file(ec))
                parciales.push_back(it->path());
        }
        for (const auto& f : parciales) fs::remove(f, ec);
    }
}

}  // namespace

// Lists the files to delete after a restore so that the folder matches the restored copy. It
// deletes nothing itself. A file qualifies only if the safety copy holds it, so what the caller
// removes can still be brought back.
std::vector<fs::path> sobrantes_tras_restaurar(VecinosJuego& v, const fs::path& restaurada, const fs::path& seguridad,
                                               const seguro::Raices& raices, const std::vector<std::string>& compartidas) {
    Estado& e = *v.estado;
    auto a = archivos_de_copia(e, restaurada);
    auto b = archivos_de_copia(e, seguridad);
    // Without a full list of either copy, a missing file may only be one that was left out.
    if (!a || !b || !a->completa || !b->completa) return {};
    std::vector<fs::path> r;
    for (const auto& p : a->indice.partes) {
        if (!p.es_carpeta || p.registro) continue;
        // In a folder that other games also use, an extra file may be theirs, so the whole part is
        // passed over.
        if (carpeta_compartida(v, compartidas, p.original) || !seguro::comprobar_ruta(p.original)) continue;
        // The paths in a copy without a valid signature count only when they fall inside the
        // allowed roots.
        if (!a->indice.firma_valida && !seguro::dentro_de_raices(raices, p.original)) continue;
        const fs::path carpeta = ruta_host(p.original);
        const auto reglas = copias::reglas_carpeta(e, carpeta);
        std::error_code ec;
        // Links to other folders are not entered: what they reach is not this game's folder.
        fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin;
        if (ec) continue;
        for (; it != fin; it.increment(ec)) {
            if (ec) break;
            const auto st = it->symlink_status(ec);
            const std::string nombre = it->path().filename().string();
            if (fs::is_directory(st)) {
                // What the rules exclude is missing from the copies because of the rules, not
                // because it was absent when they were made, so it is never taken for a leftover.
                if (copias::excluida_por_reglas(e, reglas, nombre, true)) it.disable_recursion_pending();
                continue;
            }
            if (!fs::is_regular_file(st) || copias::excluida_por_reglas(e, reglas, nombre, false)) continue;
            const std::string clave = clave_archivo(it->path());
            // Say the restored copy has a.sav, the safety copy has a.sav and b.sav, and the disk
            // has those two and c.sav. Only b.sav is returned: a.sav belongs to the restored
            // state, and c.sav is in neither copy and could not be recovered.
            if (a->archivos.count(clave) || !b->archivos.count(clave) || seguro::es_ejecutable(it->path().string()))
                continue;
            r.push_back(it->path());
        }
    }
    return r;
}

// Returns true when a safety copy of the earlier state was kept and false when there was nothing
// to keep; both mean the restore went through.
Resultado<bool> restaurar_copia(VecinosJuego& v, const biblioteca::Juego& j, std::string_view archivo) {
    Estado& e = *v.estado;
    std::lock_guard g(e.candado_copias());

    if (j.tienda == biblioteca::Tienda::emuvyr && v.emuladores->emulador_abierto(j))
        return nucleo::fallo(idioma::traducir("Cierra el emulador antes de restaurar la partida."));

    auto copia = copia_de_juego(carpeta_copias_juego(e, j), archivo);
    if (!copia) return copia.error();
    if (auto d = copias::verificar_copia(e, *copia); !d)
        return nucleo::fallo(idioma::traducir("La copia está dañada y no se puede restaurar ({e}). Prueba con otra.",
                                              {{"e", d.mensaje()}}));
    const seguro::Raices raices = seguro::raices_permitidas(v, j);
    auto partes = partes_de_copia(e, *copia, raices);
    // Each unconfirmed folder is tried alone, on a scratch copy of the roots. If adding that one
    // folder makes the parts acceptable, the message names it. The real roots do not change and
    // the restore is refused either way.
    if (!partes) {
        // Refused only for want of the user's word on a folder a settings copy brought: say so.
        for (const auto& c : seguro::carpetas_sin_confirmar(v, j)) {
            seguro::Raices con = raices;
            seguro::anadir_raiz(con, ruta_host(c).string());
            if (partes_de_copia(e, *copia, con))
                return nucleo::fallo(idioma::traducir(
                    "Esta copia no se hizo en este PC y quiere escribir en {ruta}, una carpeta que llegó con una copia de ajustes. Si de verdad guarda las partidas del juego, añádela tú en este PC y vuelve a restaurar.",
                    {{"ruta", c}}));
        }
        return partes.error();
    }
    if (auto t = comprobar_copia_entera(e, *copia, raices); !t) return t.error();
    for (const auto& p : *partes)
        if (auto c = seguro::lejos_de_copias(e, p.original); !c) return c.error();

    // The safety copy has to take in the game's known locations and also each place this copy will
    // write to, or undoing the restore could not bring those places back.
    std::vector<Ubicacion> ubicaciones;
    for (auto& u : bd::ubicaciones_de_juego(*v.contexto, j)) ubicaciones.push_back(std::move(u.lugar));
    for (const auto& p : *partes)
        if (!cubierta(ubicaciones, p.original)) ubicaciones.push_back(Ubicacion::de_texto(p.original));

    const auto compartidas = lugares_compartidos(v, j);
    const bool hay_juegos = !v.en_marcha->juegos_en_marcha().empty();
    // Any running game counts here, not just this one, because a game that shares the folder could
    // be writing there.
    if (hay_juegos)
        for (const auto& u : ubicaciones)
            if (!u.es_registro() && carpeta_compartida(v, compartidas, u.texto))
                return nucleo::fallo(idioma::traducir(
                    "Cierra los juegos abiertos antes de restaurar: esta carpeta de partidas la usan también otros juegos."));

    // Everything that can refuse is asked before the slot changes: a refusal leaves the game
    // on the slot it was on.
    auto conservar = archivos_de_copia(e, *copia);
    if (!conservar) return conservar.error();
    auto huecos_ahora = usa_huecos(e, j);
    // A backup goes on without a slot when the slot file cannot be read; a restore refuses, since
    // it might write over the wrong slot's saves.
    if (!huecos_ahora) return huecos_ahora.error();

    // Set only after the slot has really changed, so fallar has nothing to undo in the other
    // cases.
    std::optional<std::uint32_t> volver_a;
    if (*huecos_ahora) {
        // A file name without a slot number means slot 1. With slot 1 active and a copy of slot 3,
        // the game moves to 3 and volver_a becomes 1; if slot 3 is no longer in the list, the copy
        // is restored into slot 1.
        const std::uint32_t n = copias::hueco_de_nombre(archivo).value_or(1);
        auto estado = huecos::leer_o_defecto(huecos::carpeta_huecos(e, j));
        if (!estado) return estado.error();
        const bool existe = std::any_of(estado->lista.begin(), estado->lista.end(), [&](const auto& h) { return h.n == n; });
        if (existe && n != estado->activo) {
            if (auto c = huecos::cambiar_hueco(v, j, n, 0); !c) return c.error();
            volver_a = estado->activo;
        }
    }
    // A restore that does not go through leaves the game on the slot it was on.
    auto fallar = [&](std::string texto) -> Resultado<bool> {
        if (volver_a) {
            if (auto c = huecos::cambiar_hueco(v, j, *volver_a, 0); !c) {
                nucleo::diag("savevyr", "restaurar: no se pudo volver al hueco {}: {}", *volver_a, c.mensaje());
                // Both errors go into the message, because the player is now on a different slot
                // as well as without the restore.
                texto = idioma::traducir("{e} Tampoco se pudo volver al hueco {n}: {e2}",
                                         {{"e", texto}, {"n", std::to_string(*volver_a)}, {"e2", c.mensaje()}});
            }
        }
        return nucleo::fallo(std::move(texto));
    };

    // Asked again because the slot may just have changed: the safety copy must be filed under the
    // slot whose saves are about to be overwritten.
    auto hueco_copia = usa_huecos(e, j);
    if (!hueco_copia) return fallar(hueco_copia.mensaje());
    std::optional<fs::path> seguridad;
    auto hecha = copias::crear_copia(e, carpeta_copias(e), nombre_carpeta_juego(e, j), j.id, ubicaciones,
                                     MotivoCopia::antes_de_restaurar, *hueco_copia, conservar->archivos);
    // Having no saves to keep is the one failure that lets the restore continue, with seguridad
    // left empty and so no way back. A safety copy that fails its check is deleted and the restore
    // stops before any save is touched.
    if (hecha) {
        const fs::path ruta = carpeta_copias_juego(e, j) / hecha->archivo;
        if (auto d = copias::verificar_copia(e, ruta); !d) {
            std::error_code ec;
            fs::remove(ruta, ec);
            return fallar(idioma::traducir("No se pudo guardar bien lo que hay ahora ({e}): no se restaura nada.",
                                           {{"e", d.mensaje()}}));
        }
        seguridad = ruta;
        // The name passed is that of the copy being restored, which must still exist when
        // escribir_partes reads it below.
        v.poda->podar_copias(j, copia->filename().string());
    } else if (hecha.mensaje() != copias::error_sin_partidas()) {
        return fallar(hecha.mensaje());
    }

    if (auto m = ruta_marca(e)) {
        // An empty safety path in the marker tells the start-up repair to finish the restore
        // instead of undoing it.
        Restaurando marca{j.id, j.nombre, copia->string(), seguridad ? seguridad->string() : std::string(), raices};
        // Without the mark a kill would go unnoticed; the restore itself still goes on.
        if (auto w = nucleo::guardar_registro(*m, marca); !w) nucleo::diag("savevyr", "{}", w.mensaje());
    }
    if (auto w = escribir_partes(e, *copia, raices); !w) {
        Resultado<bool> r = nucleo::fallo(std::string());
        // Three outcomes: no safety copy, so only the error is reported; safety copy written back,
        // so the saves are as before; or that write failed too, and the message tells the player
        // where the old saves are. Each goes through fallar to return to the earlier slot.
        if (!seguridad) r = fallar(idioma::traducir("No se pudo restaurar ({e}).", {{"e", w.mensaje()}}));
        else if (escribir_partes(e, *seguridad, raices))
            r = fallar(idioma::traducir("No se pudo restaurar ({e}). Se ha dejado tu partida como estaba.",
                                        {{"e", w.mensaje()}}));
        else
            r = fallar(idioma::traducir(
                "No se pudo restaurar ({e}). Lo que había está en la copia «Antes de restaurar».",
                {{"e", w.mensaje()}}));
        quitar_marca(e);
        return r;
    }

    // Leftovers go last, once all the parts are written, and only with a safety copy to recover
    // them from. A file that cannot be deleted stays and does not turn the restore into a failure.
    if (seguridad) {
        for (const auto& f : sobrantes_tras_restaurar(v, *copia, *seguridad, raices, compartidas)) {
            std::error_code ec;
            fs::remove(f, ec);
        }
    }
    // Removed after the leftovers, so that a kill during their deletion is still noticed at
    // start-up.
    quitar_marca(e);
    nucleo::emitir("savevyr", Json{{"id", j.id}, {"nombre", j.nombre}, {"restaurada", true}});
    return seguridad.has_value();
}

// Returns the text shown to the player, or nothing when no marker could be read. It runs without a
// game or the library: the marker supplies the paths and the roots.
std::optional<std::string> terminar_restauracion_interrumpida(Estado& e) {
    const auto m = ruta_marca(e);
    if (!m) return std::nullopt;
    std::lock_guard g(e.candado_copias());
    auto leida = nucleo::cargar_registro<Restaurando>(*m);
    if (leida.estado != nucleo::Carga::leido) return std::nullopt;
    const Restaurando& r = leida.valor;
    const std::string nombre = r.nombre.empty() ? r.id : r.nombre;
    // Undone from the safety copy when there is one: the player gets back exactly what was
    // there and can restore again. Without one there was nothing to keep: the copy is finished.
    const bool deshacer = !r.seguridad.empty();
    const fs::path origen = deshacer ? fs::path(r.seguridad) : fs::path(r.copia);
    Resultado<void> w = nucleo::hecho();
    // The source is checked before any write, so a damaged copy is not laid over files that may
    // still be good.
    if (auto d = copias::verificar_copia(e, origen); !d) w = d;
    else w = escribir_partes(e, origen, r.raices);
    // The process may have died while writing the chosen copy or while putting the safety copy
    // back, so the places of both are cleaned.
    quitar_parciales(e, r.copia);
    if (deshacer) quitar_parciales(e, r.seguridad);
    std::string texto;
    if (!w)
        texto = idioma::traducir(
            "Kestrun se cerró a mitad de restaurar las partidas de {nombre} y no se pudieron arreglar ({e}). Lo que había está en la copia «Antes de restaurar».",
            {{"nombre", nombre}, {"e", w.mensaje()}});
    else if (deshacer)
        texto = idioma::traducir(
            "Kestrun se cerró a mitad de restaurar las partidas de {nombre}: se han dejado como estaban antes.",
            {{"nombre", nombre}});
    else
        texto = idioma::traducir(
            "Kestrun se cerró a mitad de restaurar las partidas de {nombre}: se ha terminado de restaurar la copia.",
            {{"nombre", nombre}});
    nucleo::diag("savevyr", "restauración interrumpida de {}: {}", r.id, w ? "arreglada" : w.mensaje());
    // The marker goes whether or not the repair worked, so a repair that fails is not repeated at
    // each start.
    quitar_marca(e);
    // A desktop without a notification service only loses the notice; the log keeps it.
    (void)plataforma::notificaciones()->mostrar(idioma::traducir("Restauración interrumpida"), texto);
    return texto;
}

}  // namespace savevyr
