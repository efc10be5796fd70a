#include "movil/datos.hpp"

#include <algorithm>
#include <charconv>

#include "movil/servidor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace movil {

std::string lista_juegos(std::vector<JuegoMovil> juegos) {
    std::erase_if(juegos, [](const JuegoMovil& j) { return !j.instalado; });
    std::vector<std::pair<std::string, const JuegoMovil*>> orden;
    orden.reserve(juegos.size());
    for (const auto& j : juegos) orden.emplace_back(nucleo::texto::minusculas(j.nombre), &j);
    std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) {
        const auto &ja = *a.second, &jb = *b.second;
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

std::optional<std::string_view> parametro(std::string_view consulta, std::string_view nombre) {
    while (true) {
        auto fin = consulta.find('&');
        std::string_view pieza = consulta.substr(0, fin);
        if (auto igual = pieza.find('='); igual != std::string_view::npos && pieza.substr(0, igual) == nombre)
            return pieza.substr(igual + 1);
        if (fin == std::string_view::npos) return std::nullopt;
        consulta.remove_prefix(fin + 1);
    }
}

namespace {

std::optional<Nivel> leer_nivel(std::string_view consulta, std::string_view nivel, std::string_view carga) {
    auto v = parametro(consulta, nivel);
    if (!v) return std::nullopt;
    std::string_view s = *v;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    unsigned n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc{} || p != s.data() + s.size() || n > 100) return std::nullopt;
    return Nivel{static_cast<std::uint8_t>(n), parametro(consulta, carga) == std::optional<std::string_view>("1")};
}

class SinFuentes final : public Fuentes {
public:
    std::string lista_juegos() override { return "[]"; }
    std::optional<std::string> leer_previa(const std::string&) override { return std::nullopt; }
    std::vector<MensajeMovil> mensajes_chat() override { return {}; }
    void poner_bateria(const std::string&, const std::string&, const InformeBateria&) override {}
    void quitar_bateria(const std::string&) override {}
};

}  // namespace

InformeBateria leer_baterias(std::string_view objetivo) {
    auto q = objetivo.find('?');
    std::string_view consulta = q == std::string_view::npos ? std::string_view{} : objetivo.substr(q + 1);
    return {leer_nivel(consulta, "m", "mc"), leer_nivel(consulta, "p", "pc")};
}

std::shared_ptr<Fuentes> sin_fuentes() { return std::make_shared<SinFuentes>(); }

void anotar_bateria(Estado& e, const std::string& id, const InformeBateria& informe) {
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
