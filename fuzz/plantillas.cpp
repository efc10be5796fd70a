// A real path turned into a save-path template, the input cut at NUL bytes into the user's name,
// the path and the game's install folder. A template begins with a placeholder, has "/" separators
// and no "/" at its end, never shows the user's name (longer than 2 bytes) outside its
// placeholders, and, when it names no id and expands on the same machine, gives the path back.
// fuzz-enlaza: kestrun_savevyr_bd
#include <string>
#include <string_view>

#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/marcadores.hpp"

namespace sb = savevyr::bd;

namespace {

// Separators run together read as one: a value may end with its own.
std::string sin_dobles(std::string t) {
    for (auto i = t.find("//"); i != std::string::npos; i = t.find("//")) t.erase(i, 1);
    return nucleo::texto::minusculas(t);
}

std::string_view pieza(std::string_view& resto) {
    const auto corte = resto.find('\0');
    const std::string_view p = resto.substr(0, corte);
    resto = corte == std::string_view::npos ? std::string_view() : resto.substr(corte + 1);
    return p;
}

constexpr std::string_view kMarcadores[] = {"<home>", "<winappdata>", "<winlocalappdata>", "<windocuments>",
                                            "<winprogramdata>", "<winpublic>", "<windir>", "<root>",
                                            "<base>", "<osusername>", "<storeuserid>", "<game>"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view resto = fuzz::texto(datos, largo);
    const std::string usuario(pieza(resto));
    const std::string ruta(pieza(resto));
    const std::string carpeta(pieza(resto));

    sb::MarcadoresRuta m;
    m.pares = {{"<home>", "C:\\Users\\" + usuario},
               {"<winAppData>", "C:\\Users\\" + usuario + "\\AppData\\Roaming"},
               {"<winLocalAppData>", "C:\\Users\\" + usuario + "\\AppData\\Local"},
               {"<winDocuments>", "D:\\Documentos"},
               {"<winProgramData>", "C:\\ProgramData"},
               {"<winPublic>", "C:\\Users\\Public"},
               {"<winDir>", "C:\\Windows"},
               {"<osUserName>", usuario}};
    m.carpeta_steam = std::filesystem::path("C:/Program Files (x86)/Steam");
    m.cuenta_steam = 12345678u;
    const auto tabla = sb::tabla_marcadores(m);
    const auto plantilla = sb::ruta_a_plantilla(tabla, ruta, carpeta);
    if (!plantilla) return 0;

    FUZZ_EXIGIR(!plantilla->empty() && plantilla->front() == '<');
    FUZZ_EXIGIR(plantilla->find('\\') == std::string::npos);
    FUZZ_EXIGIR(plantilla->back() != '/');
    if (usuario.size() > 2) {
        std::string fuera = nucleo::texto::minusculas(*plantilla);
        for (auto marcador : kMarcadores) fuera = nucleo::texto::reemplazar_todo(fuera, marcador, "/");
        FUZZ_EXIGIR(fuera.find(nucleo::texto::minusculas(usuario)) == std::string::npos);
    }
    if (plantilla->find("<storeUserId>") != std::string::npos) return 0;
    auto vuelta = sb::expandir_plantilla(*plantilla, m, sb::normalizar_ruta(carpeta), true);
    if (!vuelta || vuelta->find('*') != std::string::npos) return 0;
    FUZZ_EXIGIR(sin_dobles(sb::normalizar_ruta(*vuelta)) == sin_dobles(sb::normalizar_ruta(ruta)));
    return 0;
}
