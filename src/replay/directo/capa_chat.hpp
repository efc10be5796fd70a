#pragma once
// The chat box of a stream: the recent chat messages that the user's filter lets through, with
// each platform's label and the author's colour, as the scene drawing and the stream page read
// them. The video thread asks for them on every frame, so the list is kept and shared until the
// messages or the filter change.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puente/conexiones.hpp"
#include "replay/capacidades.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo_ajustes.hpp"

namespace replay {
struct Grabador;
}

namespace replay::chat {

// Whether a word (already lower-cased and stripped of the punctuation around it) is a link.
bool es_enlace(std::string_view palabra);
// Whether a message passes every switched-on part of the filter.
bool pasa_filtro(const MensajeChat& m, const ajustes::FiltroChat& f);
// The messages that pass, in their order.
std::vector<MensajeChat> filtrar(const std::vector<MensajeChat>& mensajes, const ajustes::FiltroChat& f);
// "#rrggbb" (or "rrggbb") as 0xRRGGBB; nothing for any other text.
std::optional<std::uint32_t> leer_color(std::string_view texto);

// The chat box settings of the scene set in force; nothing before one was applied.
std::optional<ajustes::Chat> ajustes_capa(Grabador& g);

// The last list built, with what it was built from.
struct CacheCapa {
    std::mutex m;
    ListaCapaChat lista;
    ajustes::FiltroChat filtro;
    std::map<std::string, std::string> etiquetas;
    std::uint64_t cambios = 0;
};

// The chat box's lines; the same shared list while neither the messages nor the filter moved.
ListaCapaChat capa_chat(Grabador& g, CacheCapa& cache);

// The chat box as the recorder's scene drawing asks for it.
class CapaDelChat final : public replay::CapaChat, public puente::DeArea {
public:
    // The recorder holds this object: a reference back, not an owner.
    explicit CapaDelChat(Grabador& g) : DeArea("replay/directo"), g_(g) {}
    ListaCapaChat capa_chat() override { return chat::capa_chat(g_, cache_); }

private:
    Grabador& g_;
    CacheCapa cache_;
};

}  // namespace replay::chat
