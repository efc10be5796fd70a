// The shared sync index: its record and file form, the versioned read with recovery from the
// previous version, and the update cycle.
#include "nube/indice.hpp"

#include <algorithm>
#include <random>

#include "idioma/idioma.hpp"
#include "nube/nube.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace nube {

namespace {

namespace pv = proveedores;

constexpr const char* kDanado =
    "El archivo {archivo} de tu nube está dañado: no se ha subido nada para no perder lo que apunta. Bórralo de la "
    "carpeta de Kestrun en tu nube y se creará de nuevo.";
constexpr const char* kConflicto = "Otro equipo está cambiando tu nube a la vez: se volverá a intentar más tarde.";
constexpr const char* kLimite =
    "Kestrun sincroniza hasta {max} equipos y ya están {otros}. Quita uno en Savevyr → Nube para usar este.";
// Five tries in all, so at most four waits between them.
constexpr int kIntentos = 5;
// A shared index is small: a few machines and one entry per game. One past these bounds is taken
// as damaged rather than parsed and held whole.
constexpr std::size_t kTamanoMaximoIndice = std::size_t{8} << 20;
constexpr std::size_t kEquiposMaximos = 1'000;
constexpr std::size_t kEntradasMaximas = 50'000;

// A value of the wrong type makes the whole file damaged; a missing key is its empty value.
struct Mal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Null means the key is absent, which lets each reader choose its default. The pointer looks into
// `o` and lasts no longer than it does.
const Json* campo(const Json& o, const char* clave) {
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}
const Json& objeto(const Json& j, const char* que) {
    if (!j.is_object()) throw Mal(std::string(que) + " is not an object");
    return j;
}
// Only an absent key reads as empty text; a null under the key is a wrong type and throws.
std::string texto(const Json& o, const char* clave) {
    auto* v = campo(o, clave);
    if (!v) return {};
    if (!v->is_string()) throw Mal(std::string(clave) + " is not text");
    return v->get<std::string>();
}
// A signed integer is accepted when it is not negative. Without that check -1 would turn into the
// largest 64-bit number, a date later than any real one.
std::uint64_t u64(const Json& v, const char* clave) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
        throw Mal(std::string(clave) + " is not an unsigned number");
    return v.get<std::uint64_t>();
}
// The unnamed int only selects this overload and is not a default: a missing key reads as 0
// whatever is passed.
std::uint64_t u64(const Json& o, const char* clave, int) {
    auto* v = campo(o, clave);
    return v ? u64(*v, clave) : 0;
}
// 4294967296 throws here; a plain cast would make it slot 0.
std::uint32_t u32(const Json& v, const char* clave) {
    auto n = u64(v, clave);
    if (n > UINT32_MAX) throw Mal(std::string(clave) + " does not fit 32 bits");
    return static_cast<std::uint32_t>(n);
}
template <class F>
void por_clave(const Json& o, const char* clave, F&& f, std::size_t maximo = kEntradasMaximas) {
    auto* v = campo(o, clave);
    if (!v) return;
    // The count is checked before the first call of `f`, so an oversized object is refused before
    // any of its entries is copied into the record.
    if (objeto(*v, clave).size() > maximo) throw Mal(std::string(clave) + " has too many entries");
    for (auto it = v->begin(); it != v->end(); ++it) f(it.key(), it.value());
}

// Only the keys named here reach the record, and a_json writes the file anew from that record. A
// new field therefore has to be added in both, or the next update from this machine drops it from
// the shared file.
pv::Indice desde_json(const Json& j) {
    objeto(j, "the index");
    pv::Indice i;
    i.version = campo(j, "version") ? u32(*campo(j, "version"), "version") : 0;
    por_clave(j, "equipos", [&](const std::string& k, const Json& v) {
        objeto(v, "a machine");
        i.equipos[k] = Equipo{texto(v, "nombre"), u64(v, "visto", 0)};
    }, kEquiposMaximos);
    por_clave(j, "juegos", [&](const std::string& k, const Json& v) {
        objeto(v, "a game");
        i.juegos[k] = Remota{texto(v, "archivo"), texto(v, "carpeta"), u64(v, "fecha", 0),
                             texto(v, "equipo"), texto(v, "equipo_nombre"), u64(v, "tamano", 0)};
    });
    por_clave(j, "huecos", [&](const std::string& k, const Json& v) {
        objeto(v, "a game's slots");
        HuecosRemotos h;
        h.carpeta = texto(v, "carpeta");
        if (auto* l = campo(v, "lista")) {
            if (!l->is_array()) throw Mal("lista is not an array");
            if (l->size() > kEntradasMaximas) throw Mal("lista has too many entries");
            for (const auto& e : *l) {
                objeto(e, "a slot");
                h.lista.push_back(HuecoRemoto{campo(e, "n") ? u32(*campo(e, "n"), "n") : 0, texto(e, "nombre"),
                                              u64(e, "fecha", 0), u64(e, "tamano", 0), texto(e, "equipo"),
                                              texto(e, "equipo_nombre")});
            }
        }
        if (auto* b = campo(v, "borrados")) {
            if (!b->is_array()) throw Mal("borrados is not an array");
            if (b->size() > kEntradasMaximas) throw Mal("borrados has too many entries");
            for (const auto& e : *b) {
                // A deletion is stored as [slot, date], so [3, 1000] means that slot 3 was deleted
                // at 1000.
                if (!e.is_array() || e.size() != 2) throw Mal("a deleted slot is not a pair");
                h.borrados.emplace_back(u32(e[0], "n"), u64(e[1], "fecha"));
            }
        }
        i.huecos[k] = std::move(h);
    });
    por_clave(j, "fijadas", [&](const std::string& k, const Json& v) {
        if (!v.is_array()) throw Mal("a pin list is not an array");
        if (v.size() > kEntradasMaximas) throw Mal("a pin list has too many entries");
        std::vector<std::string> lista;
        for (const auto& e : v) {
            if (!e.is_string()) throw Mal("a pin is not text");
            lista.push_back(e.get<std::string>());
        }
        i.fijadas[k] = std::move(lista);
    });
    return i;
}

// The mirror of desde_json: key names, types and the order inside each `borrados` pair must match
// what is read there, or the written index would be taken as damaged or lose values on the next
// read.
Json a_json(const pv::Indice& i) {
    Json j = Json::object();
    j["version"] = i.version;
    Json equipos = Json::object();
    for (const auto& [k, e] : i.equipos) nucleo::json::anadir_nueva(equipos, k, Json{{"nombre", e.nombre}, {"visto", e.visto}});
    j["equipos"] = std::move(equipos);
    Json juegos = Json::object();
    for (const auto& [k, r] : i.juegos)
        nucleo::json::anadir_nueva(juegos, k,
                                   Json{{"archivo", r.archivo}, {"carpeta", r.carpeta}, {"fecha", r.fecha},
                                        {"equipo", r.equipo}, {"equipo_nombre", r.equipo_nombre}, {"tamano", r.tamano}});
    j["juegos"] = std::move(juegos);
    Json huecos = Json::object();
    for (const auto& [k, h] : i.huecos) {
        Json lista = Json::array();
        for (const auto& e : h.lista)
            lista.push_back(Json{{"n", e.n}, {"nombre", e.nombre}, {"fecha", e.fecha}, {"tamano", e.tamano},
                                 {"equipo", e.equipo}, {"equipo_nombre", e.equipo_nombre}});
        Json borrados = Json::array();
        for (const auto& [n, f] : h.borrados) borrados.push_back(Json::array({n, f}));
        nucleo::json::anadir_nueva(huecos, k, Json{{"carpeta", h.carpeta}, {"lista", lista}, {"borrados", borrados}});
    }
    j["huecos"] = std::move(huecos);
    Json fijadas = Json::object();
    for (const auto& [k, l] : i.fijadas) nucleo::json::anadir_nueva(fijadas, k, Json(l));
    j["fijadas"] = std::move(fijadas);
    return j;
}

// The sentence is translated with its placeholder still in it and filled afterwards, since the
// untranslated text is the key of the lookup.
std::string danado() {
    return idioma::rellenar(idioma::traducir(kDanado), {{"archivo", kArchivoIndice}});
}

// The thread's own generator: waits of machines that collided should not line up again.
std::uint32_t sorteo() {
    // One generator per thread needs no lock, and each is seeded separately.
    thread_local std::mt19937 generador{std::random_device{}()};
    return static_cast<std::uint32_t>(generador());
}

}  // namespace

Resultado<pv::Indice> analizar_indice(std::string_view t) {
    // Checked before parsing, so the cost of a huge file is never paid. The bound itself, 8388608
    // bytes, still passes.
    if (t.size() > kTamanoMaximoIndice) return nucleo::fallo("the index is larger than any real one");
    auto j = nucleo::json::analizar(t);
    if (!j) return j.error();
    // A Mal thrown at any depth ends as a failed result with its message, so callers get a whole
    // index or none, not a half-filled one.
    try {
        return desde_json(*j);
    } catch (const std::exception& e) {
        return nucleo::fallo(e.what());
    }
}

Resultado<std::string> serializar_indice(const pv::Indice& i) {
    try {
        return nucleo::json::escribir(a_json(i), nucleo::json::Formato::bonito);
    } catch (const std::exception& e) {
        return nucleo::fallo(e.what());
    }
}

// Three outcomes of the download are kept apart. A failed download is returned as it is, with no
// fallback; a missing file is an empty index without a version; only a file that arrives and
// cannot be read leads to the previous one.
Resultado<IndiceLeido> leer_indice_con_version(pv::Sesion& s) {
    auto d = pv::bajar_con_version(s, kArchivoIndice);
    if (!d) return d.error();
    if (!*d) return IndiceLeido{std::nullopt, pv::Indice{}, false};
    if (auto i = analizar_indice((*d)->contenido)) return IndiceLeido{(*d)->version, std::move(*i), false};
    auto anterior = bajar_archivo(s, kArchivoIndiceAnterior);
    if (!anterior) return anterior.error();
    // An empty index here would let the next update write over the records of the other machines,
    // so both files being unusable is an error instead.
    if (!*anterior) return nucleo::fallo(danado());
    auto i = analizar_indice(**anterior);
    if (!i) return nucleo::fallo(danado());
    nucleo::diag("nube", "{} dañado: se usa {}", kArchivoIndice, kArchivoIndiceAnterior);
    // The damaged file's tag: the next write replaces it.
    return IndiceLeido{(*d)->version, std::move(*i), true};
}

Resultado<pv::Indice> leer_indice(pv::Sesion& s) {
    auto l = leer_indice_con_version(s);
    if (!l) return l.error();
    return std::move(l->indice);
}

// Reads, applies `cambio`, and writes only if the file still has the version that was read; on a
// conflict it starts again from a new read. `cambio` can thus run up to five times and must work
// from its argument, without counting on an earlier run. When it returns false nothing is written
// and the call succeeds.
Resultado<void> actualizar_indice(pv::Sesion& s, const CambioIndice& cambio) {
    for (int intento = 1;; ++intento) {
        auto leido = leer_indice_con_version(s);
        if (!leido) return leido.error();
        std::optional<std::string> previos;
        // Serialized before `cambio`, which edits the index in place. A recovered index came from
        // the previous file itself, and without a version there was no file, so neither has
        // anything new to keep.
        if (leido->version && !leido->recuperado)
            if (auto b = serializar_indice(leido->indice)) previos = std::move(*b);
        auto cambiado = cambio(leido->indice);
        if (!cambiado) return cambiado.error();
        if (!*cambiado) return nucleo::hecho();
        auto nuevos = serializar_indice(leido->indice);
        if (!nuevos) return nuevos.error();
        if (previos) {
            // The last good index is stored before the main file is replaced, so a damaged main
            // file has something to fall back on. Failing to store it is only logged and does not
            // stop the change.
            pv::LectorTexto l(*previos);
            if (auto r = pv::subir(s, kArchivoIndiceAnterior, l, previos->size()); !r)
                nucleo::diag("nube", "no se pudo guardar {}: {}", kArchivoIndiceAnterior, r.mensaje());
        }
        // False means that the file changed since it was read and leads to another try; an error
        // ends the call at once.
        auto escrito = pv::subir_si_no_cambio(s, kArchivoIndice, *nuevos, leido->version);
        if (!escrito) return escrito.error();
        if (*escrito && s.token.proveedor == supabase::Proveedor::google) {
            // Drive checks the version and writes in two steps: a machine that wrote in between
            // is overwritten unseen, and one that writes right after replaces this change. Read
            // it back; anything but these bytes counts as a conflict, so the change is applied
            // again on what is there now.
            auto vuelta = pv::bajar_con_version(s, kArchivoIndice);
            if (!vuelta) return vuelta.error();
            *escrito = *vuelta && (*vuelta)->contenido == *nuevos;
        }
        if (*escrito) return nucleo::hecho();
        if (intento >= kIntentos) return nucleo::fallo(idioma::traducir(kConflicto));
        // The wait grows with each try and has a random part: 400 to 1199 ms after the first, 1600
        // to 2399 ms after the fourth.
        nucleo::reloj::dormir(std::chrono::milliseconds{400 * intento + sorteo() % 800});
    }
}

// COMPUTERNAME is used only when it is valid UTF-8, because the name goes into the index's JSON;
// otherwise the environment's own name serves. Blanks are cut at both ends, so " PC 1 " gives "PC
// 1", and a name of blanks alone becomes the translated default.
std::string nombre_equipo() {
    auto e = plataforma::entorno();
    std::string nombre;
    if (auto v = e->variable("COMPUTERNAME"); v && nucleo::utf8::es_valido(*v)) nombre = *v;
    else nombre = e->equipo();
    auto recorte = [](std::string s) {
        auto blanco = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
        while (!s.empty() && blanco(static_cast<unsigned char>(s.back()))) s.pop_back();
        std::size_t i = 0;
        while (i < s.size() && blanco(static_cast<unsigned char>(s[i]))) ++i;
        return s.substr(i);
    };
    nombre = recorte(std::move(nombre));
    if (nombre.empty()) return idioma::traducir("Este equipo");
    return nombre;
}

// The session's offset is added to the local clock. A sum below zero is held at 0, as the cast
// would otherwise wrap it into a far future date.
std::uint64_t ahora_en_nube(const pv::Sesion& s) {
    auto t = nucleo::reloj::segundos_utc() + s.desfase;
    return t < 0 ? 0 : static_cast<std::uint64_t>(t);
}

Resultado<void> registrar_equipo(pv::Indice& i, const std::string& equipo_id, std::size_t maximo, std::uint64_t ahora) {
    // A machine already listed passes even when the list is full, and its name and time are
    // renewed below. With a maximum of 3 and A, B and C listed, a fourth fails with "A, B, C" in
    // the message and the index untouched.
    if (!i.equipos.count(equipo_id) && i.equipos.size() >= maximo) {
        std::string otros;
        for (const auto& [id, e] : i.equipos) otros += (otros.empty() ? "" : ", ") + e.nombre;
        return nucleo::fallo(
            idioma::rellenar(idioma::traducir(kLimite), {{"max", std::to_string(maximo)}, {"otros", otros}}));
    }
    i.equipos[equipo_id] = Equipo{nombre_equipo(), ahora};
    return nucleo::hecho();
}

Resultado<void> quitar_equipo_de_indice(pv::Sesion& s, const std::string& equipo_id) {
    // When the machine is not listed the change is false, so removing it twice succeeds without a
    // second write.
    return actualizar_indice(s, [&](pv::Indice& i) -> Resultado<bool> { return i.equipos.erase(equipo_id) > 0; });
}

Resultado<pv::Indice> fijar_en_indice(pv::Sesion& s, const std::string& juego, const std::string& archivo, bool fijar) {
    pv::Indice resultado;
    auto r = actualizar_indice(s, [&](pv::Indice& i) -> Resultado<bool> {
        bool cambio = false;
        if (fijar) {
            auto& lista = i.fijadas[juego];
            // A list just created by the lookup above is empty, so the search fails and the pin
            // goes in: no empty list is left behind. A file already pinned writes nothing.
            if (std::find(lista.begin(), lista.end(), archivo) == lista.end()) {
                lista.push_back(archivo);
                cambio = true;
            }
        } else if (auto it = i.fijadas.find(juego); it != i.fijadas.end()) {
            cambio = std::erase(it->second, archivo) > 0;
            // The key goes with its last pin, so games without pins take no room in the index.
            if (it->second.empty()) i.fijadas.erase(it);
        }
        // Taken on every run, changed or not, so the caller gets the index of the last try. If the
        // write fails in the end, the error is returned and this copy is dropped.
        resultado = i;
        return cambio;
    });
    if (!r) return r.error();
    return resultado;
}

}  // namespace nube
