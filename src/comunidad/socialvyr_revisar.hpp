#pragma once
// Whether a followed channel is live and what it posted: Kick through its channel API, YouTube
// through the channel's live page and video feed, Twitch through one batch request of the social
// script for the whole list (kept rare by a limiter) or else a HEAD probe of the stream's preview.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comunidad/socialvyr_canales.hpp"
#include "comunidad/socialvyr_estado.hpp"

namespace socialvyr {

inline constexpr std::size_t kLimiteFeed = 524'288;
inline constexpr std::size_t kPorLote = 100;
inline constexpr std::size_t kMaxTextoLote = 200;
inline constexpr std::int64_t kEntreLotes = 480;
inline constexpr std::int64_t kTrasFalloLote = 1'800;
inline constexpr std::int64_t kEntrePaginasDirecto = 539;
inline constexpr std::int64_t kEntreFeeds = 899;

// YouTube's image host and Twitch's static image host: build settings, overridden at run time by
// KESTRUN_SOCIAL_YOUTUBE_IMG_URL and KESTRUN_SOCIAL_TWITCH_IMG_URL.
std::string direccion_imagenes_youtube();
std::string direccion_imagenes_twitch();

// The address of a Twitch channel's stream preview (without the minute stamp).
std::string previa_twitch(std::string_view login);

// Lower-case login to the live stream's (title, game).
using MapaLote = std::unordered_map<std::string, std::pair<std::string, std::string>>;

// When the batch request may be made again; both Unix seconds, 0 at start. Owned by the area.
struct Limitador {
    std::mutex candado;
    std::int64_t ultimo_exito = 0;
    std::int64_t no_antes = 0;
};

// One batch answer's live channels added to `mapa`; false when the answer is not of the form.
bool leer_lote(const Json& respuesta, MapaLote& mapa);

// The live Twitch channels of `ids`, in batches of 100; none when the limiter holds the request
// back or any batch failed (which holds it back 1,800 s).
std::optional<MapaLote> pedir_lote(Limitador& l, const std::vector<std::string>& ids);

// What a live page says: live (with the video id and title) or not.
struct Directo {
    std::string video;
    std::string titulo;
};
std::optional<Directo> directo_de_pagina(std::string_view pagina);

// Takes the next usable video out of the feed's remaining entries; none when none is left.
// `resto` starts as the whole feed and is consumed entry by entry.
std::optional<Video> siguiente_video(std::string_view& resto);
// The feed's videos, newest first (equal dates in feed order), at most 15.
std::vector<Video> videos_de_feed(std::string_view feed);

struct OpcionesRevision {
    std::chrono::milliseconds tiempo{15'000};  // every request's time-out
};

// The channel's new state from the previous one, or none when the check failed. `lote` is the
// poll's batch map, when it has one. Blocking: at most two requests.
std::optional<EstadoCanal> revisar_canal(const Canal& canal, const EstadoCanal& previo, const MapaLote* lote,
                                         const OpcionesRevision& o = {});

// One channel waiting for its check in a poll, with the state it had.
struct Tarea {
    Canal canal;
    EstadoCanal previo;
};

// A check's outcome: the new state, or none when the check failed.
struct ResultadoCanal {
    Canal canal;
    EstadoCanal previo;
    std::optional<EstadoCanal> nuevo;
};

// One platform's channels of a poll, shared by its workers.
struct ColaPlataforma {
    std::mutex candado;
    std::deque<Tarea> tareas;
};

inline constexpr std::chrono::milliseconds kPausaEntreCanales{250};

// A poll's worker: takes channels from the front of the queue until it is empty, checks each and
// hands its outcome to `enviar`, pausing 250 ms after each channel that needed a request.
void revisar_plataforma(ColaPlataforma& cola, const MapaLote* lote, const std::function<void(ResultadoCanal)>& enviar,
                        const OpcionesRevision& o = {});

}  // namespace socialvyr
