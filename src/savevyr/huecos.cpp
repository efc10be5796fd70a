/*
 * Switches a game between save slots, each stored as a zip beside a JSON file that says which slot
 * is on disk. A change first settles whatever an earlier one left pending, then stores the current
 * saves in their slot's zip, and only then moves them aside and puts the other slot in place. The
 * JSON file doubles as a journal: it is saved before each move, so an interrupted change can be
 * recognised. While `cambiando` is set the change is undone; once it is cleared, what was set
 * aside is just deleted. Registry keys cannot be moved aside, so their undo writes them back from
 * the zip.
 */
#include "savevyr/huecos.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <mutex>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/partes.hpp"

namespace savevyr {

namespace huecos {

namespace {

namespace arch = plataforma::archivos;
using nucleo::fallo;

// Stands in when nobody listens, so that `paso` can call the listener without a null check.
class Sordo final : public OyentePasos {
public:
    void paso(std::string_view) override {}
};

// The shared pointer returned lives until the call ends, so a listener replaced meanwhile by
// `poner` is not destroyed under it.
void paso(std::string_view nombre) { nucleo::contexto().pieza<Pasos>().oyente()->paso(nombre); }

// Seconds since 1970 shifted by the local offset, so they show the local clock when read as UTC.
// 10'000 with an offset of 3600 gives 13'600; a sum below zero becomes 0, as the result is
// unsigned.
std::uint64_t ahora_local() {
    auto t = nucleo::reloj::Sistema::to_time_t(nucleo::reloj::ahora());
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(t) + tm.tm_gmtoff));
}

std::string texto_ruta(const fs::path& p) { return p.string(); }

// Compared by components and not as text, so that two spellings with the same components do not
// enter a list twice.
bool misma_ruta(std::string_view a, std::string_view b) { return componentes_ruta(a) == componentes_ruta(b); }
bool en_lista(const std::vector<std::string>& lista, std::string_view r) {
    return std::any_of(lista.begin(), lista.end(), [&](const std::string& x) { return misma_ruta(x, r); });
}

fs::path local(std::string_view texto) {
    auto r = arch::ruta_de_texto(texto);
    return r ? *r : fs::path(std::string(texto));
}

void ordenar(Archivo& a) {
    std::stable_sort(a.lista.begin(), a.lista.end(), [](const Hueco& x, const Hueco& y) { return x.n < y.n; });
}

bool tiene(const Archivo& a, std::uint32_t n) {
    return std::any_of(a.lista.begin(), a.lista.end(), [&](const Hueco& h) { return h.n == n; });
}

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

// One table serves both reading and writing, which keeps the two in step. A field without
// `requerido` is one that a file may lack.
constexpr std::array kCamposHueco{
    campo<&Hueco::n>("n", requerido),
    campo<&Hueco::nombre>("nombre", requerido),
    campo<&Hueco::fecha>("fecha"),
    campo<&Hueco::tamano>("tamano"),
};

constexpr std::array kCamposApartado{
    campo<&Apartado::original>("original", requerido),
    campo<&Apartado::existia>("existia", requerido),
};

// `cambiando` and `apartados` are the journal of a change. A file without them describes a settled
// state.
constexpr std::array kCamposArchivo{
    campo<&Archivo::activo>("activo", requerido),
    campo<&Archivo::lista>("lista", requerido),
    campo<&Archivo::rutas>("rutas"),
    campo<&Archivo::cambiando>("cambiando"),
    campo<&Archivo::apartados>("apartados"),
};

}  // namespace

void to_json(Json& j, const Hueco& h) { nucleo::json::escribir_campos(j, h, kCamposHueco); }
void from_json(const Json& j, Hueco& h) { nucleo::json::leer_campos(j, h, kCamposHueco); }
void to_json(Json& j, const Apartado& a) { nucleo::json::escribir_campos(j, a, kCamposApartado); }
void from_json(const Json& j, Apartado& a) { nucleo::json::leer_campos(j, a, kCamposApartado); }
void to_json(Json& j, const Archivo& a) { nucleo::json::escribir_campos(j, a, kCamposArchivo); }
void from_json(const Json& j, Archivo& a) { nucleo::json::leer_campos(j, a, kCamposArchivo); }

fs::path carpeta_huecos(Estado& e, const biblioteca::Juego& j) { return carpeta_copias_juego(e, j) / kCarpeta; }

// Translated when the slot is created and then stored, so a later change of language does not
// rename existing slots.
std::string nombre_por_defecto(std::uint32_t n) {
    return idioma::traducir("Hueco {n}", {{"n", std::to_string(n)}});
}

// Not translated, unlike the slot's shown name: the zip must be found again under any language.
fs::path zip_de_hueco(const fs::path& carpeta, std::uint32_t n) { return carpeta / fmt::format("Hueco {}.zip", n); }

// A sibling in the same folder, so that setting aside is a rename and not a copy: "/a/partida"
// becomes "/a/partida.vornelle-apartado".
fs::path ruta_de_apartado(const fs::path& ruta) {
    return ruta.parent_path() / (ruta.filename().string() + ".vornelle-apartado");
}

// Works on code points, so the limit of 40 never cuts a character's bytes apart. Control
// characters are dropped and do not count towards it. A name of blanks alone comes back empty,
// which the caller has to handle.
std::string limpiar_nombre(std::string_view nombre) {
    std::u32string t = nucleo::utf8::a_u32(nucleo::utf8::con_sustitucion(nombre));
    std::size_t i = 0, f = t.size();
    while (i < f && nucleo::utf8::es_espacio(t[i])) ++i;
    while (f > i && nucleo::utf8::es_espacio(t[f - 1])) --f;
    std::u32string r;
    for (std::size_t k = i; k < f && r.size() < 40; ++k) {
        const char32_t c = t[k];
        if (c <= 31 || (c >= 127 && c <= 159)) continue;
        r.push_back(c);
    }
    return nucleo::utf8::a_utf8(r);
}

Archivo por_defecto() {
    Archivo a;
    a.lista.push_back({1, nombre_por_defecto(1), 0, 0});
    return a;
}

// Drops the reason for a failure; it serves where the question is just whether the text can be
// read.
std::optional<Archivo> leer_texto_huecos(std::string_view texto) {
    auto r = nucleo::json::registro_de_texto<Archivo>(texto);
    if (!r) return std::nullopt;
    return std::move(*r);
}

namespace {

// The slot file set aside as damaged and not yet dealt with by the user, if any.
std::optional<fs::path> apartado(const fs::path& carpeta) {
    auto lista = arch::listar(carpeta);
    if (!lista) return std::nullopt;
    const std::string marca = std::string(kArchivo) + ".dañado-";
    for (const auto& ent : *lista)
        if (ent.nombre.starts_with(marca)) return carpeta / ent.nombre;
    return std::nullopt;
}

}  // namespace

// Three outcomes to keep apart: the file's content, an empty optional when there is no file, and
// an error when there is one that cannot be trusted to say which slot is on disk.
Resultado<std::optional<Archivo>> leer_huecos(const fs::path& carpeta) {
    const fs::path ruta = carpeta / kArchivo;
    auto danado = [&](const std::string& por_que, const fs::path& mostrar) -> Resultado<std::optional<Archivo>> {
        nucleo::diag("savevyr", "huecos: {} no se puede leer ({})", ruta.string(), por_que);
        return fallo(idioma::traducir(
            "El archivo de huecos de este juego está dañado ({ruta}): no se puede cambiar de hueco hasta que lo revises.",
            {{"ruta", mostrar.string()}}));
    };
    nucleo::Descriptor fd(arch::abrir_lectura(ruta));
    if (!fd.valido()) {
        // A file that cannot be read cannot be set aside either: it stays, and no default is
        // ever written over it.
        if (errno != ENOENT) return danado(arch::texto_error(errno), ruta);
        // Never the default in place of a damaged file until the user has looked at it: which
        // slot the saves on disk are, and a change left half done, would be forgotten.
        if (auto a = apartado(carpeta)) return danado("apartado", *a);
        return std::optional<Archivo>{};
    }
    auto texto = nucleo::leer_todo(fd.get());
    if (!texto) return danado(arch::texto_error(errno), ruta);
    auto r = nucleo::json::registro_de_texto<Archivo>(*texto);
    if (!r) {
        // Set aside like every damaged data file, so the page hears of it; slot changes stay
        // stopped and the game's copies go on without a slot.
        (void)fd.cerrar();
        // After this the file is gone from its usual name, so the next call gets ENOENT and it is
        // the search in `apartado` that keeps slot changes stopped.
        nucleo::apartar_danado(ruta, r.mensaje());
        return danado(r.mensaje(), apartado(carpeta).value_or(ruta));
    }
    return std::optional<Archivo>(std::move(*r));
}

// The default is built in memory and not written; the file appears with the first
// `guardar_huecos`.
Resultado<Archivo> leer_o_defecto(const fs::path& carpeta) {
    auto r = leer_huecos(carpeta);
    if (!r) return r.error();
    return *r ? std::move(**r) : por_defecto();
}

Resultado<void> guardar_huecos(const fs::path& carpeta, const Archivo& a) {
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (ec) return fallo(ec.message());
    const fs::path ruta = carpeta / kArchivo;
    // One generation back, for a hand repair when the newest one is ever found damaged.
    if (nucleo::Descriptor viejo(arch::abrir_lectura(ruta)); viejo.valido()) {
        // Only a current file that still parses replaces the previous generation, so a damaged one
        // cannot push out the last good one. Failing to store it is logged and does not stop the
        // save.
        if (auto t = nucleo::leer_todo(viejo.get()); t && leer_texto_huecos(*t))
            if (auto r = nucleo::escribir_atomico(carpeta / kAnterior, *t); !r)
                nucleo::diag("savevyr", "huecos: generación anterior sin guardar: {}", r.mensaje());
    }
    const fs::path parcial = carpeta / (std::string(kArchivo) + ".parcial");
    const std::string texto = nucleo::json::escribir(Json(a), nucleo::json::Formato::bonito);
    {
        // Written in full, synced and closed under another name before the rename, so a reader
        // finds the old file or the new one and not half of either. On an error here the old file
        // stays, which the change journal relies on.
        nucleo::Descriptor fd(arch::crear_escritura(parcial));
        if (!fd.valido() || !nucleo::escribir_todo(fd.get(), texto) || !arch::sincronizar(fd.get()) || !fd.cerrar())
            return fallo(arch::texto_error(errno));
    }
    if (auto r = arch::renombrar(parcial, ruta); !r) return r;
    arch::sincronizar_carpeta(carpeta);
    return nucleo::hecho();
}

// A path that is not there counts as removed, which lets an undo that was cut short run again over
// the same entries.
Resultado<void> borrar_ruta(const fs::path& ruta) {
    std::error_code ec;
    auto st = fs::symlink_status(ruta, ec);
    if (ec || !fs::exists(st)) return nucleo::hecho();
    // A link is removed as itself, never followed into what it points at.
    if (fs::is_directory(st)) fs::remove_all(ruta, ec);
    else fs::remove(ruta, ec);
    if (ec) return fallo(ec.message());
    return nucleo::hecho();
}

// Unknown text falls to `cargar`, the mode that demands an existing slot with its zip and creates
// none.
Modo modo_de_texto(std::string_view texto) {
    if (texto == "vacio") return Modo::vacio;
    if (texto == "copia") return Modo::copia;
    return Modo::cargar;
}

Pasos::Pasos() : oyente_(std::make_shared<Sordo>()) {}

// A null listener is replaced by the silent one, so `oyente_` is never null.
void Pasos::poner(std::shared_ptr<OyentePasos> oyente) {
    std::lock_guard g(m_);
    oyente_ = oyente ? std::move(oyente) : std::make_shared<Sordo>();
}

// Returns a shared copy and releases the lock before the listener is called, so the listener may
// itself call `poner`.
std::shared_ptr<OyentePasos> Pasos::oyente() const {
    std::lock_guard g(m_);
    return oyente_;
}

// Expects `cambiando` to be set and stored already, as an entry without it would be read as a
// finished change. Every path is checked before the first is touched. Each entry is then saved
// before its own move, so a crash between the two leaves an entry too many and not a moved save
// that nobody knows of.
Resultado<void> apartar(const fs::path& carpeta, Archivo& a, const std::vector<std::string>& lista) {
    for (const auto& r : lista)
        if (auto c = seguro::comprobar_ruta(r); !c) return c;
    for (const auto& r : lista) {
        if (copias::es_ruta_registro(r)) {
            // No twin is made of a key: the undo takes its values from the zip of the slot being
            // left, which is stored before this runs.
            a.apartados.push_back({r, true});
            if (auto g = guardar_huecos(carpeta, a); !g) return g;
            paso("apartado");
            if (auto b = borrar_clave_registro(r); !b) {
                auto [bytes, cuenta] = std::pair<std::uint64_t, std::uint64_t>{0, 0};
                auto reg = plataforma::registro();
                const std::string ruta = "HKCU\\" + r.substr(5);
                if (reg->existe(ruta)) {
                    for (const auto& v : reg->valores(ruta)) bytes += v.tamano_datos(), ++cuenta;
                    cuenta += reg->subclaves(ruta).size();
                }
                // A failed deletion matters only if something is left to mix with the next slot's
                // values. One value of 4 bytes and one subkey give bytes 4 and cuenta 2, an error;
                // a key left with no values and no subkeys passes.
                if (bytes > 0 || cuenta > 0) return b;
            }
            continue;
        }
        const fs::path sitio = local(r);
        const fs::path aparte = ruta_de_apartado(sitio);
        // Checked before the entry is recorded, so the undo that follows this error touches
        // neither the old leftovers nor the save beside them.
        if (arch::existe(aparte))
            return fallo(idioma::traducir(
                "Quedan restos de un cambio anterior en {destino}. Revísalo antes de cambiar de hueco.",
                {{"destino", texto_ruta(aparte)}}));
        // False is recorded too: it tells the undo that whatever is found there later came with
        // the other slot and has to go.
        const bool existia = arch::existe(sitio);
        a.apartados.push_back({r, existia});
        if (auto g = guardar_huecos(carpeta, a); !g) return g;
        if (existia) {
            if (auto m = arch::renombrar(sitio, aparte); !m)
                return fallo(idioma::traducir("No se pudo apartar {r}: {e}", {{"r", texto_ruta(sitio)}, {"e", m.mensaje()}}));
        }
        paso("apartado");
    }
    return nucleo::hecho();
}

// Can be repeated after a failure or a crash: an entry already restored has no twin left and is
// skipped, and the journal on disk is cleared only at the end. `a.activo` must still name the slot
// being left.
Resultado<void> deshacer_cambio(Estado& e, const fs::path& carpeta, Archivo& a, const seguro::Raices& raices) {
    bool claves = false;
    for (const auto& ap : a.apartados) {
        if (!seguro::ruta_tocable(ap.original, raices)) {
            nucleo::diag("savevyr", "huecos: no se toca {} (no es de este juego)", ap.original);
            continue;
        }
        if (copias::es_ruta_registro(ap.original)) {
            // A key left with the other slot's values would be merged, not replaced, by the write
            // below: the undo stays pending and is tried again.
            if (auto r = borrar_clave_registro(ap.original); !r) return r;
            claves = true;
            continue;
        }
        const fs::path sitio = local(ap.original);
        const fs::path aparte = ruta_de_apartado(sitio);
        // Set aside was recorded but the move never happened: what is there is the user's own.
        if (ap.existia && !arch::existe(aparte)) continue;
        // The new slot's files have to go first: the twin is renamed into this place.
        if (auto r = borrar_ruta(sitio); !r) return r;
        if (ap.existia) {
            if (auto r = arch::renombrar(aparte, sitio); !r) return r;
        }
    }
    // Done once, after the files, however many keys there were: the one zip holds the values of
    // them all.
    if (claves) {
        if (auto r = escribir_partes(e, zip_de_hueco(carpeta, a.activo), raices); !r) return r;
    }
    a.apartados.clear();
    a.cambiando.reset();
    return guardar_huecos(carpeta, a);
}

void borrar_apartados(const std::vector<Apartado>& apartados, const seguro::Raices& raices) {
    for (const auto& ap : apartados) {
        // Entries that did not exist and registry keys have no twin to delete.
        if (!ap.existia || copias::es_ruta_registro(ap.original)) continue;
        if (!seguro::ruta_tocable(ap.original, raices)) {
            nucleo::diag("savevyr", "huecos: no se toca {} (no es de este juego)", ap.original);
            continue;
        }
        // What is left is the previous slot's saves, already stored in its copy: it only takes room.
        if (auto r = borrar_ruta(ruta_de_apartado(local(ap.original))); !r)
            nucleo::diag("savevyr", "huecos: apartado de {} sin borrar: {}", ap.original, r.mensaje());
    }
}

// `cambiando` tells the two leftovers apart. Set, the new slot may be half placed and the old one
// is brought back; cleared, the change did finish and just the deletion of the old files is
// missing.
Resultado<void> terminar_cambio(Estado& e, const fs::path& carpeta, const seguro::Raices& raices) {
    auto leido = leer_huecos(carpeta);
    if (!leido) return leido.error();
    if (!*leido) return nucleo::hecho();
    Archivo& a = **leido;
    if (a.cambiando) return deshacer_cambio(e, carpeta, a, raices);
    if (a.apartados.empty()) return nucleo::hecho();
    borrar_apartados(a.apartados, raices);
    a.apartados.clear();
    return guardar_huecos(carpeta, a);
}

// Nothing on disk is touched until the slot being left has a verified zip. Errors before that
// point return directly; from the first move until the new slot is in place they go through
// `deshacer`.
Resultado<void> cambiar_con(Estado& e, const Cambio& c) {
    auto emitir = [&] { nucleo::emitir("savevyr", Json{{"id", c.id}, {"hueco", c.n}}); };
    if (auto r = terminar_cambio(e, c.carpeta, c.raices); !r) return r;
    auto leido = leer_o_defecto(c.carpeta);
    if (!leido) return leido.error();
    if (c.n == leido->activo) return nucleo::hecho();
    auto lista = c.precondicion->lista_de_cambio(leido->rutas);
    if (!lista) return lista.error();
    // Read again, so that what follows rests on the file as it is after the call that made the
    // list.
    leido = leer_o_defecto(c.carpeta);
    if (!leido) return leido.error();
    Archivo a = std::move(*leido);
    if (c.n == a.activo) {
        emitir();
        return nucleo::hecho();
    }
    // The modes `vacio` and `copia` create slot `n`, which must be free and within 1 and
    // `kMaximo`. `cargar` needs it listed and with its zip present.
    if (c.modo != Modo::cargar) {
        if (tiene(a, c.n)) return fallo(idioma::traducir("Ese hueco ya existe"));
        if (c.n < 1 || c.n > kMaximo) return fallo(idioma::traducir("Hueco no válido"));
    } else if (!tiene(a, c.n) || !arch::es_archivo(zip_de_hueco(c.carpeta, c.n))) {
        return fallo(idioma::traducir("Ese hueco no tiene partida guardada"));
    }
    // Paths used in earlier changes stay included even if the new list lacks them; otherwise their
    // files would remain under the next slot. Those outside the game's roots are left out.
    for (const auto& r : a.rutas)
        if (!en_lista(*lista, r) && seguro::dentro_de_raices(c.raices, r)) lista->push_back(r);
    if (c.modo == Modo::cargar) {
        auto partes = partes_de_copia(e, zip_de_hueco(c.carpeta, c.n), c.raices);
        if (!partes) return partes.error();
        // Places the incoming slot will write to are set aside as well, so its files do not mix
        // with or overwrite what is there.
        for (const auto& p : *partes)
            if (!en_lista(*lista, p.original)) lista->push_back(p.original);
    }
    std::error_code ec;
    fs::create_directories(c.carpeta, ec);
    if (ec) return fallo(ec.message());

    // The slot being left is stored first: whatever happens next, its saves are in its copy.
    const fs::path zip_activo = zip_de_hueco(c.carpeta, a.activo);
    // Built under a partial name and checked before the rename: a failed write must not destroy
    // the slot's previous zip.
    const fs::path parcial = c.carpeta / fmt::format("Hueco {}.zip.parcial", a.activo);
    auto no_guardado = [&](const std::string& texto) {
        fs::remove(parcial, ec);
        return fallo(idioma::traducir("No se pudo guardar el hueco puesto (no se ha cambiado nada): {e}", {{"e", texto}}));
    };
    if (auto w = copias::escribir_copia(e, parcial, c.juego, c.id, *lista, MotivoCopia::manual, true, {}); !w)
        return no_guardado(w.mensaje());
    if (auto s = arch::sincronizar_archivo(parcial); !s) return no_guardado(s.mensaje());
    if (auto v = copias::verificar_copia(e, parcial); !v) return no_guardado(v.mensaje());
    if (auto r = arch::renombrar(parcial, zip_activo); !r) {
        fs::remove(parcial, ec);
        return r;
    }
    arch::sincronizar_carpeta(c.carpeta);
    const std::uint64_t fecha = ahora_local();
    std::uint64_t tamano = fs::file_size(zip_activo, ec);
    if (ec) tamano = 0;
    // `activo` still names the slot being left, whose zip has just been renewed.
    for (auto& h : a.lista)
        if (h.n == a.activo) h.fecha = fecha, h.tamano = tamano;
    a.rutas = *lista;

    // The saves on disk already are the content of the new slot, so no file is moved and no
    // journal is needed: one save of the file switches over.
    if (c.modo == Modo::copia) {
        fs::copy_file(zip_activo, zip_de_hueco(c.carpeta, c.n), fs::copy_options::overwrite_existing, ec);
        if (ec) return fallo(ec.message());
        a.lista.push_back({c.n, nombre_por_defecto(c.n), fecha, tamano});
        ordenar(a);
        a.activo = c.n;
        if (auto g = guardar_huecos(c.carpeta, a); !g) return g;
        emitir();
        return nucleo::hecho();
    }

    std::vector<fs::path> carpetas;
    // Noted now, because after `apartar` these folders are no longer in place and could not be
    // told from files. An empty slot gets them back empty.
    for (const auto& r : *lista)
        if (!copias::es_ruta_registro(r) && arch::es_carpeta(local(r))) carpetas.push_back(local(r));
    // Stored before the first move: from here on, a start that finds `cambiando` undoes the
    // change.
    a.cambiando = c.n;
    a.apartados.clear();
    if (auto g = guardar_huecos(c.carpeta, a); !g) return g;
    paso("iniciado");

    auto deshacer = [&](const std::string& error) -> Resultado<void> {
        // Uses the same `a` that `apartar` fills, so it reverts just the entries recorded so far.
        // If the undo fails too, the message names the zip that holds the user's saves.
        if (auto u = deshacer_cambio(e, c.carpeta, a, c.raices); !u)
            return fallo(idioma::traducir(
                "No se pudo cambiar de hueco ({e}) ni dejarlo como estaba ({e2}). Tu partida está guardada en {zip}",
                {{"e", error}, {"e2", u.mensaje()}, {"zip", zip_activo.string()}}));
        return fallo(idioma::traducir("No se pudo cambiar de hueco; tu partida sigue como estaba: {e}", {{"e", error}}));
    };
    if (auto r = apartar(c.carpeta, a, *lista); !r) return deshacer(r.mensaje());
    if (c.modo == Modo::vacio) {
        for (const auto& d : carpetas) {
            fs::create_directories(d, ec);
            if (ec) return deshacer(ec.message());
        }
    } else if (auto r = escribir_partes(e, zip_de_hueco(c.carpeta, c.n), c.raices); !r) {
        return deshacer(r.mensaje());
    }
    paso("colocado");
    if (c.modo == Modo::vacio && !tiene(a, c.n)) {
        a.lista.push_back({c.n, nombre_por_defecto(c.n), 0, 0});
        ordenar(a);
    }
    a.activo = c.n;
    // Clearing it together with the new `activo`, in one save, is the moment the change becomes
    // final. `apartados` stays, so that a crash before the deletion below still leaves a list to
    // clean. If this save fails, the file on disk still asks for an undo, which the next
    // `terminar_cambio` carries out.
    a.cambiando.reset();
    if (auto g = guardar_huecos(c.carpeta, a); !g) return g;
    paso("cambiado");
    borrar_apartados(a.apartados, c.raices);
    a.apartados.clear();
    if (auto g = guardar_huecos(c.carpeta, a); !g) return g;
    paso("terminado");
    emitir();
    return nucleo::hecho();
}

}  // namespace huecos

// Empty while the game has just its first slot, so nothing needs to mention slots. A list of 1
// with 1 active gives none; 1 and 2 with 1 active gives 1; a single slot 3 gives 3. A damaged file
// is an error and not the same as having no slots.
Resultado<std::optional<std::uint32_t>> usa_huecos(Estado& e, const biblioteca::Juego& j) {
    auto leido = huecos::leer_huecos(huecos::carpeta_huecos(e, j));
    if (!leido) return leido.error();
    if (!*leido) return std::optional<std::uint32_t>{};
    const auto& a = **leido;
    if (a.lista.size() >= 2 || a.activo != 1) return std::optional<std::uint32_t>(a.activo);
    return std::optional<std::uint32_t>{};
}

}  // namespace savevyr
