#pragma once
// The registry tool the save engine runs to export, import and delete one key, as a separate
// step with an exit code and an error text. Export writes a ".reg" file (UTF-16LE with a byte
// order mark, "Windows Registry Editor Version 5.00", one "[key]" header per key, "-" headers for
// deletions, REG_SZ as quoted text, REG_DWORD as dword:, everything else as hex(n):); import
// reads such a file back. On this host the tool works in process on the registry stand-in
// (plataforma::registro()), reading and writing the same text.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace plataforma {

namespace fs = std::filesystem;
class Registro;

// What the tool answers: exit code 0 is success, otherwise `error` is its standard error.
struct SalidaReg {
    int codigo = 0;
    std::string error;
};

class HerramientaReg {
public:
    virtual ~HerramientaReg() = default;
    // `clave` is the full name, long root ("HKEY_CURRENT_USER\\Software\\X"); the file is replaced.
    virtual SalidaReg exportar(std::string_view clave, const fs::path& archivo) = 0;
    virtual SalidaReg importar(const fs::path& archivo) = 0;
    virtual SalidaReg borrar(std::string_view clave) = 0;
};

// The process-wide tool; tests install one that fails.
std::shared_ptr<HerramientaReg> herramienta_reg();
void fijar_herramienta_reg(std::shared_ptr<HerramientaReg> h);  // nullptr: back to the host's

// The stand-in over a registry (the process-wide one, looked up at each call, when null).
std::shared_ptr<HerramientaReg> reg_en_proceso(std::shared_ptr<Registro> registro = nullptr);

// The ".reg" text of a key and all below it, as bytes (UTF-16LE with BOM); empty when missing.
std::string texto_reg(Registro& registro, std::string_view clave);
// Applies a ".reg" text (UTF-16LE with BOM, or UTF-8) to a registry; the error text otherwise.
SalidaReg aplicar_reg(Registro& registro, std::string_view bytes);

}  // namespace plataforma
