/*
 * Swaps the process-wide environment, protection and diagnostic capture for doubles in SetUp and
 * withdraws them in TearDown, so a test keeps its settings under its own temporary folder. A
 * derived fixture that overrides SetUp has to call this one first, because the paths and the
 * captured lines depend on it.
 */
#pragma once
// A fixture for the phone remote: a temporary data folder, the fake clock, a protection double
// and captured diagnostics.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "movil/ajustes.hpp"
#include "movil/sello.hpp"
#include "movil/vinculo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"

namespace prueba_movil {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Maquina : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<plataforma::prueba::ProteccionFalsa> proteccion =
        std::make_shared<plataforma::prueba::ProteccionFalsa>();
    std::vector<std::string> lineas;
    std::mutex m_lineas;
    movil::EstadoVinculo estado;

    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
            std::map<std::string, std::string>{{"APPDATA", (tmp / "roaming").string()},
                                               {"LOCALAPPDATA", (tmp / "local").string()}}));
        plataforma::fijar_proteccion(proteccion);
        nucleo::tomar_danados();
        // The lambda holds this fixture's address, so it must not stay installed after the
        // fixture; the earlier capture is kept for TearDown.
        anterior_ = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(m_lineas);
            lineas.push_back(l);
        });
    }
    void TearDown() override {
        // Goes first, while the vector and mutex that the lambda writes to still exist.
        nucleo::capturar_diag(anterior_);
        plataforma::fijar_proteccion(nullptr);
        plataforma::fijar_entorno(nullptr);
    }

    fs::path datos() const { return tmp / "roaming" / nucleo::kIdentificador; }
    fs::path archivo() const { return datos() / movil::kArchivoAjustes; }

    // Returns a copy made under the lock, so the caller can walk it while another thread adds
    // lines.
    std::vector<std::string> todas_las_lineas() {
        std::lock_guard g(m_lineas);
        return lineas;
    }

private:
    nucleo::CapturaDiag anterior_;
};

}  // namespace prueba_movil
