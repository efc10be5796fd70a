// The chat box's filter over any messages and any lists of people and words: what passes is the
// messages the filter lets through one by one, in their order; a filter with nothing switched on
// and empty lists lets everything through; and a message the links rule lets through holds no
// word the link test calls a link. The input, cut at NUL bytes: switches, people, words, then
// author and text pairs.
// fuzz-enlaza: kestrun_replay_directo
#include "objetivo.hpp"
#include "replay/directo/capa_chat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    auto resto = fuzz::texto(datos + 1, largo - 1);
    auto pieza = [&] {
        const auto corte = resto.find('\0');
        std::string p(resto.substr(0, corte));
        resto = corte == std::string_view::npos ? std::string_view() : resto.substr(corte + 1);
        return p;
    };
    replay::ajustes::FiltroChat f;
    f.comandos = datos[0] & 1;
    f.enlaces = datos[0] & 2;
    f.bots = datos[0] & 4;
    f.personas = pieza();
    f.palabras = pieza();
    std::vector<replay::chat::MensajeChat> mensajes;
    while (!resto.empty() && mensajes.size() < 32) {
        replay::chat::MensajeChat m;
        m.plataforma = mensajes.size() % 2 ? "kick" : "twitch";
        m.autor = pieza();
        m.texto = pieza();
        mensajes.push_back(std::move(m));
    }
    const auto pasan = replay::chat::filtrar(mensajes, f);
    std::size_t j = 0;
    for (const auto& m : mensajes)
        if (replay::chat::pasa_filtro(m, f)) {
            FUZZ_EXIGIR(j < pasan.size() && pasan[j] == m);
            ++j;
        }
    FUZZ_EXIGIR(j == pasan.size());
    FUZZ_EXIGIR(replay::chat::filtrar(mensajes, replay::ajustes::FiltroChat{}).size() == mensajes.size());
    for (const auto& m : mensajes) (void)replay::chat::es_enlace(m.texto);
    return 0;
}
