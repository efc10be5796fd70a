#pragma once
// A fixture PC for the requirements: a fixed hardware record, and a comparison by memory alone,
// enough to tell the levels apart. Handed to the application object in place of the hardware
// area's record and the community area's comparison.
#include <cstdint>
#include <optional>
#include <string>

#include "fichas/capacidades.hpp"
#include "fichas/estado.hpp"
#include "puente/conexiones.hpp"

namespace apoyo {

class EquipoFijo final : public requisitos::Equipo, public puente::DeArea {
public:
    EquipoFijo() : DeArea("hw") {}
    std::optional<requisitos::Hw> leer_hw() override {
        return requisitos::Hw{"Intel Core i5-12600K", "NVIDIA GeForce RTX 3060", 16.0f, 12.0f, "", 0};
    }
};

class ComparacionFija final : public comunidad::Comparacion, public puente::DeArea {
public:
    ComparacionFija() : DeArea("comunidad") {}
    // The application whose requirements cache a detail reads; set once the application exists.
    fichas::Estado* fichas = nullptr;
    std::optional<std::uint32_t> puntuar_pieza(const std::string&) override { return 20000; }
    std::optional<std::uint32_t> puntuar_cpu(const std::string&) override { return 20000; }
    std::string veredicto_requisitos(const comunidad::PerfilEquipo& p, const comunidad::Entrada& e) override {
        if (!e.minimo && !e.recomendado) return "sin_datos";
        if (e.recomendado && e.recomendado->ram_gb && p.ram_gb >= *e.recomendado->ram_gb) return "recomendado";
        if (e.minimo && e.minimo->ram_gb && p.ram_gb >= *e.minimo->ram_gb) return "minimo";
        return "no";
    }
    std::optional<comunidad::Detalle> comparar_requisitos(const std::string& id) override {
        if (!fichas) return std::nullopt;
        auto g = requisitos::cache_requisitos(*fichas);
        auto it = g->mapa.find(id);
        if (it == g->mapa.end()) return std::nullopt;
        return comunidad::Detalle{veredicto_requisitos({std::nullopt, std::nullopt, 16.0f, 12.0f}, it->second), it->second.minimo,
                                 it->second.recomendado};
    }
};

}  // namespace apoyo
