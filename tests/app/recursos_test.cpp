#include "app/recursos.hpp"

#include "apoyo/rutas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "app/configuracion_shell.hpp"

namespace {

namespace fs = std::filesystem;
using app::ArchivoFuente;

const std::string kPagina =
    "<!doctype html><html><head><script type=\"module\" crossorigin src=\"/assets/index-AAAA1111.js\"></script>"
    "<style>body{margin:0}</style><script>window.x=1</script></head><body></body></html>";

std::vector<ArchivoFuente> fixture() {
    std::string binario;
    for (int i = 0; i < 300; ++i) binario.push_back(static_cast<char>(i * 7));
    return {
        {"/index.html", kPagina},
        {"/assets/index-AAAA1111.js", "console.log('entrada')"},
        {"/assets/abc-BBBB2222.js", "abc"},
        {"/assets/index-CCCC3333.css", "body{color:red}"},
        {"/assets/marca-DDDD4444.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"/assets/fuente-EEEE5555.woff2", std::string("wOF2\0\1\0\0", 8) + binario},
        {"/assets/vacio-FFFF6666.js", ""},
        {"/ajustes/index.html", "<p>sub</p>"},
        {"/acerca.html", "<p>acerca</p>"},
        {"/assets/año-GGGG7777.js", "export const ñ = 1;"},
        {"/datos.bin", binario},
    };
}

const app::PoliticaSeguridad& politica() {
    static const auto ctx = app::generar_contexto(app::TablaRecursos{});
    return ctx.configuracion.politica;
}

TEST(Recursos, cada_archivo_vuelve_intacto_y_en_su_sitio) {
    auto archivos = fixture();
    auto t = app::construir_tabla(archivos);
    app::Recursos r(t->tabla());
    for (const auto& a : archivos) {
        auto b = r.obtener(a.ruta);
        ASSERT_TRUE(b) << a.ruta;
        EXPECT_EQ(*b, a.bytes) << a.ruta;
    }
    std::set<std::string> vistos;
    r.recorrer([&](std::string_view ruta, const std::string&) { vistos.insert(std::string(ruta)); });
    EXPECT_EQ(vistos.size(), archivos.size());
}

TEST(Recursos, rutas_que_no_son_exactas_no_existen) {
    auto t = app::construir_tabla(fixture());
    app::Recursos r(t->tabla());
    for (const char* ruta : {"/INDEX.html", "index.html", "/assets/index-aaaa1111.js", "/index.html/", "",
                             "/assets/index-AAAA1111.j", "/assets/index-AAAA1111.jsx"})
        EXPECT_FALSE(r.obtener(ruta)) << ruta;
}

TEST(Recursos, muchas_rutas_caben_cada_una_en_su_hueco) {
    std::vector<ArchivoFuente> v;
    std::mt19937 g(7);
    for (int i = 0; i < 600; ++i) v.push_back({"/assets/m" + std::to_string(g()) + "-" + std::to_string(i) + ".js", std::to_string(i)});
    v.push_back({"/index.html", "<p></p>"});
    auto t = app::construir_tabla(v, 0);
    EXPECT_EQ(t->tabla().desplazamientos.size(), (v.size() + 4) / 5);
    app::Recursos r(t->tabla());
    for (const auto& a : v) EXPECT_EQ(r.obtener(a.ruta).value_or("<ausente>"), a.bytes) << a.ruta;
}

TEST(Recursos, un_flujo_danado_cuenta_como_ausente) {
    auto t = app::construir_tabla(fixture());
    // Same table, one stream cut short and one replaced by garbage.
    std::vector<app::EntradaRecurso> entradas(t->tabla().entradas.begin(), t->tabla().entradas.end());
    for (auto& e : entradas) {
        if (e.ruta == "/assets/index-CCCC3333.css") e.datos = e.datos.substr(0, e.datos.size() / 2);
        if (e.ruta == "/index.html") e.datos = "no es brotli";
    }
    app::TablaRecursos copia = t->tabla();
    copia.entradas = entradas;
    app::Recursos r(copia);
    EXPECT_FALSE(r.obtener("/assets/index-CCCC3333.css"));
    EXPECT_FALSE(r.obtener("/index.html"));
    // With the page itself unreadable, a request that falls back to it finds nothing at all.
    EXPECT_EQ(app::servir(r, politica(), "/nada").estado, 404);
    EXPECT_EQ(app::servir(r, politica(), "/assets/abc-BBBB2222.js").estado, 200);
}

TEST(Recursos, servir_sigue_la_cadena_de_respaldo) {
    auto t = app::construir_tabla(fixture());
    app::Recursos r(t->tabla());
    struct Caso {
        const char* peticion;
        const char* nombre;
        const char* tipo;
        bool con_politica;
    };
    const Caso casos[] = {
        {"/", "/index.html", "text/html", true},
        {"", "/index.html", "text/html", true},
        {"/index.html", "/index.html", "text/html", true},
        {"/assets/index-CCCC3333.css/", "/assets/index-CCCC3333.css", "text/css", false},
        {"/assets/index-AAAA1111.js", "/assets/index-AAAA1111.js", "text/javascript", false},
        {"/assets/marca-DDDD4444.svg", "/assets/marca-DDDD4444.svg", "image/svg+xml", false},
        {"/assets/fuente-EEEE5555.woff2", "/assets/fuente-EEEE5555.woff2", "application/font-woff", false},
        {"/ajustes", "/ajustes/index.html", "text/html", true},
        {"/acerca", "/acerca.html", "text/html", true},
        {"/juegos", "/index.html", "text/html", true},
        {"/ASSETS/INDEX-CCCC3333.CSS", "/index.html", "text/html", true},
        {"/assets/a%C3%B1o-GGGG7777.js", "/assets/año-GGGG7777.js", "text/javascript", false},
        {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html", true},
        {"/assets/%zz", "/index.html", "text/html", true},
        {"/datos.bin", "/datos.bin", "application/octet-stream", false},
    };
    for (const auto& c : casos) {
        auto s = app::servir(r, politica(), c.peticion);
        EXPECT_EQ(s.estado, 200) << c.peticion;
        EXPECT_EQ(s.nombre, c.nombre) << c.peticion;
        EXPECT_EQ(s.tipo, c.tipo) << c.peticion;
        EXPECT_EQ(s.politica.has_value(), c.con_politica) << c.peticion;
        EXPECT_EQ(s.cuerpo, r.obtener(c.nombre).value_or("?")) << c.peticion;
    }
}

TEST(Recursos, un_hash_por_script_y_ninguno_para_el_resto) {
    auto t = app::construir_tabla(fixture());
    const auto& g = t->tabla().hashes_globales;
    std::vector<std::string> textos;
    for (const auto& h : g) {
        EXPECT_EQ(h.tipo, app::TipoHash::script);
        textos.emplace_back(h.fuente);
    }
    EXPECT_TRUE(std::is_sorted(textos.begin(), textos.end()));
    // Four scripts: index, abc, the empty one and año.
    EXPECT_EQ(textos.size(), 4u);
    // Known digests: SHA-256 of "abc" and of nothing.
    EXPECT_EQ(std::count(textos.begin(), textos.end(), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"), 1);
    EXPECT_EQ(std::count(textos.begin(), textos.end(), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"), 1);
    EXPECT_EQ(std::count(textos.begin(), textos.end(), app::fuente_sha256("body{color:red}")), 0);
}

TEST(Recursos, la_pagina_lleva_sus_bloques_en_linea_y_los_globales) {
    auto t = app::construir_tabla(fixture());
    app::Recursos r(t->tabla());
    auto h = r.hashes_pagina("/index.html");
    ASSERT_EQ(h.size(), 2u + t->tabla().hashes_globales.size());
    std::set<std::pair<app::TipoHash, std::string>> propios;
    for (int i = 0; i < 2; ++i) propios.emplace(h[i].tipo, std::string(h[i].fuente));
    EXPECT_EQ(propios, (std::set<std::pair<app::TipoHash, std::string>>{
                           {app::TipoHash::estilo, app::fuente_sha256("body{margin:0}")},
                           {app::TipoHash::script, app::fuente_sha256("window.x=1")}}));
    // Any other path: only the global ones.
    EXPECT_EQ(r.hashes_pagina("/otra").size(), t->tabla().hashes_globales.size());

    auto s = app::servir(r, politica(), "/");
    ASSERT_TRUE(s.politica);
    const std::string& p = *s.politica;
    for (const auto& [directiva, fuentes] : politica()) {
        std::size_t n = 0;
        for (std::size_t i = 0; (i = p.find(directiva + " ", i)) != std::string::npos; ++i)
            if (i == 0 || p[i - 1] == ' ') ++n;
        EXPECT_EQ(n, 1u) << directiva;
        EXPECT_NE(p.find(directiva + " " + fuentes), std::string::npos) << directiva;
    }
    auto script_src = p.substr(p.find("script-src"));
    script_src = script_src.substr(0, script_src.find(';'));
    EXPECT_NE(script_src.find(app::fuente_sha256("abc")), std::string::npos);
    EXPECT_NE(script_src.find(app::fuente_sha256("window.x=1")), std::string::npos);
    EXPECT_EQ(script_src.find(app::fuente_sha256("body{margin:0}")), std::string::npos);
    auto style_src = p.substr(p.find("style-src"));
    EXPECT_NE(style_src.find(app::fuente_sha256("body{margin:0}")), std::string::npos);
}

// A page handed to the view with its load carries its policy as the head's first element.
TEST(Recursos, el_documento_lleva_su_politica_al_principio_de_la_cabeza) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src &apos;self&apos;\">";
    struct Caso {
        const char* html;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"<!doctype html><html><head><title>t</title></head></html>",
         "<!doctype html><html><head>" + meta + "<title>t</title></head></html>"},
        {"<HTML><HEAD lang=\"es\">\n<meta charset=\"UTF-8\"></HEAD>",
         "<HTML><HEAD lang=\"es\">" + meta + "\n<meta charset=\"UTF-8\"></HEAD>"},
        // A comment or a <header> that comes first is not the head.
        {"<!-- <head> --><header></header><head></head>", "<!-- <head> --><header></header><head>" + meta + "</head>"},
        {"<html><body><p>sin cabeza</p></body></html>", std::nullopt},
        {"<!-- <head> sin cerrar", std::nullopt},
        {"<head", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(app::documento_con_politica(c.html, "default-src 'self'"), c.esperado) << c.html;
    // What the policy holds cannot close the attribute or the element.
    EXPECT_EQ(app::documento_con_politica("<head>", "a\"><script>b</script>&"),
              "<head><meta http-equiv=\"Content-Security-Policy\" content=\"a&quot;&gt;&lt;script&gt;b&lt;/script&gt;&amp;\">");
}

TEST(Recursos, tipos_por_firma_y_por_extension) {
    struct Caso {
        const char* nombre;
        std::string bytes;
        const char* tipo;
    };
    const Caso casos[] = {
        {"/a.html", "<p>", "text/html"},
        {"/a.JS", "x", "text/javascript"},
        {"/a.css", "x", "text/css"},
        {"/a.svg", "<svg/>", "image/svg+xml"},
        {"/a.woff2", "wOF2....", "application/font-woff"},
        {"/sin-extension", "wOF2....", "application/font-woff"},
        {"/a.js", "\x89PNG\r\n\x1a\nresto", "image/png"},
        {"/a.json", "{}", "application/json"},
        {"/a", "texto", "application/octet-stream"},
    };
    for (const auto& c : casos) EXPECT_EQ(app::tipo_contenido(c.nombre, c.bytes), c.tipo) << c.nombre;
}

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The table linked into the program matches the front end it was built from.
TEST(Recursos, la_tabla_incrustada_es_la_del_front_end) {
    app::Recursos r(app::tabla_embebida());
    const fs::path dist = apoyo::carpeta_front_end();
    if (!fs::is_regular_file(dist / "index.html")) {
        auto s = app::servir(r, politica(), "/");
        EXPECT_EQ(s.estado, 200);
        EXPECT_NE(s.cuerpo.find("provisional"), std::string::npos);
        return;
    }
    std::size_t archivos = 0, scripts = 0;
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        ++archivos;
        std::string ruta = "/" + fs::relative(e.path(), dist).generic_string();
        std::string bytes = leer(e.path());
        EXPECT_EQ(r.obtener(ruta).value_or("<ausente>"), bytes) << ruta;
        if (e.path().extension() == ".js") {
            ++scripts;
            auto h = app::fuente_sha256(bytes);
            const auto& g = app::tabla_embebida().hashes_globales;
            EXPECT_EQ(std::count_if(g.begin(), g.end(), [&](const app::HashCsp& x) { return x.fuente == h; }), 1)
                << ruta;
        }
    }
    EXPECT_EQ(app::tabla_embebida().entradas.size(), archivos);
    EXPECT_LE(app::tabla_embebida().hashes_globales.size(), scripts);

    // The first frame, the brand, needs no file but the page: no stylesheet in the head to wait
    // for, nothing fetched to draw it, and a head to take the policy.
    auto pagina = app::servir(r, politica(), "/");
    ASSERT_EQ(pagina.estado, 200);
    const std::string& html = pagina.cuerpo;
    const auto cuerpo = html.find("<body");
    ASSERT_NE(cuerpo, std::string::npos);
    const auto hoja = html.find("rel=\"stylesheet\"");
    ASSERT_NE(hoja, std::string::npos);
    EXPECT_GT(hoja, cuerpo);
    const auto raiz = html.find("<div id=\"root\">");
    ASSERT_NE(raiz, std::string::npos);
    const std::string marca = html.substr(raiz, html.find("</div></div>", raiz) - raiz);
    EXPECT_NE(marca.find("<svg"), std::string::npos) << marca;
    EXPECT_EQ(marca.find("src="), std::string::npos) << marca;
    EXPECT_EQ(marca.find("href="), std::string::npos) << marca;
    // Nor a style attribute: the pages carry none, and the strictest policy they are tried under refuses them.
    EXPECT_EQ(marca.find("style="), std::string::npos) << marca;
    EXPECT_TRUE(app::documento_con_politica(html, *pagina.politica));
}

}  // namespace
