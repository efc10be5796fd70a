/*
 * Draws the scenes for the encoders, with one canvas for each combination of scene, orientation
 * and size. A pass needs empezar first, then cuadro for each output, then terminar; cuadro calls
 * pintura, which has capas_de_escena turn the scene into layers and composes them. Within a pass,
 * outputs with the same key share one frame, while canvases and failures last across passes. The
 * scene set and the pictures come from Grabador, and their locks are not held while composing.
 */
#include "replay/escena_video.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/puntero.hpp"
#include "replay/registro.hpp"
#include "replay/repeticion.hpp"
#include "replay/video.hpp"

namespace replay::video {

// Compares nombre, which holds the scene's id, own scenes before copies. The pointer leads into e,
// so for the set in use it is good only while the lock is held.
const directo::Escena* buscar_escena(const directo::Escenas& e, std::string_view id) {
    for (const auto* lista : {&e.propias, &e.copias})
        for (const auto& s : *lista)
            if (s.nombre == id) return &s;
    return nullptr;
}

// Finds the scene an output shows. Unless escena_con_pantalla settles it, the first with the
// output's orientation wins: the scene the output asks for, the current one, the display order,
// then own scenes and copies. A vertical output asking for a horizontal scene while a vertical one
// is current gets the current one. If nothing fits, the current scene is used in spite of its
// orientation.
std::string escena_de_salida(Grabador& g, const directo::CalidadPedida& c) {
    const std::string actual = audio::escena_actual(g);
    if (escena_con_pantalla(g)) return actual;
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return actual;
    const auto& set = **e;
    const auto con_orientacion = [&](std::string_view id) {
        const auto* s = buscar_escena(set, id);
        return s && s->vertical == c.vertical;
    };
    if (!c.escena.empty() && con_orientacion(c.escena)) return c.escena;
    if (con_orientacion(actual)) return actual;
    for (const auto& id : set.orden)
        if (con_orientacion(id)) return id;
    for (const auto* lista : {&set.propias, &set.copias})
        for (const auto& s : *lista)
            if (s.vertical == c.vertical) return s.nombre;
    return actual;
}

std::vector<DestinoLienzo> lienzos_de_codificadores(Grabador& g, const std::vector<CodificadorDirecto>& lista) {
    std::vector<DestinoLienzo> r;
    r.reserve(lista.size());
    for (const auto& d : lista) r.push_back({escena_de_salida(g, d.calidad), d.calidad.vertical, d.ancho, d.alto});
    return r;
}

// Size isn't compared, so with one scene at two sizes the first in the list wins. The pointer
// leads into the list.
const DestinoLienzo* buscar_lienzo(const std::vector<DestinoLienzo>& lista, std::string_view escena, bool vertical) {
    for (const auto& d : lista)
        if (d.escena == escena && d.vertical == vertical) return &d;
    return nullptr;
}

// Gives a copy, so that the caller can draw without holding the set's lock.
std::optional<directo::Escena> escena_en_uso(Grabador& g, std::string_view id) {
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return std::nullopt;
    const auto* s = buscar_escena(**e, id);
    if (!s) return std::nullopt;
    return *s;
}

// Without a set in use the answer is yes, since pintura then leaves the outputs showing the
// screen. No outputs, or a poisoned lock, means no.
bool destinos_con_pantalla(Grabador& g, const std::vector<DestinoLienzo>& destinos) {
    if (destinos.empty()) return false;
    std::vector<std::string> ids;
    for (const auto& d : destinos) ids.push_back(d.escena);
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado()) return false;
    if (!*e) return true;
    return escena::muestra_pantalla(ids, **e);
}

// Sorting and removing repeats lets the comparison see real changes, and the interface is told
// only of those. A scene failing at two sizes comes in twice: {b, a, b} becomes {a, b}.
void publicar_escenas_fallidas(Grabador& g, std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    {
        auto f = g.escenas_fallidas.bloquear();
        if (f.envenenado() || *f == ids) return;
        *f = std::move(ids);
    }
    avisar_interfaz();
}

std::vector<std::string> escenas_fallidas(Grabador& g) {
    auto f = g.escenas_fallidas.bloquear();
    if (f.envenenado()) return {};
    return *f;
}

std::vector<std::string> nombres_de_escenas(Grabador& g, const std::vector<std::string>& ids) {
    std::vector<std::string> r;
    auto e = g.escenas_directo.bloquear();
    for (const auto& id : ids) {
        const auto* s = !e.envenenado() && *e ? buscar_escena(**e, id) : nullptr;
        r.push_back(s && !s->definicion.nombre.empty() ? s->definicion.nombre : id);
    }
    return r;
}

namespace {

// A horizontal scene that is the whole screen and nothing else needs no drawing.
bool solo_pantalla(const ajustes::EscenaPropia& s) {
    const ajustes::Elemento* unico = nullptr;
    for (const auto& el : s.elementos) {
        if (!el.on) continue;
        if (unico) return false;
        unico = &el;
    }
    // The size may fall short by up to 0.001. The position needs no test: normalising keeps x at
    // or below 1 - ancho, so a box this wide starts at about 0.001 at most.
    if (!unico || unico->tipo != "pantalla" || unico->ancho < 0.999f || unico->alto < 0.999f) return false;
    return std::all_of(unico->recorte.begin(), unico->recorte.end(), [](float v) { return v == 0; });
}

bool con_cuenta(const ajustes::EscenaPropia& s) {
    return std::any_of(s.elementos.begin(), s.elementos.end(),
                       [](const ajustes::Elemento& el) { return el.on && el.tipo == "vuelvo" && el.minutos > 0; });
}

}  // namespace

// Opens a pass and must come before cuadro, which would otherwise hand out the frames of the pass
// before.
void Escenario::empezar(Grabador& g) {
    // Failures last across passes, so a broken scene isn't composed and logged again for each
    // frame; a new value here allows another try.
    if (const auto r = g.reintentos_escena.load(); r != reintento_) {
        reintento_ = r;
        fallidas_.clear();
    }
    pasada_.clear();
    pintadas_.clear();
    extras_listos_ = false;
    // A new scene set may bring another picture under a path already seen: taken again, and
    // copied again into every canvas.
    if (const auto n = g.cambios_escenas.load(); n != generacion_) {
        generacion_ = n;
        imagenes_.clear();
        for (auto& [clave, lienzo] : lienzos_)
            if (lienzo) lienzo->textura.clear();
    }
}

// Runs at most once a pass, at the first scene that has to be drawn, so the canvases of one pass
// share the same chat, alert, replay frame and time.
void Escenario::preparar_extras(Grabador& g) {
    extras_ = escena::extras_traducidos();
    extras_.ahora_ms = ahora_ms();
    std::shared_ptr<CapaChat> chat;
    if (auto c = g.capa_chat.bloquear(); !c.envenenado()) chat = *c;
    if (chat) extras_.chat = chat->capa_chat();
    // Copied out so that texto_alerta, which gets g as well, runs without this lock held.
    std::optional<directo::Escenas> set;
    if (auto e = g.escenas_directo.bloquear(); !e.envenenado()) set = *e;
    if (set) extras_.alerta = alertas::texto_alerta(g, *set);
    extras_.repeticion = repeticion::imagen_actual(g);
    extras_listos_ = true;
}

// An empty value means the output takes the screen without drawing; a null pointer means the scene
// can't be drawn; otherwise it is the painted canvas. The canvas belongs to lienzos_ and is gone
// once terminar or soltar drops it.
nucleo::Resultado<std::optional<const escena::Lienzo*>> Escenario::pintura(Grabador& g, const DestinoLienzo& d,
                                                                          const escena::Pixeles* pantalla) {
    using R = std::optional<const escena::Lienzo*>;
    Clave k{d.escena, d.vertical, d.ancho, d.alto};
    bool con_escenas = false;
    if (auto e = g.escenas_directo.bloquear(); !e.envenenado()) con_escenas = e->has_value();
    // Without a scene set in use there is nothing to draw: the outputs show the screen.
    if (!con_escenas) return R();
    const auto s = escena_en_uso(g, d.escena);
    if (!d.vertical && s && solo_pantalla(s->definicion)) return R();
    if (fallidas_.contains(k)) return R(nullptr);
    if (pintadas_.contains(k)) return R(lienzos_[k].get());
    if (!extras_listos_) preparar_extras(g);
    if (!motor_) motor_ = escena::motor_cairo();
    // A reference into the map, so l must not be used after the erase in the failure branch below.
    auto& l = lienzos_[k];
    if (!l) l = std::make_unique<escena::Lienzo>(motor_);
    std::vector<escena::Capa> capas;
    escena::ExtrasEscena x = extras_;
    if (s) {
        // Taken from the registry the scene set filled; one it lacks is not drawn.
        auto pedir = [&](const std::string& ruta) {
            if (ruta.empty() || imagenes_.contains(ruta)) return;
            if (auto im = escena::fuente_registrada(g, ruta)) imagenes_.emplace(ruta, std::move(im));
        };
        pedir(s->definicion.fondo_imagen);
        for (const auto& el : s->definicion.elementos) {
            if (el.on && el.tipo == "imagen") pedir(el.imagen);
            if (el.on && el.tipo == "camara" && !el.camara.empty()) x.camaras[el.camara] = escena::pedir_camara(*g.camaras, el.camara);
        }
        if (con_cuenta(s->definicion))
            x.cuenta_desde_ms = escena::inicio_cuenta(g, d.escena, d.escena == audio::escena_actual(g), x.ahora_ms);
        capas = escena::capas_de_escena(s->definicion, imagenes_, x);
    } else {
        // An id the set doesn't hold gives a plain canvas in the default background colour, not a
        // failure.
        capas.push_back({escena::Capa::Color{0x0D0B1A}});
    }
    if (auto r = escena::componer(*l, d.ancho, d.alto, pantalla, capas); !r) {
        const std::string linea = "pintar la escena " + d.escena + ": " + r.mensaje();
        registrar(linea);
        nucleo::diag("replayvyr", "{}", linea);
        lienzos_.erase(k);
        fallidas_.insert(k);
        return R(nullptr);
    }
    pintadas_.insert(k);
    return R(l.get());
}

nucleo::Resultado<std::optional<codificador::CuadroNv12>> Escenario::cuadro(Grabador& g, const DestinoLienzo& d,
                                                                          const escena::Pixeles* pantalla) {
    using R = std::optional<codificador::CuadroNv12>;
    Clave k{d.escena, d.vertical, d.ancho, d.alto};
    if (auto it = pasada_.find(k); it != pasada_.end()) return R(it->second);
    auto p = pintura(g, d, pantalla);
    if (!p) return p.error();
    if (!*p) return R();
    if (!**p) {
        // A scene that cannot be drawn gets blank frames.
        auto nv = copia_de_lienzo(pool_, d.ancho, d.alto);
        if (!nv) return nv.error();
        pasada_[k] = *nv;
        return R(*nv);
    }
    // Four bytes a pixel with no padding between rows: a width of 1920 gives rows of 7680 bytes.
    // Source and target sizes are equal, so the step changes the format, not the scale.
    const FuenteBgra f{(**p)->bgra.data(), static_cast<int>(d.ancho * 4), d.ancho, d.alto, escena::kFormatoBgra};
    auto nv = copia_escalada(pool_, f, d.ancho, d.alto);
    if (!nv) return nv.error();
    pasada_[k] = *nv;
    return R(*nv);
}

// Closes the pass. Canvases painted in it or listed in en_uso stay; the others are freed, so
// changes of scene or size don't pile them up.
void Escenario::terminar(Grabador& g, const std::vector<DestinoLienzo>& en_uso) {
    std::vector<Clave> claves(pintadas_.begin(), pintadas_.end());
    for (const auto& d : en_uso) claves.emplace_back(d.escena, d.vertical, d.ancho, d.alto);
    escena::limpiar_cache_capas(lienzos_, claves);
    std::vector<std::string> ids;
    for (const auto& k : fallidas_) ids.push_back(std::get<0>(k));
    publicar_escenas_fallidas(g, std::move(ids));
}

void Escenario::soltar(Grabador& g) {
    const bool habia = !lienzos_.empty() || !fallidas_.empty();
    lienzos_.clear();
    fallidas_.clear();
    pasada_.clear();
    pintadas_.clear();
    pool_.clear();
    if (habia) publicar_escenas_fallidas(g, {});
}

}  // namespace replay::video

namespace replay::escena {

namespace {

constexpr std::uint32_t kFondoEscena = 0x0D0B1A;
constexpr std::uint32_t kColorRepeticion = 0xFACC15;

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Rectangulo rect_de(const ajustes::Elemento& el) { return {el.x, el.y, el.ancho, el.alto}; }

Recorte recorte_de(const ajustes::Elemento& el) {
    Recorte r{0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < el.recorte.size(); ++i) r[i] = el.recorte[i];
    return r;
}

Capa imagen_de(const std::string& nombre, const ImagenEscena& im) {
    // The layer points at the pixels of im without owning them, so im has to outlive the
    // composing. The version can stay at 1 because a new picture under the same path comes with a
    // new set, and empezar then clears the textures.
    Capa::Imagen c;
    c.nombre = nombre;
    c.pixeles = im.bgra.data();
    c.bytes = im.bgra.size();
    c.version = 1;
    c.ancho_px = im.ancho;
    c.alto_px = im.alto;
    c.alfa = true;
    return {c};
}

// A camera's or the replay's latest frame: opaque, and drawn again only when its number moves.
template <typename Cuadro>
Capa::Imagen imagen_de_cuadro(const std::string& nombre, const Cuadro& f, const ajustes::Elemento& el, bool cubrir) {
    Capa::Imagen c;
    c.nombre = nombre;
    c.pixeles = f.pixeles.data();
    c.bytes = f.pixeles.size();
    c.version = f.numero;
    c.ancho_px = f.ancho;
    c.alto_px = f.alto;
    c.rect = rect_de(el);
    c.cubrir = cubrir;
    c.alfa = false;
    return c;
}

}  // namespace

ExtrasEscena extras_traducidos() {
    ExtrasEscena x;
    x.titulo_vuelvo = idioma::traducir("Ahora vuelvo");
    x.pie = idioma::traducir("Directo hecho con Vornelle Kestrun");
    x.etiqueta_repeticion = idioma::traducir("Repetición");
    return x;
}

// Three digits are each doubled: "#fa0" grows from 0xFF to 0xFFAA to 0xFFAA00. The '#' may be left
// out. An empty string gives nothing, which callers take as a fallback colour or as no frame.
std::optional<std::uint32_t> leer_color(std::string_view t) {
    if (!t.empty() && t.front() == '#') t.remove_prefix(1);
    if (t.size() != 6 && t.size() != 3) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : t) {
        const int h = hex(c);
        if (h < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(h);
        if (t.size() == 3) v = v << 4 | static_cast<std::uint32_t>(h);
    }
    return v;
}

// With 5 minutes and 61500 ms gone, 300 - 61 leaves 239 seconds, shown as 3:59. From an hour up
// there are three parts, so 90 minutes start as 1:30:00. A start later than now counts as no time
// gone, and at zero the countdown disappears.
std::optional<std::string> texto_cuenta(std::uint32_t minutos, std::int64_t desde_ms, std::int64_t ahora_ms) {
    if (minutos == 0 || desde_ms == 0) return std::nullopt;
    const std::int64_t pasados = std::max<std::int64_t>(ahora_ms - desde_ms, 0) / 1000;
    const std::int64_t quedan = std::int64_t{minutos} * 60 - pasados;
    if (quedan <= 0) return std::nullopt;
    if (quedan < 3600) return fmt::format("{}:{:02}", quedan / 60, quedan % 60);
    return fmt::format("{}:{:02}:{:02}", quedan / 3600, quedan % 3600 / 60, quedan % 60);
}

// Lists the background colour, the background picture and then the visible elements in their own
// order. An element whose picture, camera, replay or alert isn't there is left out and the rest
// stay. Picture layers point into imagenes, so it must live until the composing ends.
std::vector<Capa> capas_de_escena(const ajustes::EscenaPropia& s, const ImagenesEscena& imagenes, const ExtrasEscena& x) {
    std::vector<Capa> r;
    r.push_back({Capa::Color{leer_color(s.fondo).value_or(kFondoEscena)}});
    if (!s.fondo_imagen.empty()) {
        if (auto it = imagenes.find(s.fondo_imagen); it != imagenes.end() && it->second) {
            auto c = imagen_de(s.fondo_imagen, *it->second);
            auto& im = std::get<Capa::Imagen>(c.forma);
            im.rect = {0, 0, 1, 1};
            im.cubrir = true;
            r.push_back(std::move(c));
        }
    }
    for (const auto& el : s.elementos) {
        if (!el.on) continue;
        if (el.tipo == "pantalla") {
            r.push_back({Capa::Pantalla{rect_de(el), recorte_de(el), el.recortar}});
        } else if (el.tipo == "imagen") {
            const auto it = imagenes.find(el.imagen);
            if (it == imagenes.end() || !it->second) continue;
            auto c = imagen_de(el.imagen, *it->second);
            auto& im = std::get<Capa::Imagen>(c.forma);
            im.rect = rect_de(el);
            im.recorte = recorte_de(el);
            im.redonda = el.redonda;
            im.marco = leer_color(el.marco);
            r.push_back(std::move(c));
        } else if (el.tipo == "camara") {
            const auto it = x.camaras.find(el.camara);
            if (it == x.camaras.end() || !it->second) continue;
            auto c = imagen_de_cuadro(el.camara, *it->second, el, true);
            c.redonda = el.redonda;
            c.marco = leer_color(el.marco);
            r.push_back({c});
        } else if (el.tipo == "repeticion") {
            if (!x.repeticion) continue;
            r.push_back({imagen_de_cuadro("repeticion", *x.repeticion, el, el.recortar)});
            // The letters are 5 percent of the box's height but at least 0.02: a height of 1 gives
            // 0.05, while 0.25 gives 0.0125 and so 0.02. The strip leaves 2 percent at each side
            // and is no taller than the box.
            const float tam = std::max(0.05f * el.alto, 0.02f);
            const Rectangulo caja{el.x + 0.02f * el.ancho, el.y + 0.02f * el.alto, 0.96f * el.ancho,
                                  std::min(el.alto, 1.6f * tam)};
            r.push_back({Capa::Texto{caja, x.etiqueta_repeticion, kColorRepeticion, tam, 2, true}});
        } else if (el.tipo == "texto") {
            r.push_back({Capa::Texto{rect_de(el), el.texto, leer_color(el.color).value_or(0xFFFFFF), el.tam, el.alinear,
                                     el.negrita}});
        } else if (el.tipo == "chat") {
            Capa::Chat c;
            c.rect = rect_de(el);
            c.mensajes = x.chat;
            c.tam = el.tam;
            c.color = leer_color(el.color).value_or(0xFFFFFF);
            c.opacidad = el.opacidad;
            c.segundos = el.segundos;
            c.burbujas = el.burbujas;
            c.logo = el.logo;
            c.color_nombres = el.color_nombres;
            c.fondo = el.fondo;
            r.push_back({std::move(c)});
        } else if (el.tipo == "alertas") {
            if (!x.alerta) continue;
            r.push_back({Capa::Alerta{x.alerta->plataforma, x.alerta->titulo, x.alerta->nombre, rect_de(el), el.tam,
                                      leer_color(el.color).value_or(0xFFFFFF), static_cast<float>(x.alerta->opacidad),
                                      el.fondo}});
        } else if (el.tipo == "vuelvo") {
            Capa::Cartel c;
            // The default title is filled in while drawing and not stored, so the element's text
            // stays blank in the set.
            c.titulo = en_blanco(el.texto) ? x.titulo_vuelvo : el.texto;
            c.mensaje = el.mensaje;
            c.cuenta = texto_cuenta(el.minutos, x.cuenta_desde_ms, x.ahora_ms);
            if (el.marca) c.pie = x.pie;
            c.rect = rect_de(el);
            r.push_back({std::move(c)});
        }
    }
    return r;
}

bool muestra_pantalla(const std::vector<std::string>& nombres, const directo::Escenas& escenas) {
    for (const auto& n : nombres) {
        const auto* s = video::buscar_escena(escenas, n);
        if (!s) continue;
        for (const auto& el : s->definicion.elementos)
            if (el.on && el.tipo == "pantalla") return true;
    }
    return false;
}

// Dropping an entry destroys its canvas, so pointers pintura gave to it are no longer good.
void limpiar_cache_capas(std::map<ClaveCapa, std::unique_ptr<Lienzo>>& cache, const std::vector<ClaveCapa>& en_uso) {
    std::erase_if(cache, [&](const auto& e) { return std::find(en_uso.begin(), en_uso.end(), e.first) == en_uso.end(); });
}

// Off the air the start is now, so the card stands still at its full time: 5 minutes stay at 5:00.
// On the air the start is set when the recorded scene is another one or has no time yet; later
// calls read the same value, so canvases of different sizes count together.
std::int64_t inicio_cuenta(Grabador& g, const std::string& escena, bool en_el_aire, std::int64_t ahora_ms) {
    if (!en_el_aire) return ahora_ms;
    auto c = g.cambio_escena.bloquear();
    if (c.envenenado()) return ahora_ms;
    if (c->escena != escena || c->desde_ms == 0) {
        c->escena = escena;
        c->desde_ms = ahora_ms;
    }
    return c->desde_ms;
}

}  // namespace replay::escena
