#pragma once
// The frame-rate area as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "fps/medicion.hpp"
#include "hw/gpu_extra.hpp"
#include "puente/conexiones.hpp"

namespace fps::adaptadores {

// The live sensor reading's frame rate, from the capture that follows the running games. The
// reader is made before the capture (the capture's sampler reads its temperatures), so the
// capture is handed over once it exists; until then no capture runs. Held weakly: the capture's
// sampler holds this reader.
class TablaDeLaCaptura final : public gpu_extra::Capturas, public puente::DeArea {
public:
    TablaDeLaCaptura() : DeArea("fps") {}
    void fijar(std::shared_ptr<fps::Capturas> c);
    std::optional<gpu_extra::TablaFps> tabla() override;

private:
    std::mutex m_;
    std::weak_ptr<fps::Capturas> c_;
};

// The session watcher's running games measured by the frame-rate capture.
class MedidaDeFotogramas final : public sesiones::Fps, public puente::DeArea {
public:
    explicit MedidaDeFotogramas(std::shared_ptr<fps::Capturas> c) : DeArea("fps"), c_(std::move(c)) {}
    void fps_medir(const std::vector<std::string>& en_marcha) override { c_->medir(en_marcha); }

private:
    std::shared_ptr<fps::Capturas> c_;
};

// The frame capture's preload put into the programs the library starts, while the feature is on
//.
class PrecargaDeFotogramas final : public biblioteca::EntornoLanzamiento, public puente::DeArea {
public:
    explicit PrecargaDeFotogramas(std::filesystem::path gl) : DeArea("fps"), gl_(std::move(gl)) {}
    std::vector<std::pair<std::string, std::string>> entorno_lanzamiento() override;

private:
    std::filesystem::path gl_;
};

}  // namespace fps::adaptadores
