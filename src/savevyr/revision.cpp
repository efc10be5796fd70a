/*
 * Tests stored copies again once their last test or last write is old enough, and keeps the
 * outcome in a JSON file of records. The thread body waits, then runs passes; a pass loads the
 * records, drops those whose copy is gone, and goes through the zip files found on disk. A record
 * counts only while the file's size and write time still match it, so a replaced copy loses its
 * old verdict by itself. Records are saved after each tested copy, which lets the lookup for the
 * damaged mark read fresh results straight from disk.
 */
#include "savevyr/revision.hpp"

#include <array>
#include <chrono>
#include <mutex>
#include <set>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;
using std::chrono::seconds;

// What identifies a copy's content without reading it; two equal measures are taken to mean an
// untouched file.
struct MedidaRevision {
    std::uint64_t tamano = 0;
    std::uint64_t cambiada = 0;
    bool operator==(const MedidaRevision&) const = default;
};

// Empty for a file that is gone, is not a regular file or has a write time before 1970. The time
// is cut to whole seconds, the unit the records store, so both sides compare equal.
std::optional<MedidaRevision> medir_revision(const fs::path& ruta) {
    auto d = arch::detalles(ruta);
    if (!d || d->tipo != arch::Tipo::archivo || d->escrito_ns < 0) return std::nullopt;
    return MedidaRevision{d->tamano, static_cast<std::uint64_t>(d->escrito_ns / 1'000'000'000)};
}

// Records must be looked up and stored through this same key, or a copy would not find its own
// record.
std::string clave_revision(const fs::path& ruta) { return nucleo::texto::minusculas(ruta.string()); }

bool vigente_revision(const Revisada& r, const MedidaRevision& m) { return r.tamano == m.tamano && r.cambiada == m.cambiada; }

// A clock before 1970 reads as 0, and with 0 no copy comes due in a pass.
std::uint64_t ahora_revision() {
    const auto s = nucleo::reloj::segundos_utc();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

// One table serves both writing and reading, so the names in the file cannot drift apart between
// the two.
constexpr std::array kCamposRevisada{
    campo<&Revisada::cuando>("cuando", requerido),
    campo<&Revisada::tamano>("tamano", requerido),
    campo<&Revisada::cambiada>("cambiada", requerido),
    campo<&Revisada::danada>("danada", requerido),
};

}  // namespace

void to_json(Json& j, const Revisada& r) { nucleo::json::escribir_campos(j, r, kCamposRevisada); }

void from_json(const Json& j, Revisada& r) { nucleo::json::leer_campos(j, r, kCamposRevisada); }

std::optional<fs::path> ruta_revisiones(const std::optional<fs::path>& datos) {
    if (!datos) return std::nullopt;
    return *datos / kArchivoRevision;
}

Revisiones leer_texto_revisiones(std::string_view texto) {
    auto r = nucleo::json::registro_de_texto<Revisiones>(texto);
    return r ? std::move(*r) : Revisiones{};
}

Revisiones revisar_copias(const std::optional<fs::path>& datos) {
    auto ruta = ruta_revisiones(datos);
    if (!ruta) return {};
    // A bad file stays where it is until the next write sets it aside.
    return nucleo::cargar_registro<Revisiones>(*ruta, Revisiones{}, nucleo::SiDanado::dejar).valor;
}

void guardar_revisiones(const std::optional<fs::path>& datos, const Revisiones& r) {
    auto ruta = ruta_revisiones(datos);
    if (!ruta) return;
    Json j = Json::object();
    for (const auto& [k, v] : r) nucleo::json::anadir_nueva(j, k, v);  // std::map: already in byte order
    // Unwritten, the copies are only checked again sooner than needed.
    if (auto w = nucleo::escribir_atomico(*ruta, nucleo::json::escribir(j, nucleo::json::Formato::compacto)); !w)
        nucleo::diag("savevyr", "revisiones sin guardar: {}", w.mensaje());
}

std::vector<fs::path> copias_a_revisar(const fs::path& raiz) {
    std::vector<fs::path> r;
    auto juegos = arch::listar(raiz);
    if (!juegos) return r;
    for (const auto& g : *juegos) {
        if (g.tipo != arch::Tipo::carpeta) continue;
        auto dentro = arch::listar(raiz / g.nombre);
        if (!dentro) continue;
        // A game folder that cannot be listed was skipped above, and the others are still
        // reviewed. The extension is compared in lower case, so "A.ZIP" counts too.
        for (const auto& c : *dentro)
            if (c.tipo == arch::Tipo::archivo && c.nombre.size() > 4 &&
                nucleo::texto::minusculas_ascii(fs::path(c.nombre).extension().string()) == ".zip")
                r.push_back(raiz / g.nombre / c.nombre);
    }
    return r;
}

bool marcada_danada(const Revisiones& r, const fs::path& copia) {
    auto it = r.find(clave_revision(copia));
    // The flag is checked before the file is measured, so copies with no record or a good one cost
    // no disk access.
    if (it == r.end() || !it->second.danada) return false;
    auto m = medir_revision(copia);
    return m && vigente_revision(it->second, *m);
}

bool copia_danada(const std::optional<fs::path>& datos, const fs::path& copia) {
    return marcada_danada(revisar_copias(datos), copia);
}

bool pasada_revision(Estado& e, const VecinosRevision& v, std::stop_token parada) {
    const auto datos = e.carpeta_datos();
    Revisiones registros = revisar_copias(datos);
    const auto candidatas = copias_a_revisar(carpeta_copias(e));
    // Keys are lower case: on a host whose names keep their case the key alone may not name the
    // file, so a record stays while a copy of that key is there.
    std::set<std::string> presentes;
    for (const auto& c : candidatas) presentes.insert(clave_revision(c));
    // A record goes only when its copy is neither among the files just listed nor found at the
    // path its key spells.
    bool cambios = std::erase_if(registros, [&](const auto& par) {
                       return !presentes.count(par.first) && !arch::es_archivo(fs::path(par.first));
                   }) > 0;

    for (const fs::path& copia : candidatas) {
        if (parada.stop_requested()) return false;
        auto m = medir_revision(copia);
        if (!m) continue;
        const std::string k = clave_revision(copia);
        // Without a valid record the age runs from the last write: a copy written at second
        // 1,000,000 is first due at 3,592,000. With one, it runs from the later of the test and
        // the write.
        std::uint64_t referencia = m->cambiada;
        if (auto it = registros.find(k); it != registros.end() && vigente_revision(it->second, *m))
            referencia = std::max(it->second.cuando, m->cambiada);
        const std::uint64_t t = ahora_revision();
        // The first half also guards the unsigned subtraction: a time ahead of the clock would
        // wrap and make the copy due at once.
        if (referencia > t || t - referencia < revision::kCaducidad) continue;

        // Asked again before each copy, since a game can start in the middle of a pass.
        while (v.juego->juego_abierto() || v.prueba->prueba_en_curso())
            if (!nucleo::reloj::esperar(parada, seconds(revision::kEsperaOcupado))) return false;
        // Waits for a backup, restore or slot change in progress; the test itself runs without it.
        { std::lock_guard g(e.candado_copias()); }
        // The waits above can be long, and the copy may have been replaced or deleted meanwhile. A
        // deleted one measures as empty, which also differs from m.
        if (medir_revision(copia) != m) continue;

        bool danada = false;
        // One failed test is not enough to call a copy damaged: it must fail twice, a few seconds
        // apart, with the file unchanged in between.
        if (!copias::verificar_copia(e, copia)) {
            nucleo::reloj::dormir(seconds(revision::kSegundaPrueba));
            if (medir_revision(copia) != m) continue;
            danada = !copias::verificar_copia(e, copia);
        }
        // Must be read before the record is overwritten below, as it tells whether the verdict
        // changed.
        const bool antes = marcada_danada(registros, copia);
        registros[k] = Revisada{ahora_revision(), m->tamano, m->cambiada, danada};
        cambios = true;
        guardar_revisiones(datos, registros);
        // The event goes out only when the mark appears or disappears, not for each copy tested.
        if (danada != antes) {
            if (danada) nucleo::diag("savevyr", "copia dañada al revisarla: {}", copia.string());
            nucleo::emitir("savevyr", Json::object());
        }
        nucleo::reloj::dormir(seconds(revision::kTrasCopia));
    }
    // Needed for a pass that dropped records but tested nothing. A stop returns earlier, and drops
    // not yet saved are simply found again by the next pass.
    if (cambios) guardar_revisiones(datos, registros);
    return !parada.stop_requested();
}

void hilo_revision(Estado& e, const VecinosRevision& v, std::stop_token parada) {
    if (!nucleo::reloj::esperar(parada, seconds(revision::kPrimeraEspera))) return;
    // A pass returns false only after a stop request, so unreadable or damaged copies do not end
    // the thread.
    while (pasada_revision(e, v, parada))
        if (!nucleo::reloj::esperar(parada, seconds(revision::kEntrePasadas))) return;
}

}  // namespace savevyr
