/*
 * Gives a settings test a temporary folder as APPDATA, a fake autostart and a capture of
 * diagnostic lines. SetUp installs these process-wide before the test body runs, and TearDown puts
 * the earlier capture back and clears the platform hooks. The path helpers build on the same
 * folder, so files a test writes through them land under the APPDATA set here.
 */
#pragma once
// A temporary data folder and clean process-wide state for each settings test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/arranque.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/prueba/arranque_falso.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "supabase/supabase.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_configuracion {

namespace fs = std::filesystem;

class Base : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<plataforma::prueba::ArranqueFalso> arranque =
        std::make_shared<plataforma::prueba::ArranqueFalso>();
    std::vector<std::string> lineas;
    // The settings state general.json is read and changed through.
    std::shared_ptr<configuracion::Estado> ajustes = std::make_shared<configuracion::Estado>();
    // The backend client's state: the sending switch and the remote configuration.
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();

    void SetUp() override {
        ::setenv("APPDATA", tmp.ruta().c_str(), 1);
        plataforma::fijar_arranque(arranque);
        // The returned list is dropped, so reports of damaged files left by an earlier test do not
        // count in this one.
        nucleo::tomar_danados();
        idioma::poner_idioma("es");
        // The lambda keeps this, so the capture has to be undone in TearDown, while lineas still
        // exists.
        anterior_ = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
    }

    void TearDown() override {
        nucleo::capturar_diag(anterior_);
        // SetUp does not set this hook or the ones for energy, cameras, environment and actions.
        // They are cleared here for tests that install their own.
        plataforma::prueba::fijar_renombrar(nullptr);
        plataforma::fijar_arranque(nullptr);
        plataforma::fijar_energia(nullptr);
        plataforma::fijar_camaras(nullptr);
        plataforma::fijar_entorno(nullptr);
        plataforma::fijar_acciones(nullptr);
        idioma::poner_idioma("es");
        ::unsetenv("APPDATA");
    }

    fs::path datos() const { return tmp.ruta() / nucleo::kIdentificador; }
    fs::path general() const { return datos() / "general.json"; }

private:
    nucleo::CapturaDiag anterior_;
};

}  // namespace prueba_configuracion
