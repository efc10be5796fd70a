/*
 * Turns a followed channel and its previous state into a new state by asking the channel's
 * platform and reading the answer. revisar_plataforma takes channels off a shared queue, and
 * revisar_canal prepares each new state and passes it to the branch for the platform, which fills
 * in the live fields. A branch that returns false means a failed check, and then no new state
 * comes out at all. Twitch channels can be answered from a map that pedir_lote fetched beforehand,
 * under a limiter that outlives the single poll.
 */
#include "comunidad/socialvyr_revisar.hpp"

#include "comunidad/socialvyr_lista.hpp"

#include <algorithm>

#include "nucleo/fechas.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "social_config.hpp"

namespace socialvyr {

namespace {

// What the site's own pages say, whatever address the site is reached at.
constexpr std::string_view kCanonicoVideo = R"(<link rel="canonical" href="https://www.youtube.com/watch?v=)";
constexpr std::string_view kTituloOg = R"(<meta property="og:title" content=")";
constexpr std::string_view kEnlaceShort = "youtube.com/shorts/";

// The compiled value serves unless the environment variable is set and not empty. Trailing slashes
// are dropped because callers append paths that begin with one.
std::string ajuste(const char* variable, const char* compilada) {
    std::string v = compilada;
    if (auto e = plataforma::entorno()->variable(variable); e && !e->empty()) v = *e;
    while (!v.empty() && v.back() == '/') v.pop_back();
    return v;
}

// A value that is no object, an absent key and a field of another type all give none, so remote
// answers can be probed without get throwing.
std::optional<std::string> cadena_en(const Json& o, const char* clave) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(clave);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The stamp changes once a minute, so an image cached under an older address is not shown again:
// 125 s gives "?t=2".
std::string con_minuto(std::string_view login, std::int64_t ahora) {
    return previa_twitch(login) + "?t=" + std::to_string(ahora / 60);
}

// Fails only when pedir_kick brings no JSON. An answer without a livestream object is a successful
// check of a channel that is not live, and leaves `e` as revisar_canal prepared it.
bool revisar_kick(const Canal& c, EstadoCanal& e) {
    auto r = pedir_kick(c.id);
    const Json* j = std::get_if<Json>(&r);
    if (!j) return false;
    if (!j->is_object()) return true;
    auto it = j->find("livestream");
    if (it == j->end() || !it->is_object()) return true;
    const Json& d = *it;
    e.directo = true;
    e.titulo = cadena_en(d, "session_title").value_or("");
    if (auto cs = d.find("categories"); cs != d.end() && cs->is_array() && !cs->empty())
        e.juego = cadena_en((*cs)[0], "name").value_or("");
    // Only an https address is kept. A thumbnail that is not an object ends up as none through
    // cadena_en.
    if (auto m = d.find("thumbnail"); m != d.end()) {
        auto url = cadena_en(*m, "url");
        if (url && url->size() >= 8 && nucleo::texto::empieza_por(*url, "https://")) e.miniatura = url;
    }
    return true;
}

// The live page and the video feed each have their own interval. Failing to load the page fails
// the whole check, while a failed feed does not.
bool revisar_youtube(const Canal& c, const EstadoCanal& previo, EstadoCanal& e, std::int64_t ahora,
                     const OpcionesRevision& o) {
    const std::int64_t referencia = previo.mirado_directo > 0 ? previo.mirado_directo : previo.mirado;
    const auto id = nucleo::http::codificar(c.id);
    // The page is loaded on the first check, after a failure, or once the last look is more than
    // 539 s old: at 539 s the previous answer is still reused, at 540 s it is not.
    if (previo.mirado == 0 || previo.fallo || ahora - referencia > kEntrePaginasDirecto) {
        // A page past its bound is not read as if it ended there: its end may hold the markers.
        auto pagina = pagina_youtube_entera("channel/" + id + "/live", kLimitePagina, o.tiempo);
        if (!pagina) return false;
        if (auto d = directo_de_pagina(*pagina)) {
            e.directo = true;
            e.video_directo = d->video;
            e.titulo = d->titulo;
            e.miniatura = direccion_imagenes_youtube() + "/vi/" + d->video + "/hqdefault_live.jpg";
        }
    } else {
        e.directo = previo.directo;
        e.titulo = previo.titulo;
        e.miniatura = previo.miniatura;
        e.video_directo = previo.video_directo;
        // Keeps the instant of the last real page load. Storing the current time here would let
        // frequent polls put off the next load again and again.
        e.mirado_directo = referencia;
    }
    // mirado_videos moves only when a feed was read, so after a failure the feed is due again at
    // the next check.
    if (ahora - previo.mirado_videos > kEntreFeeds) {
        // A feed that failed (or ran past its bound) keeps the videos known so far.
        if (auto feed = pagina_youtube_entera("feeds/videos.xml?channel_id=" + id, kLimiteFeed, o.tiempo)) {
            e.videos = videos_de_feed(*feed);
            e.mirado_videos = ahora;
        }
    }
    return true;
}

// With a batch map no request is made: a login in the map is live and an absent one is not.
// Without a map, the status of a HEAD request for the preview image decides.
bool revisar_twitch(const Canal& c, const EstadoCanal& previo, EstadoCanal& e, std::int64_t ahora, const MapaLote* lote,
                    const OpcionesRevision& o) {
    if (lote) {
        if (auto it = lote->find(c.id); it != lote->end()) {
            e.directo = true;
            e.titulo = it->second.first;
            e.juego = it->second.second;
            e.miniatura = con_minuto(c.id, ahora);
        }
        return true;
    }
    auto p = cliente_http(false);
    p.metodo = "HEAD";
    p.url = previa_twitch(c.id);
    p.tiempo_total = o.tiempo;
    auto r = nucleo::http::enviar(p);
    if (!r) return false;
    if (r->estado == 200) {
        e.directo = true;
        // The probe says nothing about title or game, so those of a stream that was already live
        // are carried over.
        if (previo.directo) {
            e.titulo = previo.titulo;
            e.juego = previo.juego;
        }
        e.miniatura = con_minuto(c.id, ahora);
        return true;
    }
    // A redirect or a 404 is a valid "not live". Other statuses, such as 500, count as a failed
    // check.
    return (r->estado >= 300 && r->estado <= 399) || r->estado == 404;
}

}  // namespace

std::string direccion_imagenes_youtube() { return ajuste("KESTRUN_SOCIAL_YOUTUBE_IMG_URL", kSocialYoutubeImgUrl); }
std::string direccion_imagenes_twitch() { return ajuste("KESTRUN_SOCIAL_TWITCH_IMG_URL", kSocialTwitchImgUrl); }

std::string previa_twitch(std::string_view login) {
    return direccion_imagenes_twitch() + "/previews-ttv/live_user_" + std::string(login) + "-440x248.jpg";
}

// Adds to `mapa` without clearing it, so successive batches build up one map. A login without
// title or game still enters with empty texts, since being present is what marks it as live.
bool leer_lote(const Json& respuesta, MapaLote& mapa) {
    if (!respuesta.is_object()) return false;
    auto en = respuesta.find("en");
    if (en == respuesta.end() || !en->is_object()) return false;
    for (const auto& [login, valor] : en->items()) {
        const Json& v = valor;
        auto corto = [&v](const char* clave) { return nucleo::utf8::primeros(cadena_en(v, clave).value_or(""), kMaxTextoLote); };
        mapa[nucleo::texto::minusculas(login)] = std::pair{corto("t"), corto("j")};
    }
    return true;
}

// An empty map and none differ: the first says that nobody is live, the second makes
// revisar_twitch probe each channel.
std::optional<MapaLote> pedir_lote(Limitador& l, const std::vector<std::string>& ids) {
    if (ids.empty() || direccion_script().empty()) return std::nullopt;
    const std::int64_t x = nucleo::reloj::segundos_utc();
    {
        std::lock_guard g(l.candado);
        // After a success at 1000 the next request is allowed from 1480; after a failure at 1000,
        // from 2800. The lock is released before the requests, so it is not held while the network
        // answers.
        if (x < l.no_antes || x - l.ultimo_exito < kEntreLotes) return std::nullopt;
    }
    MapaLote mapa;
    for (std::size_t i = 0; i < ids.size(); i += kPorLote) {
        std::string canales;
        // 250 ids go out as 0 to 99, 100 to 199 and 200 to 249, with a comma before each id but
        // the batch's first.
        for (std::size_t k = i; k < std::min(ids.size(), i + kPorLote); ++k) {
            if (k > i) canales += ',';
            canales += ids[k];
        }
        auto r = pedir_script(url_script("canales", canales));
        if (!r || !leer_lote(*r, mapa)) {
            std::lock_guard g(l.candado);
            l.no_antes = x + kTrasFalloLote;
            // The batches already read are dropped too: in a partial map, the live channels of the
            // others would pass for offline.
            return std::nullopt;
        }
    }
    std::lock_guard g(l.candado);
    l.ultimo_exito = x;
    return mapa;
}

// None means not live. The page must name a video in its canonical link, carry the live marker and
// lack the upcoming one.
std::optional<Directo> directo_de_pagina(std::string_view pagina) {
    auto video = extraer_entre(pagina, kCanonicoVideo, '"');
    if (!video || video->size() != 11) return std::nullopt;
    if (pagina.find(R"("isLiveNow":true)") == std::string_view::npos) return std::nullopt;
    if (pagina.find(R"("isUpcoming":true)") != std::string_view::npos) return std::nullopt;
    // The id goes into an image address: only the site's own id characters are taken.
    if (!id_video_valido(*video)) return std::nullopt;
    Directo d;
    d.video = std::move(*video);
    if (auto t = extraer_entre(pagina, kTituloOg, '"')) d.titulo = desescapar_html(*t);
    return d;
}

std::optional<Video> siguiente_video(std::string_view& resto) {
    constexpr std::string_view kEntrada = "<entry>";
    while (true) {
        const auto i = resto.find(kEntrada);
        if (i == std::string_view::npos) {
            resto = {};
            return std::nullopt;
        }
        // An entry's text runs from its marker to the next one, or to the end of the feed. `resto`
        // is moved on before the entry is judged, so skipping a Short or an invalid id cannot loop
        // on the same entry.
        resto.remove_prefix(i + kEntrada.size());
        const auto fin = resto.find(kEntrada);
        const auto pieza = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin);
        if (pieza.find(kEnlaceShort) != std::string_view::npos) continue;
        auto id = extraer_entre(pieza, "<yt:videoId>", '<');
        if (!id || !id_video_valido(*id)) continue;
        Video v;
        v.id = std::move(*id);
        // An unreadable date becomes 0, which sorts last and is too old for a notice in avisos_de.
        if (auto f = extraer_entre(pieza, "<published>", '<'))
            v.fecha = nucleo::fechas::segundos_rfc3339(*f).value_or(0);
        if (auto t = extraer_entre(pieza, "<title>", '<')) v.titulo = desescapar_html(*t);
        return v;
    }
}

std::vector<Video> videos_de_feed(std::string_view feed) {
    std::vector<Video> r;
    while (auto v = siguiente_video(feed)) r.push_back(std::move(*v));
    // Sorting before the cut keeps the newest videos wherever they stood in the feed.
    std::stable_sort(r.begin(), r.end(), [](const Video& a, const Video& b) { return a.fecha > b.fecha; });
    if (r.size() > kMaxVideos) r.resize(kMaxVideos);
    return r;
}

std::optional<EstadoCanal> revisar_canal(const Canal& canal, const EstadoCanal& previo, const MapaLote* lote,
                                         const OpcionesRevision& o) {
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    EstadoCanal e;
    // The videos, their instant and the end of the last stream are carried over, since a check
    // that does not look at them would otherwise erase them.
    e.videos = previo.videos;
    e.mirado = ahora;
    // revisar_youtube puts the older instant back when it reuses the previous live answer.
    e.mirado_directo = ahora;
    e.mirado_videos = previo.mirado_videos;
    e.fin = previo.fin;
    // An id that breaks its platform's rules never reaches an address.
    if (!id_valido(canal.plataforma, canal.id)) return std::nullopt;
    bool bien = false;
    if (canal.plataforma == "kick") bien = revisar_kick(canal, e);
    else if (canal.plataforma == "youtube") bien = revisar_youtube(canal, previo, e, ahora, o);
    else if (canal.plataforma == "twitch") bien = revisar_twitch(canal, previo, e, ahora, lote, o);
    if (!bien) return std::nullopt;
    return e;
}

void revisar_plataforma(ColaPlataforma& cola, const MapaLote* lote, const std::function<void(ResultadoCanal)>& enviar,
                        const OpcionesRevision& o) {
    while (true) {
        std::optional<Tarea> t;
        {
            // The lock covers only the taking of a task, so several workers can check channels at
            // the same time.
            std::lock_guard l(cola.candado);
            if (cola.tareas.empty()) return;
            t = std::move(cola.tareas.front());
            cola.tareas.pop_front();
        }
        auto nuevo = revisar_canal(t->canal, t->previo, lote, o);
        // Worked out before the moves below empty the channel.
        const bool sin_peticion = t->canal.plataforma == "twitch" && lote;
        enviar(ResultadoCanal{std::move(t->canal), std::move(t->previo), std::move(nuevo)});
        if (!sin_peticion) nucleo::reloj::dormir(kPausaEntreCanales);
    }
}

}  // namespace socialvyr
