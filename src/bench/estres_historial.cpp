/*
 * Keeps the stress results in one JSON file and serves the page's commands on it. Each change
 * follows the same path: take the history's lock, read the whole list, alter it in memory, write
 * the whole list back and answer with it. Listing also takes in the record of a test that never
 * ended, provided none is running. Results and their CSV files are matched by `fecha`, so dropping
 * a result also removes its file. Export reads without the lock and writes where the dialog says.
 */
#include "bench/estres_historial.hpp"

#include <algorithm>
#include <limits>

#include "bench/estado.hpp"
#include "bench/estres_csv.hpp"
#include "hw/whea.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace bench::estres {

namespace fs = std::filesystem;
namespace json = nucleo::json;

namespace {

constexpr std::size_t kMaxEtiqueta = 40;
// Far beyond any test's file (a 24-hour test's CSV is a few MiB); a larger file is not ours.
constexpr std::size_t kTopeArchivo = 256u << 20;

// All or nothing: one entry that cannot be read fails the whole list, with its position in front
// of the message, as in "[2] ..." for the third. leer_historial passes this function to the
// loader, so such a failure makes the file count as damaged.
nucleo::Resultado<std::vector<Estres>> lista_de(const Json& j) {
    if (!j.is_array()) return nucleo::fallo("a list of results expected");
    std::vector<Estres> r;
    r.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        auto e = leer_resultado(j[i]);
        if (!e) return nucleo::fallo("[" + std::to_string(i) + "] " + e.mensaje());
        r.push_back(std::move(*e));
    }
    return r;
}

// False when the file was not written (logged).
bool escribir_historial(const std::vector<Estres>& lista) {
    auto ruta = ruta_historial();
    if (!ruta) return false;
    // The text is built whole before the file is touched, so a record that cannot be serialised
    // leaves the stored history as it was.
    std::string texto;
    try {
        texto = json::escribir(escritura::lista(lista), json::Formato::bonito);
    } catch (const std::exception& e) {
        nucleo::diag("bench", "estres.json no se puede escribir: {}", e.what());
        return false;
    }
    if (auto r = nucleo::escribir_atomico(*ruta, texto); !r) return false;
    return true;
}

// The old entry with the same `fecha` goes before the new one is inserted, so a repeated save does
// not lengthen the list. With 50 stored, a new `fecha` makes 51 and the last is dropped with its
// CSV, while a known one stays at 50 and drops nothing. It takes no lock itself; the caller must
// hold it.
bool guardar_con_resultado(const Estres& r) {
    auto lista = leer_historial();
    std::erase_if(lista, [&](const Estres& e) { return e.fecha == r.fecha; });
    lista.insert(lista.begin(), copiar_resultado(r));
    if (lista.size() > kMaxHistorial) {
        // Marks the first result to drop. The iterator stays valid through the loop because
        // nothing is erased until after it.
        const auto quedan = lista.begin() + static_cast<std::ptrdiff_t>(kMaxHistorial);
        for (auto it = quedan; it != lista.end(); ++it) {
            // A hand-edited file may hold a `fecha` twice: a kept result keeps its file.
            if (std::any_of(lista.begin(), quedan, [&](const Estres& e) { return e.fecha == it->fecha; })) continue;
            // Passing an error code keeps remove from throwing, and the result is ignored: a CSV
            // that is missing or cannot be deleted does not stop the save.
            std::error_code ec;
            if (auto csv = ruta_csv(it->fecha)) fs::remove(*csv, ec);
        }
        lista.erase(quedan, lista.end());
    }
    return escribir_historial(lista);
}

// The running test's record as it was last written; nothing when it cannot be read or parsed.
std::optional<Estres> leer_en_curso(const fs::path& ruta) {
    auto texto = nucleo::leer_archivo(ruta, kTopeArchivo);
    if (!texto) return std::nullopt;
    auto r = leer_resultado_de_texto(*texto);
    if (!r) return std::nullopt;
    return std::move(*r);
}

// Turns a leftover in-progress record into a stored result. It must run under the history's lock
// and with no test running, since it would otherwise take the live test's record for a hang. A
// leftover that cannot be read is deleted without adding anything to the history.
void tomar_colgada() {
    auto ruta = ruta_en_curso();
    if (!ruta) return;
    std::error_code ec;
    // Looks at the entry itself without following a link, so a link whose target is gone is still
    // found and cleared away.
    if (!fs::exists(fs::symlink_status(*ruta, ec))) return;
    if (auto r = leer_en_curso(*ruta)) {
        r->fin = "cuelgue";
        // `fecha` is unsigned and the hardware error summary takes a signed value. A damaged
        // record could hold a number above the signed maximum, which the cast would turn negative,
        // so it is capped first.
        const auto desde = std::min<std::uint64_t>(r->fecha, std::numeric_limits<std::int64_t>::max());
        r->whea = whea::resumen_desde(static_cast<std::int64_t>(desde));
        // A record that could not be stored stays where it is, to be taken in next time.
        if (!guardar_con_resultado(*r)) return;
    }
    fs::remove(*ruta, ec);
}

}  // namespace

std::optional<fs::path> ruta_historial() { return nucleo::ruta_datos("estres.json"); }
std::optional<fs::path> ruta_en_curso() { return nucleo::ruta_datos("estres_en_curso.json"); }

// Without a data folder there is no file to lock, and a static mutex stands in, so callers get a
// held lock in either case. std::mutex is not recursive: a function holding this lock must not
// call another that takes it, such as historial, borrar or etiquetar.
std::unique_lock<std::mutex> bloqueo_historial() {
    static std::mutex sin_carpeta;
    auto ruta = ruta_historial();
    return std::unique_lock<std::mutex>(ruta ? nucleo::cerrojo_archivo(*ruta) : sin_carpeta);
}

std::vector<Estres> leer_historial() {
    auto ruta = ruta_historial();
    if (!ruta) return {};
    // The history's length, and each record's curve (by its key, or as a field of a record
    // written as an array): a longer file was not written here, and is read up to them.
    static constexpr json::TopeLista kTopes[] = {{"", kMaxHistorial}, {"*/curva", kMaxCurva}, {"*/*", kMaxCurva}};
    return nucleo::cargar_con_topes<std::vector<Estres>>(*ruta, lista_de, nucleo::SiDanado::apartar, kTopes).valor;
}

void guardar_historial(const std::vector<Estres>& lista) { (void)escribir_historial(lista); }

void guardar_resultado(const Estres& r) { (void)guardar_con_resultado(r); }

// The lock comes first, then the flag, then the leftover record, and the list is read last so that
// it already includes a test just taken in.
std::vector<Estres> historial(const std::atomic<bool>& prueba_en_curso) {
    auto bloqueo = bloqueo_historial();
    if (!prueba_en_curso.load()) tomar_colgada();
    return leer_historial();
}

// The CSV goes under the same lock as the list entry. An unknown `fecha` removes no result, but
// the list is still written back and the file removal still tried.
std::vector<Estres> borrar(std::uint64_t fecha) {
    auto bloqueo = bloqueo_historial();
    auto lista = leer_historial();
    std::erase_if(lista, [&](const Estres& e) { return e.fecha == fecha; });
    guardar_historial(lista);
    std::error_code ec;
    if (auto csv = ruta_csv(fecha)) fs::remove(*csv, ec);
    return lista;
}

std::vector<Estres> etiquetar(std::uint64_t fecha, std::string_view etiqueta) {
    auto bloqueo = bloqueo_historial();
    auto lista = leer_historial();
    auto it = std::find_if(lista.begin(), lista.end(), [&](const Estres& e) { return e.fecha == fecha; });
    // Blanks are trimmed before the cut, so they do not use up the length limit. Cutting through
    // the UTF-8 helper, not by bytes, keeps a multibyte character from being split.
    if (it != lista.end()) it->etiqueta = nucleo::utf8::primeros(nucleo::texto::recortar(etiqueta), kMaxEtiqueta);
    guardar_historial(lista);
    return lista;
}

// Prefers the file on disk. One that is missing, unreadable, over the size limit or not valid
// UTF-8 is passed over and the text is rebuilt from the stored record; the call fails only if the
// history has no such `fecha` either.
nucleo::Resultado<std::string> texto_csv(std::uint64_t fecha) {
    if (auto ruta = ruta_csv(fecha)) {
        auto texto = nucleo::leer_archivo(*ruta, kTopeArchivo);
        if (texto && nucleo::utf8::es_valido(*texto)) return std::move(*texto);
    }
    // Only read: the history's lock is not needed.
    const auto lista = leer_historial();
    auto it = std::find_if(lista.begin(), lista.end(), [&](const Estres& e) { return e.fecha == fecha; });
    if (it == lista.end()) return nucleo::fallo_traducible("No hay datos de esa prueba", {});
    return csv_de_resultado(*it);
}

// Keeps three outcomes apart: a dialog or write error is returned as an error, a closed dialog as
// an empty optional, and the path only once the write has succeeded.
nucleo::Resultado<std::optional<std::string>> guardar_donde_elija(DialogoGuardar& dialogo, const std::string& titulo,
                                                                  const std::string& nombre, const std::string& filtro,
                                                                  const std::string& extension,
                                                                  std::string_view contenido) {
    auto elegido = dialogo.guardar_como(titulo, nombre, filtro, extension);
    if (!elegido) return elegido.error();
    if (!*elegido) return std::optional<std::string>{};
    if (auto r = nucleo::escribir_atomico(fs::path(**elegido), contenido); !r) return r.error();
    return std::move(*elegido);
}

// The text is fetched before the dialog opens, so a result that does not exist fails without
// asking the user for a place. The suggested name carries the `fecha`: 1234 gives
// "estres-1234.csv".
nucleo::Resultado<std::optional<std::string>> exportar_csv(DialogoGuardar& dialogo, std::uint64_t fecha) {
    auto texto = texto_csv(fecha);
    if (!texto) return texto.error();
    return guardar_donde_elija(dialogo, idioma::traducir("Guardar el CSV"), "estres-" + std::to_string(fecha) + ".csv",
                               "CSV", "csv", *texto);
}

// The handlers capture shared pointers, which keep the state and the dialog alive as long as the
// commands are registered. The three list commands hand over their answer already written through
// responder_escrito, so the null they return is not the list.
void conectar_historial(puente::Despachador& d, puente::Conexiones& c, VecinosHistorial v) {
    auto dialogo = c.anotar("bench", "dialogo_guardar", v.dialogo);
    auto estado = std::move(v.estado);
    d.sincrono("estres_historial", [estado](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        ll.responder_escrito(escribir_lista(historial(estado->prueba_en_curso)));
        return Json(nullptr);
    });
    d.sincrono("estres_borrar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto fecha = ll.argumento<std::uint64_t>("fecha");
        if (!fecha) return fecha.error();
        ll.responder_escrito(escribir_lista(borrar(*fecha)));
        return Json(nullptr);
    });
    d.sincrono("estres_etiqueta", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto fecha = ll.argumento<std::uint64_t>("fecha");
        if (!fecha) return fecha.error();
        auto etiqueta = ll.argumento<std::string>("etiqueta");
        if (!etiqueta) return etiqueta.error();
        ll.responder_escrito(escribir_lista(etiquetar(*fecha, *etiqueta)));
        return Json(nullptr);
    });
    // Waits for the user's choice in the dialog, so it can take as long as that stays open. The
    // page gets the path as a string, or null when the dialog was closed.
    d.asincrono("estres_csv", [dialogo](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto fecha = ll.argumento<std::uint64_t>("fecha");
        if (!fecha) return fecha.error();
        auto ruta = exportar_csv(*dialogo, *fecha);
        if (!ruta) return ruta.error();
        if (!*ruta) return Json(nullptr);
        return Json(**ruta);
    });
}

}  // namespace bench::estres
