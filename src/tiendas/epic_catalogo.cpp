/*
 * Reads Epic's catalogue into a list of games and works out where cloud saves live for Epic and
 * GOG. catalogo finds the file, and catalogo_de parses it by its extension and keeps the result in
 * Estado until the path or the stamp changes. Store-specific folder variables are rewritten as
 * templates, and what cannot be expressed that way is refused. GOG locations come from a cache on
 * disk: buscar_nube_gog answers from it, or starts a background request and answers with nothing
 * for now. Each shared part of Estado has its own lock, and no function here holds two at once.
 */
#include "tiendas/epic_catalogo.hpp"

#include <sodium.h>

#include <map>
#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/texto_tienda.hpp"

namespace tiendas::epic_catalogo {

namespace {

// A member's text, or the empty text when the value is not an object or the member is missing
// or of another type.
std::string texto(const Json& j, std::string_view clave) {
    if (!j.is_object()) return {};
    auto it = j.find(clave);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// The pointer leads into `j` and is good only while `j` lives unchanged. A value that is not an
// object gives null, like a missing member, so lookups can follow one another without type checks.
const Json* miembro(const Json& j, std::string_view clave) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(clave);
    return it == j.end() ? nullptr : &*it;
}

std::optional<std::string> no_vacio(std::string s) {
    if (s.empty()) return std::nullopt;
    return s;
}

std::optional<std::string> con_url(const Direcciones& d, std::optional<std::string> direccion, std::uint32_t ancho,
                                   std::uint32_t alto) {
    if (!direccion) return std::nullopt;
    return url_imagen(d, *direccion, ancho, alto);
}

std::optional<Json> analizar(std::string_view bytes) {
    auto j = nucleo::json::analizar(bytes);
    if (!j) return std::nullopt;
    return std::move(*j);
}

using CacheNube = CacheNubeGog;

// The caller holds the lock of nube_gog. The file is read once per path; if the path changes, the
// old entries are dropped so they do not end up in the new file.
void cargar_nube(CacheNube& c) {
    auto ruta = ruta_gog_nube();
    if (c.cargada && c.origen == ruta) return;
    // Marked as loaded before the file is read, so a file that gives nothing is not tried again at
    // every call. With no path the cache lives in memory only.
    c = CacheNube{true, ruta, {}};
    if (!ruta) return;
    using Mapa = std::map<std::string, std::vector<std::string>>;
    auto r = nucleo::cargar_con<Mapa>(*ruta, [](const Json& j) { return nucleo::json::a_registro<Mapa>(j); },
                                      nucleo::SiDanado::apartar);
    c.mapa = std::move(r.valor);
}

// Also runs under the lock of nube_gog, so the map cannot change while it is being written out.
void guardar_nube(const CacheNube& c) {
    if (!c.origen) return;
    Json j = Json::object();
    for (const auto& [k, v] : c.mapa) nucleo::json::anadir_nueva(j, k, v);
    // A cache: an unwritten entry is asked for again; escribir_atomico has logged why.
    (void)nucleo::escribir_atomico(*c.origen, nucleo::json::escribir(j));
}

std::string minusculas_ascii_iguales_largos(std::string_view s) { return nucleo::texto::minusculas_ascii(s); }

// ".." as a whole piece between separators would climb out of the folder a template names.
bool sube_de_carpeta(std::string_view plantilla) {
    // `<=` lets the last piece be checked even when it is empty, and stops before substr could
    // start past the end. Only "/" separates here, so backslashes must be converted beforehand.
    // "<base>/../x" is caught, "<base>/a..b" is not.
    std::size_t inicio = 0;
    while (inicio <= plantilla.size()) {
        std::size_t fin = plantilla.find('/', inicio);
        if (fin == std::string_view::npos) fin = plantilla.size();
        if (plantilla.substr(inicio, fin - inicio) == "..") return true;
        inicio = fin + 1;
    }
    return false;
}

}  // namespace

void fijar_direcciones(Estado& estado, Direcciones d) { *estado.direcciones_epic.bloquear() = std::move(d); }

// Returns a copy, so the lock is free again before the caller uses the addresses.
Direcciones direcciones(Estado& estado) { return *estado.direcciones_epic.bloquear(); }

// Only builds the path; whether the file exists shows when catalogo_de asks for its stamp.
std::optional<fs::path> ruta_catcache() {
    auto v = plataforma::entorno()->variable("ProgramData");
    if (!v || v->empty()) return std::nullopt;
    auto base = plataforma::ruta_local(*v);
    if (!base) return std::nullopt;
    return *base / "Epic" / "EpicGamesLauncher" / "Data" / "Catalog" / "catcache.bin";
}

// The file is base64 text around a JSON array. Text that cannot be decoded or is not an array
// gives an empty list, while an unsuitable item is dropped alone.
Catalogo leer_catalogo(std::string_view bytes, const Direcciones& d) {
    std::string limpio;
    // The decoder below is given no characters to ignore, so line breaks and blanks have to go
    // first.
    limpio.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') limpio += c;
    if (limpio.empty()) return {};
    // Four characters hold three bytes, and the extra 3 cover an incomplete last group: 10
    // characters reserve 10 / 4 * 3 + 3 = 9 bytes, more than they can decode to.
    std::string binario(limpio.size() / 4 * 3 + 3, '\0');
    std::size_t largo = 0;
    const char* fin = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(binario.data()), binario.size(), limpio.data(), limpio.size(),
                          nullptr, &largo, &fin, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    // When given an end pointer, the decoder can stop at a foreign character and still report
    // success. Only an end at the very last character proves that the whole text was read.
    if (fin != limpio.data() + limpio.size()) return {};
    // Without this the unused zero bytes would follow the JSON and make it invalid.
    binario.resize(largo);

    auto raiz = analizar(binario);
    if (!raiz || !raiz->is_array()) return {};
    Catalogo lista;
    for (const auto& item : *raiz) {
        bool juego = false;
        if (const Json* cats = miembro(item, "categories"); cats && cats->is_array())
            for (const auto& c : *cats)
                if (ruta_categoria(c) == std::optional<std::string>("games")) juego = true;
        if (!juego) continue;
        const Json* info = miembro(item, "releaseInfo");
        if (!info || !info->is_array() || info->empty()) continue;
        // The platform and the app id are both taken from the first release, so they belong to the
        // same one.
        const Json& primera = info->front();
        const Json* plataformas = miembro(primera, "platform");
        if (!plataformas || !plataformas->is_array()) continue;
        bool windows = false;
        for (const auto& p : *plataformas)
            if (p.is_string() && p.get_ref<const std::string&>() == "Windows") windows = true;
        if (!windows) continue;
        // An item that names a main game by id is an add-on and is left out. An empty
        // `mainGameItem` does not count.
        if (const Json* principal = miembro(item, "mainGameItem"); principal && !texto(*principal, "id").empty()) continue;

        EntradaCatalogo e;
        e.id_app = texto(primera, "appId");
        e.titulo = titulo_limpio(texto(item, "title"));
        if (e.id_app.empty() || e.titulo.empty()) continue;
        // The first entry of an app id wins, so ids are unique in the list and a search by id may
        // stop at its first hit.
        bool repetido = false;
        for (const auto& o : lista)
            if (o.id_app == e.id_app) repetido = true;
        if (repetido) continue;
        if (const Json* attrs = miembro(item, "customAttributes")) {
            // A value of blanks alone leaves the folder unset; any other is stored untrimmed.
            if (const Json* nube = miembro(*attrs, "CloudSaveFolder")) {
                std::string v = texto(*nube, "value");
                if (!nucleo::texto::recortar(v).empty()) e.carpeta_nube = std::move(v);
            }
        }
        e.espacio = texto(item, "namespace");
        e.id_articulo = texto(item, "id");
        // Covers are asked for at 360 x 480 and backgrounds at 1600 x 900. An item without the
        // image type simply has none.
        e.portada = con_url(d, imagen_por_tipo(item, "DieselGameBoxTall"), 360, 480);
        e.fondo = con_url(d, imagen_por_tipo(item, "DieselGameBox"), 1600, 900);
        lista.push_back(std::move(e));
    }
    return lista;
}

// The other source format, plain JSON with a "library" array. Unlike leer_catalogo it trims the
// fields and filters neither by category nor by platform, and it does not set id_articulo.
Catalogo leer_biblioteca_json(std::string_view bytes, const Direcciones& d) {
    auto raiz = analizar(bytes);
    if (!raiz) return {};
    const Json* biblio = miembro(*raiz, "library");
    if (!biblio || !biblio->is_array()) return {};
    Catalogo lista;
    for (const auto& el : *biblio) {
        EntradaCatalogo e;
        e.id_app = std::string(nucleo::texto::recortar(texto(el, "app_name")));
        e.titulo = titulo_limpio(nucleo::texto::recortar(texto(el, "title")));
        if (e.id_app.empty() || e.titulo.empty()) continue;
        if (const Json* inst = miembro(el, "install")) {
            const Json* dlc = miembro(*inst, "is_dlc");
            // Only a literal true marks an add-on; a missing or differently typed member keeps the
            // game.
            if (dlc && dlc->is_boolean() && dlc->get<bool>()) continue;
        }
        bool repetido = false;
        for (const auto& o : lista)
            if (o.id_app == e.id_app) repetido = true;
        if (repetido) continue;
        e.espacio = std::string(nucleo::texto::recortar(texto(el, "namespace")));
        // Here the image address must be https, or the entry goes without that image.
        e.portada = con_url(d, campo_https(el, "art_square"), 360, 480);
        e.fondo = con_url(d, campo_https(el, "art_cover"), 1600, 900);
        e.carpeta_nube = no_vacio(std::string(nucleo::texto::recortar(texto(el, "save_folder"))));
        lista.push_back(std::move(e));
    }
    return lista;
}

// Null means that the file gave no stamp. An empty list means that it was there but held no usable
// entry or could not be read.
std::shared_ptr<const Catalogo> catalogo_de(Estado& estado, const fs::path& ruta) {
    // The stamp is taken before the content is read: if the file changes in between, the stored
    // stamp is already old and the next call reads it again.
    auto sello = sello_archivo(ruta);
    if (!sello) return nullptr;
    const Direcciones d = direcciones(estado);
    // Held while the file is re-read, so two readers never parse it at once.
    auto g = estado.catalogo_epic.bloquear();
    // The list is shared and const, so a caller may go on using it after the cache has moved on to
    // a newer one.
    if (g->lista && g->ruta == ruta && g->sello == *sello) return g->lista;
    Catalogo lista;
    if (auto bytes = leer_archivo_lanzador(ruta))
        lista = ruta.extension() == ".json" ? leer_biblioteca_json(*bytes, d) : leer_catalogo(*bytes, d);
    *g = CacheCatalogoEpic{ruta, *sello, std::make_shared<const Catalogo>(std::move(lista))};
    return g->lista;
}

std::shared_ptr<const Catalogo> catalogo(Estado& estado) {
    auto ruta = ruta_catcache();
    if (!ruta) return nullptr;
    return catalogo_de(estado, *ruta);
}

std::string titulo_limpio(std::string_view titulo) {
    const std::u32string t = nucleo::utf8::a_u32(titulo);
    std::u32string r;
    auto exclama = [](char32_t c) { return c == U'!' || c == U'?'; };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == U'?') {
            // The neighbours are looked up in the original text, not in the result, so a dropped
            // mark does not affect the next one.
            bool antes = i > 0 && exclama(t[i - 1]);
            bool despues = i + 1 < t.size() && exclama(t[i + 1]);
            if (!antes && !despues) continue;
        }
        r += t[i];
    }
    return unir_palabras(nucleo::utf8::a_utf8(r));
}

// Trimmed before the test, so blanks around the address do not get it refused.
std::optional<std::string> campo_https(const Json& objeto, std::string_view clave) {
    std::string v(nucleo::texto::recortar(texto(objeto, clave)));
    if (v.size() > 7 && v.starts_with("https://")) return v;
    return std::nullopt;
}

// Only an address under the configured image prefix and without a query gets the size; any other
// is returned untouched. For 360 x 480 it adds "?h=480&quality=high&resize=1&w=360".
std::string url_imagen(const Direcciones& d, std::string_view direccion, std::uint32_t ancho, std::uint32_t alto) {
    const std::string& prefijo = d.imagenes_epic;
    if (direccion.size() < prefijo.size() || !direccion.starts_with(prefijo) ||
        direccion.find('?') != std::string_view::npos)
        return std::string(direccion);
    return std::string(direccion) + "?h=" + std::to_string(alto) + "&quality=high&resize=1&w=" + std::to_string(ancho);
}

// The first image of the type decides: if its address is not text the answer is nothing, and later
// images of that type are not tried.
std::optional<std::string> imagen_por_tipo(const Json& articulo, std::string_view tipo) {
    const Json* imagenes = miembro(articulo, "keyImages");
    if (!imagenes || !imagenes->is_array()) return std::nullopt;
    for (const auto& im : *imagenes) {
        if (!im.is_object()) continue;
        const Json* t = miembro(im, "type");
        if (!t || !t->is_string() || t->get_ref<const std::string&>() != tipo) continue;
        const Json* u = miembro(im, "url");
        if (u && u->is_string()) return u->get<std::string>();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ruta_categoria(const Json& categoria) {
    const Json* p = miembro(categoria, "path");
    if (!p || !p->is_string()) return std::nullopt;
    return p->get<std::string>();
}

std::optional<std::string> carpeta_nube_a_plantilla(std::string_view carpeta) {
    struct Fila {
        std::string_view variable;
        std::string_view plantilla;
    };
    static constexpr Fila kFilas[] = {
        {"{appdata}", "<winLocalAppData>"}, {"{userdir}", "<winDocuments>"},
        {"{usersavedgames}", "<home>/Saved Games"}, {"{userprofile}", "<home>"},
        {"{installdir}", "<base>"}, {"{epicid}", "*"},
    };
    std::string s(carpeta);
    for (char& c : s)
        if (c == '\\') c = '/';
    // No replacement contains a variable of the table, so the inner loop always runs out of
    // matches.
    for (const auto& f : kFilas) {
        // ASCII lower-casing keeps every byte where it was, so a position found in the lower-cased
        // text is the same position in the text itself.
        for (std::size_t p; (p = minusculas_ascii_iguales_largos(s).find(f.variable)) != std::string::npos;)
            s.replace(p, f.variable.size(), f.plantilla);
    }
    while (!s.empty() && s.back() == '/') s.pop_back();
    // A leftover "{" is a variable the table does not know. A text without "/" is refused too, so
    // "{installdir}" alone cannot stand for the whole install folder.
    if (s.find('{') != std::string::npos || !s.starts_with('<') || s.find('/') == std::string::npos) return std::nullopt;
    if (sube_de_carpeta(s)) return std::nullopt;
    return s;
}

// The counterpart for GOG's variables: "<?DOCUMENTS?>\Foo" becomes "<winDocuments>/Foo".
std::optional<std::string> normalizar_plantilla(std::string_view ubicacion) {
    struct Fila {
        std::string_view variable;
        std::string_view plantilla;
    };
    static constexpr Fila kFilas[] = {
        {"<?INSTALL?>", "<base>"},
        {"<?DOCUMENTS?>", "<winDocuments>"},
        {"<?SAVED_GAMES?>", "<home>/Saved Games"},
        {"<?APPLICATION_DATA_ROAMING?>", "<winAppData>"},
        {"<?APPLICATION_DATA_LOCAL_LOW?>", "<home>/AppData/LocalLow"},
        {"<?APPLICATION_DATA_LOCAL?>", "<winLocalAppData>"},
    };
    std::string s(ubicacion);
    for (char& c : s)
        if (c == '\\') c = '/';
    for (const auto& f : kFilas) s = nucleo::texto::reemplazar_todo(s, f.variable, f.plantilla);
    // Stricter than the Epic conversion: ".." is refused even inside a name, and so is "*". A
    // leftover "<?" is a variable missing from the table, and the text must begin with a template
    // root.
    if (s.empty() || s.find("<?") != std::string::npos || s.find("..") != std::string::npos ||
        s.find('*') != std::string::npos || !s.starts_with('<'))
        return std::nullopt;
    return s;
}

// Locations that cannot be converted are left out; the rest keep their order.
std::vector<std::string> plantillas_validas(const std::vector<std::string>& ubicaciones) {
    std::vector<std::string> r;
    for (const auto& u : ubicaciones)
        if (auto p = normalizar_plantilla(u)) r.push_back(std::move(*p));
    return r;
}

// For a text meant to be one single path component: separators, wildcards, ":" and ".." anywhere
// make it invalid, and so does the empty text.
bool segmento_valido(std::string_view texto) {
    if (texto.empty()) return false;
    if (texto.find_first_of("/\\*?[]:") != std::string_view::npos) return false;
    return texto.find("..") == std::string_view::npos;
}

// False only when `ruta` lies strictly below one of the folders. With "C:\Games", "c:/games/a"
// gives false, while "C:/Games" itself and "C:/Games2" give true. The folders must come without a
// final separator, because the character after the prefix has to be "/".
bool fuera_de_carpetas(const std::vector<std::string>& carpetas, std::string_view ruta) {
    auto forma = [](std::string_view s) {
        std::string r = nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(s));
        for (char& c : r)
            if (c == '\\') c = '/';
        return r;
    };
    const std::string r = forma(ruta);
    for (const auto& c : carpetas) {
        const std::string f = forma(c);
        if (f == r) continue;
        if (r.size() > f.size() && r.starts_with(f) && r[f.size()] == '/') return false;
    }
    return true;
}

// ---- GOG cloud-save locations ---------------------------------------------------------------

std::optional<fs::path> ruta_gog_nube() {
    auto appdata = plataforma::entorno()->variable("APPDATA");
    if (!appdata || appdata->empty()) return std::nullopt;
    auto base = plataforma::ruta_local(*appdata);
    if (!base) return std::nullopt;
    return *base / "com.vornelle.kestrun" / "gog_nube.json";
}

std::optional<std::string> ubicacion(const Json& elemento) {
    const Json* l = miembro(elemento, "location");
    if (!l || !l->is_string()) return std::nullopt;
    return l->get<std::string>();
}

// Nothing means that the body was not JSON. An empty list means a proper answer that names no
// locations, which the caller stores like any other.
std::optional<std::vector<std::string>> ubicaciones_de_respuesta(std::string_view cuerpo) {
    auto j = analizar(cuerpo);
    if (!j) return std::nullopt;
    std::vector<std::string> lista;
    const Json* nodo = &*j;
    // Goes one level deeper with each name, and a missing level ends the walk with the empty list.
    for (std::string_view clave : {"content", "Windows", "cloudStorage", "locations"}) {
        nodo = miembro(*nodo, clave);
        if (!nodo) return lista;
    }
    if (!nodo->is_array()) return lista;
    for (const auto& el : *nodo)
        if (auto u = ubicacion(el)) lista.push_back(std::move(*u));
    return lista;
}

// Blocks on the network, so buscar_nube_gog runs it as a background task. On any failure it
// returns without touching the cache.
void ubicaciones_nube_gog(Estado& estado, std::string cliente) {
    if (!id_para_peticion(cliente)) return;
    nucleo::http::Peticion p;
    p.url = direcciones(estado).configuracion_gog + "/components/galaxy_client/clients/" + pieza_enlace(cliente) +
            "?component_version=2.0.45";
    // The request gets at most 15 seconds and a body limit of 4 MiB (4 x 1048576 bytes).
    p.tiempo_total = std::chrono::seconds{15};
    p.tamano_maximo = 4u << 20;
    auto r = nucleo::http::enviar(p);
    if (!r || r->estado >= 400) return;
    auto lista = ubicaciones_de_respuesta(r->cuerpo);
    if (!lista) return;
    // Locked only after the request, so readers of the cache never wait for the network. The cache
    // must be loaded before the entry is added, or saving would replace the file's other entries.
    auto g = estado.nube_gog.bloquear();
    cargar_nube(*g);
    // The locations are stored as received; they become templates on each read in buscar_nube_gog.
    g->mapa[cliente] = std::move(*lista);
    guardar_nube(*g);
}

// Never waits for the network: an unknown client gets an empty list now, and its locations once a
// finished request has filled the cache.
std::vector<std::string> buscar_nube_gog(const std::shared_ptr<Estado>& estado, const std::string& cliente) {
    {
        auto g = estado->nube_gog.bloquear();
        cargar_nube(*g);
        auto it = g->mapa.find(cliente);
        // A stored empty list is an answer as well, so a client without locations is not asked for
        // again.
        if (it != g->mapa.end()) return plantillas_validas(it->second);
    }
    if (!id_para_peticion(cliente)) return {};
    {
        // Search and insertion happen under one lock, so two callers at the same moment cannot
        // both start a request for the same client.
        auto g = estado->nube_gog_pendientes.bloquear();
        if (std::find(g->begin(), g->end(), cliente) != g->end()) return {};
        g->push_back(cliente);
    }
    // The fetch holds the state: it may end after the caller is gone.
    nucleo::lanzar_bloqueante("gog_nube", [estado, cliente] { ubicaciones_nube_gog(*estado, cliente); });
    return {};
}

}  // namespace tiendas::epic_catalogo
