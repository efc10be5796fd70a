#include "savevyr/seguro.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/observar/observar.hpp"

namespace savevyr::seguro {

namespace {

using observar::normalizar_ruta;
using observar::ruta_dentro_de;

std::string normalizada(std::string_view texto) {
    if (texto.empty()) return {};
    auto r = plataforma::archivos::ruta_de_texto(texto);
    return normalizar_ruta(r ? r->string() : std::string(texto));
}

std::string variable(const char* nombre) {
    auto v = plataforma::entorno()->variable(nombre);
    return v ? normalizada(*v) : std::string();
}

void carpetas_de_shell(plataforma::Raiz raiz, std::vector<std::string>& out) {
    auto clave = plataforma::registro()->abrir(raiz, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    if (!clave) return;
    for (const auto& v : clave.valores())
        if (v.tipo == plataforma::TipoValor::sz || v.tipo == plataforma::TipoValor::expand_sz)
            out.push_back(normalizada(v.texto));
}

}  // namespace

Protegidas Protegidas::de_esta_maquina() {
    Protegidas p;
    auto& raices = p.raices_;
    auto h = variable("USERPROFILE");
    raices.push_back(h);
    for (const char* v : {"PUBLIC", "APPDATA", "LOCALAPPDATA", "ProgramData", "ProgramFiles", "ProgramFiles(x86)",
                          "ProgramW6432", "SystemRoot", "ALLUSERSPROFILE"})
        raices.push_back(variable(v));
    if (!h.empty()) {
        raices.push_back(h + "\\appdata\\locallow");
        raices.push_back(h + "\\saved games");
    }
    carpetas_de_shell(plataforma::Raiz::hkcu, raices);
    carpetas_de_shell(plataforma::Raiz::hklm, raices);
    std::erase_if(raices, [](const std::string& r) { return r.empty() || r == "\\"; });

    auto& subarboles = p.subarboles_;
    subarboles.push_back(variable("SystemRoot"));
    for (const char* v : {"APPDATA", "LOCALAPPDATA"}) {
        auto base = variable(v);
        if (base.empty()) continue;
        subarboles.push_back(base + "\\microsoft");
        subarboles.push_back(base + "\\" + nucleo::kIdentificador);
    }
    if (auto pd = variable("ProgramData"); !pd.empty()) subarboles.push_back(pd + "\\microsoft");
    if (auto docs = plataforma::entorno()->carpeta(plataforma::Carpeta::documentos); docs && !docs->empty()) {
        auto d = normalizar_ruta(docs->string());
        subarboles.push_back(d + "\\windowspowershell");
        subarboles.push_back(d + "\\powershell");
    }
    // The host's system folders stand where Windows keeps its own.
    for (const char* s : {"/usr", "/etc", "/var", "/opt", "/boot", "/proc", "/sys", "/dev", "/bin", "/sbin", "/lib"})
        subarboles.push_back(normalizar_ruta(std::string_view(s)));
    std::erase_if(subarboles, [](const std::string& t) { return t.empty(); });
    return p;
}

bool Protegidas::protegida(const std::filesystem::path& ruta) const {
    auto texto = ruta.string();
    if (texto.empty()) return false;
    // The host's own root is every drive at once.
    if (ruta.lexically_normal() == ruta.root_path() && !ruta.root_path().empty()) return true;
    auto n = normalizada(texto);
    if (n.empty()) return false;
    for (const auto& r : raices_)
        if (ruta_dentro_de(r, n)) return true;
    for (const auto& t : subarboles_)
        if (ruta_dentro_de(n, t)) return true;
    return false;
}

bool carpeta_protegida(const std::filesystem::path& ruta) { return Protegidas::de_esta_maquina().protegida(ruta); }

nucleo::Resultado<void> comprobar_clave_registro(std::string_view clave) {
    static constexpr std::string_view kSistema[] = {"microsoft", "classes", "policies", "wow6432node",
                                                    "appdatalow", "clients", "registeredapplications"};
    constexpr std::string_view kRaiz = "hkcu\\software\\";
    const std::string bajo = nucleo::texto::minusculas_ascii(clave);
    bool valida = bajo.size() > kRaiz.size() && bajo.starts_with(kRaiz);
    if (valida) {
        const std::string_view resto = std::string_view(bajo).substr(kRaiz.size());
        // An empty step would name another key than it seems to.
        for (std::size_t i = 0; valida && i <= resto.size();) {
            auto fin = resto.find('\\', i);
            if (fin == std::string_view::npos) fin = resto.size();
            if (fin == i) valida = false;
            i = fin + 1;
        }
        const std::string_view primera = resto.substr(0, resto.find('\\'));
        valida = valida && std::find(std::begin(kSistema), std::end(kSistema), primera) == std::end(kSistema);
    }
    if (!valida)
        return nucleo::fallo(idioma::traducir("Esa clave del registro no es de un juego: solo se guardan claves de HKCU\\Software que no sean de Windows."));
    return nucleo::hecho();
}

}  // namespace savevyr::seguro
