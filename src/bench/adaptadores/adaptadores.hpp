#pragma once
// The benchmark state as the other areas' capabilities.
#include <memory>

#include "bench/estado.hpp"
#include "contribuir/capacidades.hpp"
#include "fps/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "tiendas/capacidades.hpp"

namespace bench::adaptadores {

// Whether a benchmark is running, for the save engine, the disk measurement and the frame-rate
// capture.
class PruebaEnCurso final : public savevyr::PruebaEnCurso,
                            public diskvyr::PruebaEnCurso,
                            public fps::PruebaEnCurso,
                            public puente::DeArea {
public:
    explicit PruebaEnCurso(std::shared_ptr<const Estado> estado) : DeArea("bench"), estado_(std::move(estado)) {}
    bool prueba_en_curso() override;

private:
    std::shared_ptr<const Estado> estado_;
};

// The stored community runs and lab results as the contributions choose among them.
class ResultadosParaContribuir final : public contribuir::ResultadosBench, public puente::DeArea {
public:
    ResultadosParaContribuir() : DeArea("bench") {}
    std::vector<contribuir::ResultadoBench> resultados(std::string_view apodo) override;
    void fijar_no_mejora(const std::map<std::uint64_t, bool>& no_mejora) override;
    std::vector<contribuir::LabBench> labs(std::string_view apodo) override;
    void fijar_no_mejora_labs(const std::map<std::uint64_t, bool>& no_mejora) override;
    void marcar_enviados(const std::vector<std::uint64_t>& resultados, const std::vector<std::uint64_t>& labs) override;
};

}  // namespace bench::adaptadores
