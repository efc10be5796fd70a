#pragma once
// This PC against a game's system requirements: the scores of its graphics card and processor,
// the test of one requirement set, the verdict over both sets, and the comparison of one game of
// the requirements cache. The frame-rate estimate and the emulator community use the same scores.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fichas/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace comunidad {

// The graphics score of a model name: the highest the name gives, four fifths of it for a laptop
// part (the NVIDIA T-series workstation parts excepted: their laptop names are their only names).
std::optional<std::uint32_t> puntuar_pieza(std::string_view modelo);
// The processor score of a model name: the highest the name gives.
std::optional<std::uint32_t> puntuar_cpu(std::string_view modelo);

enum class Cumple { no, si, indeciso };

// One requirement set against this PC, its memory limits scaled by `factor_memoria` and its
// scores by `factor_puntos`. A score this PC lacks leaves the set undecided unless another part
// already fails.
Cumple cumple_requisitos(const PerfilEquipo& pc, const requisitos::Req& req, float factor_memoria, float factor_puntos);

// "recomendado", "minimo", "no" or "sin_datos". Without a decided minimum set, half the
// recommended memory and 0.6 of its scores stand for it.
std::string veredicto_requisitos(const PerfilEquipo& pc, const Entrada& entrada);

// This PC's four numbers from its hardware record.
PerfilEquipo perfil_de(const requisitos::Hw& hw);

// The comparison the commands and the other areas ask for: this PC's record through `equipo`,
// the game's sets through the requirements cache of `estado`.
class Comparador final : public Comparacion, public puente::DeArea {
public:
    Comparador(std::shared_ptr<requisitos::Equipo> equipo, std::shared_ptr<fichas::Estado> estado)
        : DeArea("comunidad"), equipo_(std::move(equipo)), estado_(std::move(estado)) {}
    std::optional<std::uint32_t> puntuar_pieza(const std::string& modelo) override;
    std::optional<std::uint32_t> puntuar_cpu(const std::string& modelo) override;
    std::string veredicto_requisitos(const PerfilEquipo& perfil, const Entrada& entrada) override;
    std::optional<Detalle> comparar_requisitos(const std::string& id) override;

private:
    std::shared_ptr<requisitos::Equipo> equipo_;
    std::shared_ptr<fichas::Estado> estado_;
};

}  // namespace comunidad
