/*
 * Installs a fake encoder list for as long as a ConCodificadores object lives and sets null when
 * it ends; the test fills the two lists through its pointer.
 */
#pragma once
// Encoders fixed by the test, installed for its scope.
#include <memory>
#include <vector>

#include "plataforma/codificadores.hpp"

namespace prueba_replay {

class CodificadoresFalsos final : public plataforma::Codificadores {
public:
    std::vector<plataforma::GraficaCodificadora> lista_graficas;
    std::vector<plataforma::CodificadorVideo> lista_software;
    std::vector<plataforma::GraficaCodificadora> graficas() override { return lista_graficas; }
    std::vector<plataforma::CodificadorVideo> software() override { return lista_software; }
};

class ConCodificadores {
public:
    ConCodificadores() { plataforma::fijar_codificadores(falsos); }
    ~ConCodificadores() { plataforma::fijar_codificadores(nullptr); }
    // Built before the constructor body runs, so there is already an object to install.
    std::shared_ptr<CodificadoresFalsos> falsos = std::make_shared<CodificadoresFalsos>();
};

}  // namespace prueba_replay
