// How a game ended, read from its executables and the event log's records.
#include <gtest/gtest.h>

#include <memory>

#include "plataforma/registro_eventos.hpp"
#include "savevyr/cierre.hpp"
#include "savevyr/podar.hpp"

namespace {

using savevyr::TipoCierre;
namespace cierre = savevyr::cierre;

// Builds a minimal event record in the XML form the parser reads. The EventID is the same for
// every provider, so in these tests the result depends on the provider name and the data alone.
// The quote character can be chosen because XML allows both kinds around an attribute.
std::string evento(const std::string& proveedor, const std::string& datos, char comilla = '\'') {
    return "<Event><System><Provider Name=" + std::string(1, comilla) + proveedor + std::string(1, comilla) +
           "/><EventID>1000</EventID></System><EventData>" + datos + "</EventData></Event>";
}

// Stands in for the system's event log: it answers every query with the same prepared records and
// keeps the query text, so a test can tell whether the log was asked at all. The channel and the
// limit are ignored.
class RegistroFijo : public plataforma::RegistroEventos {
public:
    std::vector<std::string> eventos;
    std::vector<std::string> consultas;
    std::vector<std::string> consultar(std::string_view, std::string_view c, std::size_t) override {
        consultas.emplace_back(c);
        return eventos;
    }
};

// Installs the fake log for one scope. The log is global to the process, so the destructor passes
// nullptr to keep the fake from reaching later tests.
struct InstalarRegistro {
    std::shared_ptr<RegistroFijo> r = std::make_shared<RegistroFijo>();
    InstalarRegistro() { plataforma::fijar_registro_eventos(r); }
    ~InstalarRegistro() { plataforma::fijar_registro_eventos(nullptr); }
};

TEST(Cierre, nombres_exe_de_rutas_windows_y_del_sistema) {
    EXPECT_EQ(cierre::nombres_exe({"C:\\Juegos\\X\\Juego.EXE", "/opt/x/bin/Lanzador.exe", "readme.txt", "dir\\sin"}),
              (std::vector<std::string>{"juego.exe", "lanzador.exe"}));
}

TEST(Cierre, la_consulta_mira_la_sesion_mas_un_minuto) {
    // The window is the session plus sixty seconds, in milliseconds: (1800 + 60) * 1000 = 1860000.
    // A session of zero seconds still looks back one minute.
    EXPECT_NE(cierre::consulta_eventos(1800).find("timediff(@SystemTime) <= 1860000]]]"), std::string::npos);
    EXPECT_NE(cierre::consulta_eventos(0).find("<= 60000]"), std::string::npos);
}

TEST(Cierre, registros_de_eventos) {
    const std::vector<std::string> exes = {"juego.exe"};
    struct Caso {
        const char* que;
        std::vector<std::string> eventos;
        TipoCierre esperado;
    };
    // The provider gives the kind of ending, and a data value must name one of the game's
    // executables once trimmed and with case ignored. Empty or unclosed data elements yield no
    // name, and text after a NUL is not read. With several matching records the first in the list
    // wins, so a hang followed by an error counts as a hang.
    const Caso casos[] = {
        {"cuelgue", {evento("Application Hang", "<Data>juego.exe</Data>")}, TipoCierre::colgado},
        {"cuelgue con comillas dobles", {evento("Application Hang", "<Data>juego.exe</Data>", '"')}, TipoCierre::colgado},
        {"error", {evento("Application Error", "<Data Name='AppName'>juego.exe</Data>")}, TipoCierre::crasheo},
        {"mayusculas y espacios", {evento("Application Error", "<Data>  JUEGO.exe </Data>")}, TipoCierre::crasheo},
        {"otro programa", {evento("Application Error", "<Data>otro.exe</Data>")}, TipoCierre::normal},
        {"dato vacio", {evento("Application Error", "<Data/><Data Name='x'/>")}, TipoCierre::normal},
        {"sin cierre de dato", {evento("Application Error", "<Data>juego.exe")}, TipoCierre::normal},
        {"el primero decide",
         {evento("Application Hang", "<Data>juego.exe</Data>"), evento("Application Error", "<Data>juego.exe</Data>")},
         TipoCierre::colgado},
        {"tras un NUL no hay nada", {std::string("<Event>\0<Data>juego.exe</Data>", 30)}, TipoCierre::normal},
        {"ninguno", {}, TipoCierre::normal},
    };
    for (const auto& c : casos) EXPECT_EQ(cierre::cierre_por_eventos(c.eventos, exes), c.esperado) << c.que;
}

TEST(Cierre, un_reportador_de_fallos_es_un_crasheo_sin_leer_el_registro) {
    InstalarRegistro reg;
    EXPECT_EQ(cierre::tipo_de_cierre(cierre::nombres_exe({"C:\\X\\CrashReportClient.exe", "C:\\X\\juego.exe"}), 60),
              TipoCierre::crasheo);
    // A crash reporter among the executables settles the matter, so the log is never queried.
    EXPECT_TRUE(reg.r->consultas.empty());
}

TEST(Cierre, sin_ejecutables_es_normal_y_con_ellos_se_pregunta_al_registro) {
    InstalarRegistro reg;
    reg.r->eventos = {evento("Application Hang", "<Data>juego.exe</Data>")};
    // Without executables no record could be matched, so the answer is normal even though the log
    // holds a hang.
    EXPECT_EQ(cierre::tipo_de_cierre({}, 60), TipoCierre::normal);
    EXPECT_TRUE(reg.r->consultas.empty());
    EXPECT_EQ(cierre::tipo_de_cierre({"juego.exe"}, 1800), TipoCierre::colgado);
    ASSERT_EQ(reg.r->consultas.size(), 1u);
    EXPECT_NE(reg.r->consultas[0].find("1860000"), std::string::npos);
}

TEST(Cierre, el_registro_de_este_sistema_no_tiene_eventos) {
    plataforma::fijar_registro_eventos(nullptr);
    EXPECT_EQ(cierre::tipo_de_cierre({"juego.exe"}, 60), TipoCierre::normal);
}

TEST(Podar, nombres_de_copia) {
    struct Caso {
        const char* nombre;
        bool es;
    };
    // The whole name must fit: a date with two-digit fields, a known reason, an optional slot, an
    // optional number and a lower-case ".zip", in that order. This is stricter than the listing,
    // which also shows zip files with other names.
    const Caso casos[] = {
        {"2024-05-01 10-20-30 manual.zip", true},
        {"2024-05-01 10-20-30 al cerrar [Hueco 2].zip", true},
        {"2024-05-01 10-20-30 tras un cierre inesperado (3).zip", true},
        {"2024-05-01 10-20-30 durante la partida [Hueco 12] (2).zip", true},
        {"2024-05-01 10-20-30 antes de restaurar.zip", true},
        {"notes.zip", false},
        {"2024-05-01 10-20-30 notas.zip", false},
        {"2024-05-01 10-20-30 manual.ZIP", false},
        {"2024-05-01 10-20-30 manual.zip.parcial", false},
        {"2024-05-01 10-20-30 manual extra.zip", false},
        {"2024-05-01 10-20-30 manual [Hueco x].zip", false},
        {"2024-05-01 10-20-30 manual ().zip", false},
        {"2024-5-01 10-20-30 manual.zip", false},
        {"2024-05-01_10-20-30 manual.zip", false},
    };
    for (const auto& c : casos) EXPECT_EQ(savevyr::copias::es_nombre_de_copia(c.nombre), c.es) << c.nombre;
}

}  // namespace
