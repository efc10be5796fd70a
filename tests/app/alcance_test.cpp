// Every command an area built is within a user's reach: a page of web/src calls it, or
// src/puente/comandos_otra_via.txt names it with the way it is reached instead. The handlers
// are the real start-up's; the pages are the shipped sources, never their tests or the preview's
// samples.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/rutas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/despachador.hpp"

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Files of web/src that are not pages: tests, the preview's answers and the generated tables,
// which name every command whether a page calls it or not.
bool es_de_pagina(const fs::path& p) {
    const std::string nombre = p.filename().string();
    const std::string ext = p.extension().string();
    if (ext != ".ts" && ext != ".tsx") return false;
    if (nombre.find(".test.") != std::string::npos) return false;
    return !nombre.starts_with("vistaPrevia") && !nombre.ends_with(".gen.ts");
}

// A name as a whole quoted literal: "caja_dia" is not found inside "caja_dia_guardar".
bool nombrado(const std::string& fuente, const std::string& nombre) {
    for (char comilla : {'"', '\'', '`'}) {
        const std::string buscado = comilla + nombre + comilla;
        if (fuente.find(buscado) != std::string::npos) return true;
    }
    return false;
}

struct Lista {
    std::map<std::string, std::string> motivos;  // command → how it is reached
    std::vector<std::string> errores;
};

// One command per line, then its reason; blank lines and "#" comments aside.
Lista leer_lista(const std::string& texto) {
    Lista l;
    std::istringstream s(texto);
    int n = 0;
    for (std::string linea; std::getline(s, linea);) {
        ++n;
        const auto inicio = linea.find_first_not_of(" \t");
        if (inicio == std::string::npos || linea[inicio] == '#') continue;
        const auto fin_nombre = linea.find_first_of(" \t", inicio);
        const std::string nombre = linea.substr(inicio, fin_nombre == std::string::npos ? std::string::npos : fin_nombre - inicio);
        const auto motivo = fin_nombre == std::string::npos ? std::string::npos : linea.find_first_not_of(" \t", fin_nombre);
        if (motivo == std::string::npos) {
            l.errores.push_back("line " + std::to_string(n) + " (" + nombre + ") gives no reason");
            continue;
        }
        if (!l.motivos.emplace(nombre, linea.substr(motivo)).second) l.errores.push_back("line " + std::to_string(n) + " repeats " + nombre);
    }
    return l;
}

struct Alcance {
    std::vector<std::string> sin_pagina;      // built, called by no page and not listed
    std::vector<std::string> sobran;          // listed, but not a built command
};

Alcance comprobar(const std::set<std::string>& construidos, const std::string& paginas, const Lista& lista) {
    Alcance a;
    for (const auto& c : construidos)
        if (!nombrado(paginas, c) && !lista.motivos.count(c)) a.sin_pagina.push_back(c);
    for (const auto& [c, _] : lista.motivos)
        if (!construidos.count(c)) a.sobran.push_back(c);
    return a;
}

TEST(Alcance, reglas_de_la_comprobacion) {
    const std::set<std::string> construidos = {"caja_dia", "caja_dia_guardar", "diskvyr_estado", "red_medir"};
    struct Caso {
        const char* paginas;
        const char* lista;
        std::vector<std::string> sin_pagina;
        std::vector<std::string> sobran;
        std::size_t errores;
    };
    const Caso casos[] = {
        // A longer name does not reach a shorter one, nor the other way round.
        {R"(invocar("caja_dia_guardar", {dia}); invocar('diskvyr_estado'); invocar(`red_medir`))", "", {"caja_dia"}, {}, 0},
        {R"(invocar("caja_dia"); invocar("diskvyr_estado"))", "", {"caja_dia_guardar", "red_medir"}, {}, 0},
        {R"(invocar("caja_dia"))", "caja_dia_guardar\tthe tray saves it\n# a comment\n\nred_medir  page being built\n",
         {"diskvyr_estado"}, {}, 0},
        // A line with no reason, a repeated line and a name that is no built command are faults.
        {"", "caja_dia\ncaja_dia_guardar x\ncaja_dia_guardar y\nno_existe z\n", {"caja_dia", "diskvyr_estado", "red_medir"}, {"no_existe"}, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.paginas) + " | " + c.lista);
        const auto lista = leer_lista(c.lista);
        EXPECT_EQ(lista.errores.size(), c.errores) << ::testing::PrintToString(lista.errores);
        const auto a = comprobar(construidos, c.paginas, lista);
        EXPECT_EQ(a.sin_pagina, c.sin_pagina);
        EXPECT_EQ(a.sobran, c.sobran);
    }
    EXPECT_TRUE(es_de_pagina("web/src/vistas/paginas/PaginaDiskvyr.tsx"));
    for (const char* no : {"web/src/vistas/FichaJuego.test.ts", "web/src/vistaPrevia.ts", "web/src/vistaPreviaReplay.ts",
                           "web/src/formas.gen.ts", "web/src/muestras.json", "web/src/estilos.css"})
        EXPECT_FALSE(es_de_pagina(no)) << no;
}

TEST(Alcance, cada_comando_construido_lo_llama_una_pagina_o_dice_como_se_alcanza) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a.aplicacion);
    std::set<std::string> construidos;
    for (const auto& e : puente::tabla_comandos())
        if (a->despachador().registrado(e.nombre)) construidos.insert(std::string(e.nombre));
    ASSERT_FALSE(construidos.empty());

    const fs::path raiz = apoyo::carpeta_raiz();
    std::string paginas;
    for (const auto& e : fs::recursive_directory_iterator(raiz / "web/src"))
        if (e.is_regular_file() && es_de_pagina(e.path())) paginas += leer(e.path()) + "\n";
    ASSERT_FALSE(paginas.empty());

    const auto lista = leer_lista(leer(raiz / "src/puente/comandos_otra_via.txt"));
    EXPECT_TRUE(lista.errores.empty()) << ::testing::PrintToString(lista.errores);
    const auto alcance = comprobar(construidos, paginas, lista);
    EXPECT_TRUE(alcance.sin_pagina.empty())
        << "built commands no page calls: call each from its page, or list it with its reason in "
           "src/puente/comandos_otra_via.txt: "
        << ::testing::PrintToString(alcance.sin_pagina);
    EXPECT_TRUE(alcance.sobran.empty()) << "listed in src/puente/comandos_otra_via.txt but not built: "
                                        << ::testing::PrintToString(alcance.sobran);
}

}  // namespace
