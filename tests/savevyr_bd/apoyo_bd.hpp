#pragma once
// What the rules-database tests share: a publisher with a minisign key of its own (the real
// minisign program signs), fixture database files built with SQLite, and a fixture machine whose
// environment trusts the publisher's key.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/bd/actualizar.hpp"

namespace prueba_bd {

namespace fs = std::filesystem;
using savevyr::bd_vornelle::Manifest;

// Base64 (standard alphabet, with padding).
std::string base64(std::string_view bytes);

class Publicador {
public:
    Publicador();
    // The key as the setting holds it: base64 of the public-key file.
    std::string clave() const;
    // The text of a signature file over `mensaje`; `legado` makes the old kind.
    std::string firmar(std::string_view mensaje, bool legado = false) const;
    // A manifest signed over its own fields, as JSON text.
    std::string manifest(Manifest m, bool legado = false) const;
    // A manifest signed, then changed by `cambiar` (the signature no longer fits).
    template <class F>
    std::string manifest_alterado(Manifest m, F&& cambiar) const {
        m.firma = firmar(savevyr::bd_vornelle::mensaje_firmado(m));
        cambiar(m);
        return a_texto(m);
    }
    static std::string a_texto(const Manifest& m);

private:
    apoyo::CarpetaTemporal carpeta_;
};

// A database file built from SQL statements (an empty file first).
void crear_bd(const fs::path& archivo, std::string_view sql);
// The bytes of a database whose meta version is `version`, plus `sql`.
std::string bytes_bd(std::int64_t version, std::string_view sql = {});

// Captures diagnostic lines for a scope.
class Diagnosticos {
public:
    Diagnosticos();
    ~Diagnosticos();
    std::vector<std::string> lineas() const;
    bool contiene(std::string_view texto) const;

private:
    mutable std::mutex m_;
    std::vector<std::string> lineas_;
    nucleo::CapturaDiag anterior_;
};

// A fixture machine whose environment trusts the publisher's key; the data folder is inside it.
class MaquinaBd : public ::testing::Test {
protected:
    MaquinaBd();
    ~MaquinaBd() override;
    fs::path datos() const;

    prueba::Maquina maquina;
    Publicador publicador;
    // The rules database in memory, as the application holds it: empty for each test.
    std::shared_ptr<savevyr::bd_vornelle::Tablas> tablas = std::make_shared<savevyr::bd_vornelle::Tablas>();
};

}  // namespace prueba_bd
