#pragma once
// A fixture machine with its data folder, clean settings state and a fake start-up entry, for
// the tests of the settings copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "configuracion/copia.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/arranque.hpp"
#include "plataforma/prueba/arranque_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace prueba_copia {

// The graphics area as a copy being applied sees it: it counts the times it took the pending
// entries.
struct GraficosContados final : configuracion::Graficos {
    int veces = 0;
    void sincronizar_graficos() override { ++veces; }
};
// With a settings state of its own unless the test hands one to look into afterwards.
inline configuracion::Servicios servicios_prueba(
    std::shared_ptr<configuracion::Estado> ajustes = std::make_shared<configuracion::Estado>(),
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>()) {
    configuracion::Servicios s;
    s.graficos = std::make_shared<GraficosContados>();
    s.estado = std::move(ajustes);
    s.supabase = std::move(envio);
    return s;
}

namespace fs = std::filesystem;

inline Json J(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) throw std::runtime_error("fixture JSON: " + j.mensaje());
    return *j;
}

inline std::string compacto(const Json& j) { return nucleo::json::escribir(j); }

class BaseCopia : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<plataforma::prueba::ArranqueFalso> arranque =
        std::make_shared<plataforma::prueba::ArranqueFalso>();
    std::vector<std::string> lineas;
    // The settings state the copies are applied through: its general.json is what they leave.
    std::shared_ptr<configuracion::Estado> ajustes = std::make_shared<configuracion::Estado>();
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();

    void SetUp() override {
        plataforma::fijar_arranque(arranque);
        nucleo::tomar_danados();
        idioma::poner_idioma("es");
        anterior_ = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
        fs::create_directories(datos());
    }

    void TearDown() override {
        nucleo::capturar_diag(anterior_);
        plataforma::fijar_arranque(nullptr);
    }

    fs::path datos() const { return *nucleo::carpeta_datos(); }
    void poner(const std::string& nombre, std::string_view texto) { apoyo::escribir(datos() / nombre, texto); }
    std::string bytes(const std::string& nombre) const { return apoyo::leer(datos() / nombre); }
    bool hay(const std::string& nombre) const { return fs::exists(datos() / nombre); }
    Json en_disco(const std::string& nombre) const { return J(bytes(nombre)); }

    // Every file of the data folder with its bytes, to show that nothing changed.
    std::map<std::string, std::string> foto() const {
        std::map<std::string, std::string> r;
        for (const auto& e : fs::recursive_directory_iterator(datos()))
            if (e.is_regular_file()) r[fs::relative(e.path(), datos()).generic_string()] = apoyo::leer(e.path());
        return r;
    }

private:
    nucleo::CapturaDiag anterior_;
};

}  // namespace prueba_copia
