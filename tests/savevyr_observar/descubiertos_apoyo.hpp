#pragma once
// The discovered-games tests' fixture: a fixture machine, the list's file in the data folder, the
// list's cache emptied around each test and the diagnostics lines captured.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/observar/descubiertos.hpp"

namespace descubiertos_apoyo {

namespace fs = std::filesystem;
namespace o = savevyr::observar;

class Descubiertos : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / o::kArchivoDescubiertos;
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        fs::create_directories(datos);
        nucleo::tomar_danados();
        anterior = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
    }
    void TearDown() override {
        nucleo::capturar_diag(anterior);
    }
};

inline const o::Descubierto kFoo{"C:\\Juegos\\Foo\\foo.exe", "Foo", "", "C:\\Juegos\\Foo", false, "carpeta"};

}  // namespace descubiertos_apoyo
