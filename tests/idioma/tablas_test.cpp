// The tables built into the program are the front end's tables, and they cover the native texts.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "puente/despachador.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kRaiz = apoyo::carpeta_raiz();
const fs::path kTablas = kRaiz / "web/src/idiomas";

// The shipped tables as read under the system's own JSON rules (a repeated key is damage).
std::map<std::string, idioma::Mapa> tablas_en_disco() {
    std::map<std::string, idioma::Mapa> r;
    for (std::string_view codigo : idioma::CODIGOS) {
        fs::path ruta = kTablas / (std::string(codigo) + ".json");
        if (!fs::exists(ruta)) continue;
        auto j = nucleo::json::analizar(apoyo::leer(ruta));
        if (!j || !j->is_object()) {
            ADD_FAILURE() << ruta << " does not parse: " << (j ? std::string("not an object") : j.mensaje());
            continue;
        }
        idioma::Mapa m;
        for (auto it = j->begin(); it != j->end(); ++it) {
            if (!it.value().is_string()) ADD_FAILURE() << codigo << ": " << it.key() << " is not a text";
            else m.emplace(it.key(), it.value().get<std::string>());
        }
        r.emplace(codigo, std::move(m));
    }
    return r;
}

TEST(TablasDelPrograma, son_las_del_front_end_en_su_sitio) {
    auto disco = tablas_en_disco();
    ASSERT_TRUE(disco.count("en")) << "English is the fallback of every language";
    for (std::string_view codigo : idioma::CODIGOS) {
        const idioma::Mapa* m = idioma::mapa_de(codigo);
        ASSERT_NE(m, nullptr) << codigo;
        auto it = disco.find(std::string(codigo));
        if (it == disco.end()) {
            EXPECT_TRUE(m->empty()) << codigo << " has no table file and must fall back";
        } else {
            // Name the differing rows rather than print two tables of thousands.
            std::vector<std::string> distintas;
            for (const auto& [clave, valor] : it->second) {
                auto d = m->find(clave);
                if (d == m->end() || d->second != valor) distintas.push_back(clave);
            }
            for (const auto& [clave, valor] : *m)
                if (!it->second.count(clave)) distintas.push_back(clave);
            EXPECT_TRUE(distintas.empty()) << codigo << " built in differs from " << kTablas.string() << " in "
                                           << distintas.size() << " rows, first: " << (distintas.empty() ? "" : distintas.front());
        }
    }
    // No table file is left out for a code the program does not know.
    for (const auto& e : fs::directory_iterator(kTablas)) {
        if (e.path().extension() != ".json") continue;
        auto i = idioma::indice_idioma(e.path().stem().string());
        EXPECT_TRUE(i.encontrado && i.indice > 0) << e.path();
    }
}

TEST(TablasDelPrograma, una_lengua_sin_tabla_lee_ingles) {
    auto disco = tablas_en_disco();
    for (std::string_view codigo : idioma::CODIGOS) {
        if (disco.count(std::string(codigo))) continue;
        idioma::poner_idioma(codigo);
        EXPECT_EQ(idioma::traducir("Salir"), "Exit") << codigo;
    }
}

// ---- every native text that goes through the tables has a row --------------------------------

// Reads one C++ string literal, or several adjacent ones, starting at `i` (after blanks).
std::optional<std::string> literal_en(const std::string& s, std::size_t i) {
    std::string r;
    bool alguno = false;
    for (;;) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size() || s[i] != '"') break;
        ++i;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < s.size()) {
                char c = s[++i];
                r.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
            } else {
                r.push_back(s[i]);
            }
            ++i;
        }
        ++i;
        alguno = true;
    }
    if (!alguno) return std::nullopt;
    return r;
}

struct Texto {
    std::string texto;
    std::string donde;
};

// Texts passed to idioma::traducir, or to nucleo::fallo_traducible (translated where the failure
// reaches the page), as a literal or as a constant of the same file whose value is a literal.
// Anything else (a variable, a function's result) is out of this check's reach.
std::vector<Texto> textos_traducidos() {
    std::vector<Texto> r;
    for (const auto& e : fs::recursive_directory_iterator(kRaiz / "src")) {
        auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::string s = apoyo::leer(e.path());
        for (const std::string llamada : {"traducir(", "fallo_traducible("}) {
            for (std::size_t p = s.find(llamada); p != std::string::npos; p = s.find(llamada, p + 1)) {
                std::size_t i = p + llamada.size();
                while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
                std::optional<std::string> t = literal_en(s, i);
                if (!t && i < s.size() && s[i] == 'k') {
                    std::size_t fin = i;
                    while (fin < s.size() && (std::isalnum(static_cast<unsigned char>(s[fin])) || s[fin] == '_')) ++fin;
                    std::string nombre = s.substr(i, fin - i);
                    for (std::size_t d = s.find(nombre + " ="); d != std::string::npos && !t;
                         d = s.find(nombre + " =", d + 1)) {
                        t = literal_en(s, d + nombre.size() + 2);
                    }
                }
                if (t) r.push_back({*t, fs::relative(e.path(), kRaiz).string()});
            }
        }
    }
    return r;
}

TEST(TablasDelPrograma, cada_texto_nativo_traducido_tiene_fila_en_cada_tabla) {
    auto textos = textos_traducidos();
    // The check itself must see the calls, or it would pass on nothing.
    std::set<std::string> vistos;
    for (const auto& t : textos) vistos.insert(t.texto);
    ASSERT_TRUE(vistos.count("Salir"));
    ASSERT_TRUE(vistos.count("Ese atajo ya es el del otro (HUD o mirilla).")) << "a constant's text is found too";
    ASSERT_TRUE(vistos.count("No se pudo guardar «{archivo}»: el disco está lleno.")) << "and a deferred failure's";

    for (const auto& [codigo, tabla] : tablas_en_disco()) {
        for (const auto& t : textos)
            EXPECT_TRUE(tabla.count(t.texto)) << codigo << ".json lacks \"" << t.texto << "\" (" << t.donde << ")";
    }
}

TEST(TablasDelPrograma, la_frase_sin_construir_nombra_el_area_traducida) {
    const std::string antes = "la parte de ", despues = " aún no está construida.";
    std::set<std::string> areas;
    for (const auto& e : puente::tabla_comandos()) {
        idioma::poner_idioma("es");
        std::string frase = puente::Despachador::texto_sin_construir(e);
        auto a = frase.find(antes), b = frase.rfind(despues);
        ASSERT_TRUE(a != std::string::npos && b != std::string::npos && b > a) << frase;
        areas.insert(frase.substr(a + antes.size(), b - a - antes.size()));
    }
    areas.insert("la aplicación");  // the name for a subsystem without its own
    for (const auto& [codigo, tabla] : tablas_en_disco()) {
        for (const auto& area : areas) EXPECT_TRUE(tabla.count(area)) << codigo << ".json lacks the area \"" << area << "\"";
    }
}

// ---- every reason a failure carries in Spanish reaches the page in the user's language ---------

// Words no English reason uses: a failure's text with one of them (or an accented letter) is a
// Spanish sentence for the user, whatever layer made it.
bool parece_espanol(const std::string& t) {
    static const std::set<std::string> kPalabras = {"el",  "la", "los", "las", "del", "para", "que", "está", "hay",
                                                    "sin", "se", "una", "un",  "puedo", "debe", "de",  "ya",  "es",
                                                    "en",  "con", "pudo", "ha", "encuentro"};
    for (unsigned char c : t)
        if (c >= 0x80) return true;  // á é í ó ú ñ ¿ ¡ and the like
    std::string palabra;
    for (char c : t + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            palabra += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            if (kPalabras.count(palabra)) return true;
            palabra.clear();
        }
    }
    return false;
}

// The literal reasons of the program's failures: nucleo::fallo("...") and the recorder's
// con_error("..."), a whole literal argument. Test doubles (plataforma/prueba) are not the
// program; a machine code (one word joined by "_", "sin_dx12") is an answer the page maps.
std::vector<Texto> motivos_literales() {
    std::vector<Texto> r;
    for (const auto& e : fs::recursive_directory_iterator(kRaiz / "src")) {
        auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        const std::string donde = fs::relative(e.path(), kRaiz).string();
        if (donde.starts_with("src/plataforma/prueba/")) continue;
        std::string s = apoyo::leer(e.path());
        for (const std::string llamada : {"fallo(", "con_error("}) {
            for (std::size_t p = s.find(llamada); p != std::string::npos; p = s.find(llamada, p + 1)) {
                if (p > 0 && (std::isalnum(static_cast<unsigned char>(s[p - 1])) || s[p - 1] == '_')) continue;
                std::size_t i = p + llamada.size();
                while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
                std::optional<std::string> t = literal_en(s, i);
                if (!t || t->find(' ') == std::string::npos || !parece_espanol(*t)) continue;
                r.push_back({*t, donde});
            }
        }
    }
    return r;
}

TEST(TablasDelPrograma, cada_motivo_en_espanol_de_un_fallo_tiene_fila_en_cada_tabla) {
    auto motivos = motivos_literales();
    std::set<std::string> vistos;
    for (const auto& m : motivos) vistos.insert(m.texto);
    // The check must see the calls it is for: the recorder's lost screen and a core download's.
    ASSERT_TRUE(vistos.count("se perdió el acceso a la pantalla"));
    ASSERT_TRUE(vistos.count("No se pudo escribir la descarga en el disco"));
    EXPECT_FALSE(parece_espanol("the capture tool did not start")) << "an English diagnostic is not held to it";

    for (const auto& [codigo, tabla] : tablas_en_disco())
        for (const auto& m : motivos)
            EXPECT_TRUE(tabla.count(m.texto)) << codigo << ".json lacks the reason \"" << m.texto << "\" (" << m.donde << ")";
}

// The edge that shows a reason puts it in the user's language: a command's refusal, and a reason
// inside a sentence of its own.
TEST(TablasDelPrograma, un_motivo_llega_en_el_idioma_del_usuario) {
    idioma::poner_idioma("en");
    EXPECT_EQ(idioma::motivo("se perdió el acceso a la pantalla"), idioma::traducir("se perdió el acceso a la pantalla"));
    EXPECT_NE(idioma::motivo("se perdió el acceso a la pantalla"), "se perdió el acceso a la pantalla");
    EXPECT_EQ(puente::texto_para_pagina(nucleo::fallo("se perdió el acceso a la pantalla")),
              idioma::traducir("se perdió el acceso a la pantalla"));
    EXPECT_EQ(idioma::motivo(nucleo::fallo_traducible("No se pudo guardar «{archivo}»: el disco está lleno.", {{"archivo", "a.json"}})),
              idioma::traducir("No se pudo guardar «{archivo}»: el disco está lleno.", {{"archivo", "a.json"}}));
    // A reason from a library, in its own words, is shown as it came.
    EXPECT_EQ(idioma::motivo("Connection refused"), "Connection refused");
    idioma::poner_idioma("es");
}

// A reason inside a sentence of ours keeps its own template: both are said in the language of each
// reading, so a sentence read again after a switch has nothing left of the language before.
TEST(TablasDelPrograma, un_motivo_dentro_de_una_frase_se_dice_en_el_idioma_de_cada_lectura) {
    const auto dentro = nucleo::fallo_traducible("No hay conexión con el servidor", {});
    const auto f = nucleo::fallo_traducible("No se pudo conectar con Kick: {e}", {}, {{"e", dentro}});
    EXPECT_EQ(f.mensaje, "No se pudo conectar con Kick: No hay conexión con el servidor") << "the log keeps the source language";
    const auto& c = idioma::catalogo();
    for (const char* codigo : {"en", "de", "ja"}) {
        idioma::poner_idioma(codigo);
        EXPECT_EQ(idioma::motivo(f), idioma::rellenar(c.traducir("No se pudo conectar con Kick: {e}", codigo),
                                                      {{"e", c.traducir("No hay conexión con el servidor", codigo)}}))
            << codigo;
    }
    // A server's own words inside a sentence of ours are shown as they came.
    const auto ajeno = nucleo::fallo_traducible("No se pudo conectar con Kick: {e}", {}, {{"e", nucleo::fallo("Connection refused")}});
    idioma::poner_idioma("en");
    EXPECT_EQ(idioma::motivo(ajeno), idioma::rellenar(c.traducir("No se pudo conectar con Kick: {e}", "en"), {{"e", "Connection refused"}}));
    idioma::poner_idioma("es");
}

// ---- the build step that embeds the tables ------------------------------------------------------

int generar(const fs::path& carpeta, const std::string& presentes, const fs::path& salida, const fs::path& registro) {
    std::string orden = "cmake -DCARPETA='" + carpeta.string() + "' -DPRESENTES='" + presentes + "' -DSALIDA='" +
                        salida.string() + "' -P '" + (kRaiz / "scripts/generar_idiomas.cmake").string() + "' >'" +
                        registro.string() + "' 2>&1";
    return std::system(orden.c_str());
}

TEST(GenerarTablas, pone_cada_tabla_en_su_hueco_y_no_reescribe_lo_igual) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "idiomas");
    apoyo::escribir(t / "idiomas/de.json", R"({"Salir":"Beenden"})");
    apoyo::escribir(t / "idiomas/en.json", R"({"Salir":"Exit"})");
    apoyo::escribir(t / "idiomas/es.json", R"({"Salir":"Salir"})");  // not a table of the program
    const fs::path salida = t / "tablas.cpp";
    ASSERT_EQ(generar(t / "idiomas", "de,en,es", salida, t / "log"), 0) << apoyo::leer(t / "log");
    std::string texto = apoyo::leer(salida);
    auto en = texto.find(R"(R"tabla({"Salir":"Exit"})tabla",  // en)");
    auto zh = texto.find(R"("",  // zh-CN)");
    auto de = texto.find(R"(R"tabla({"Salir":"Beenden"})tabla",  // de)");
    EXPECT_TRUE(en != std::string::npos && zh != std::string::npos && de != std::string::npos) << texto;
    EXPECT_TRUE(en < zh && zh < de) << texto;
    EXPECT_EQ(texto.find("\"Salir\":\"Salir\""), std::string::npos);
    EXPECT_NE(apoyo::leer(t / "log").find("es.json is not a table"), std::string::npos);

    // Same tables again: the output keeps its time, so nothing that depends on it is rebuilt.
    auto hora = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(salida, hora);
    ASSERT_EQ(generar(t / "idiomas", "de,en,es", salida, t / "log"), 0);
    EXPECT_EQ(fs::last_write_time(salida), hora);

    // A table that is no longer present leaves its slot empty.
    ASSERT_EQ(generar(t / "idiomas", "en", salida, t / "log"), 0);
    EXPECT_NE(apoyo::leer(salida).find(R"("",  // de)"), std::string::npos);
}

TEST(GenerarTablas, una_tabla_rota_para_la_construccion_y_deja_la_salida_anterior) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "idiomas");
    apoyo::escribir(t / "idiomas/en.json", R"({"Salir":"Exit"})");
    const fs::path salida = t / "tablas.cpp";
    ASSERT_EQ(generar(t / "idiomas", "en", salida, t / "log"), 0);
    const std::string buena = apoyo::leer(salida);

    struct Caso {
        const char* contenido;
        const char* mensaje;
    } casos[] = {
        {R"({"Salir":"Exit")", "is not valid JSON"},
        {R"(["Salir","Exit"])", "must hold one JSON object"},
        {R"({"Salir":"(tabla)tabla"})", "closing delimiter"},
    };
    for (const auto& c : casos) {
        apoyo::escribir(t / "idiomas/en.json", c.contenido);
        EXPECT_NE(generar(t / "idiomas", "en", salida, t / "log"), 0) << c.contenido;
        // CMake wraps its messages; the words are what count.
        std::string log;
        for (char ch : apoyo::leer(t / "log")) {
            bool blanco = std::isspace(static_cast<unsigned char>(ch));
            if (!blanco) log.push_back(ch);
            else if (!log.empty() && log.back() != ' ') log.push_back(' ');
        }
        EXPECT_NE(log.find(c.mensaje), std::string::npos) << log;
        EXPECT_NE(log.find("en.json"), std::string::npos) << log;
        EXPECT_EQ(apoyo::leer(salida), buena) << c.contenido;
    }
}

}  // namespace
