/*
 * Builds the JSON texts for the phone's game list and chat, and passes battery reports on to the
 * sources held in the shared state. The two list functions work only on what they are given, while
 * the battery path takes a lock and looks the phone up in the settings. The do-nothing sources
 * answer with empty results, so callers need no special case for them.
 */
#include "movil/datos.hpp"

#include <algorithm>

#include "movil/servidor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace movil {

std::string lista_juegos(std::vector<JuegoMovil> juegos) {
    // `orden` below keeps pointers into `juegos`, so the removal comes first and the vector must
    // not change afterwards.
    std::erase_if(juegos, [](const JuegoMovil& j) { return !j.instalado; });
    std::vector<std::pair<std::string, const JuegoMovil*>> orden;
    orden.reserve(juegos.size());
    for (const auto& j : juegos) orden.emplace_back(nucleo::texto::minusculas(j.nombre), &j);
    std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) {
        const auto &ja = *a.second, &jb = *b.second;
        // A game with a last-played time goes before one without: times 200, none, 300 come out as
        // 300, 200, none.
        if (ja.ultima_vez.has_value() != jb.ultima_vez.has_value()) return ja.ultima_vez.has_value();
        if (ja.ultima_vez && *ja.ultima_vez != *jb.ultima_vez) return *ja.ultima_vez > *jb.ultima_vez;
        return a.first < b.first;
    });
    Json lista = Json::array();
    for (std::size_t i = 0; i < orden.size() && i < kMaxJuegos; ++i) {
        Json j = Json::object();
        j["id"] = orden[i].second->id;
        j["nombre"] = orden[i].second->nombre;
        lista.push_back(std::move(j));
    }
    return nucleo::json::escribir(lista);
}

std::string lista_chat(const std::vector<MensajeMovil>& mensajes) {
    Json lista = Json::array();
    // With 60 messages and a limit of 50 the start is 10; testing the size first keeps the
    // unsigned subtraction from wrapping.
    std::size_t desde = mensajes.size() > kMaxChat ? mensajes.size() - kMaxChat : 0;
    for (std::size_t i = desde; i < mensajes.size(); ++i) {
        Json m = Json::object();
        m["plataforma"] = mensajes[i].plataforma;
        m["autor"] = mensajes[i].autor;
        m["color"] = mensajes[i].color;
        m["texto"] = mensajes[i].texto;
        lista.push_back(std::move(m));
    }
    Json r = Json::object();
    r["lista"] = std::move(lista);
    return nucleo::json::escribir(r);
}

namespace {

class SinFuentes final : public Fuentes {
public:
    std::string lista_juegos() override { return "[]"; }
    std::optional<std::string> leer_previa(const std::string&) override { return std::nullopt; }
    std::vector<MensajeMovil> mensajes_chat() override { return {}; }
    void poner_bateria(const std::string&, const std::string&, const InformeBateria&) override {}
    void quitar_bateria(const std::string&) override {}
};

}  // namespace

std::shared_ptr<Fuentes> sin_fuentes() { return std::make_shared<SinFuentes>(); }

void anotar_bateria(Estado& e, const std::string& id, const InformeBateria& informe) {
    // Held through the call to the sources, so two reports are applied one after the other.
    std::lock_guard g(e.cerrojo_baterias);
    if (!informe.movil && !informe.mando) return e.fuentes->quitar_bateria(id);
    std::string nombre;
    for (const auto& m : leer_ajustes(e.vinculo.ajustes).moviles)
        if (m.id == id) {
            nombre = m.nombre;
            break;
        }
    e.fuentes->poner_bateria(id, nombre, informe);
}

}  // namespace movil
