// The review records: the file's form and what a record says about a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/revision.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Revision, registros_ida_y_vuelta_compactos_y_ordenados) {
    apoyo::CarpetaTemporal t;
    savevyr::Revisiones r;
    r["/b/x.zip"] = {10, 20, 30, true};
    r["/a/y.zip"] = {1, 2, 3, false};
    savevyr::guardar_revisiones(t.ruta(), r);
    std::ifstream f(t.ruta() / savevyr::kArchivoRevision);
    std::string texto((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(texto,
              R"({"/a/y.zip":{"cuando":1,"tamano":2,"cambiada":3,"danada":false},"/b/x.zip":{"cuando":10,"tamano":20,"cambiada":30,"danada":true}})");
    EXPECT_EQ(savevyr::revisar_copias(t.ruta()), r);
}

TEST(Revision, archivo_ausente_o_roto_no_tiene_registros) {
    apoyo::CarpetaTemporal t;
    EXPECT_TRUE(savevyr::revisar_copias(t.ruta()).empty());
    EXPECT_TRUE(savevyr::revisar_copias(std::nullopt).empty());
    for (const char* texto : {"{", "[]", R"({"x":{"cuando":-1,"tamano":0,"cambiada":0,"danada":false}})",
                              R"({"x":{"cuando":1}})"})
        EXPECT_TRUE(savevyr::leer_texto_revisiones(texto).empty()) << texto;
}

TEST(Revision, solo_las_copias_de_las_carpetas_de_juego) {
    apoyo::CarpetaTemporal t;
    const fs::path raiz = t.ruta();
    auto tocar = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    };
    tocar(raiz / "suelta.zip");
    tocar(raiz / "Juego" / "a.zip");
    tocar(raiz / "Juego" / "B.ZIP");
    tocar(raiz / "Juego" / "texto.txt");
    tocar(raiz / "Juego" / "Huecos" / "Hueco 2.zip");
    auto lista = savevyr::copias_a_revisar(raiz);
    std::vector<std::string> nombres;
    for (const auto& p : lista) nombres.push_back(p.filename().string());
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"B.ZIP", "a.zip"}));
}

TEST(Revision, una_marca_solo_vale_mientras_la_copia_no_cambia) {
    apoyo::CarpetaTemporal t;
    const fs::path copia = t.ruta() / "Juego" / "c.zip";
    fs::create_directories(copia.parent_path());
    std::ofstream(copia) << "abc";
    auto d = plataforma::archivos::detalles(copia);
    ASSERT_TRUE(d);
    savevyr::Revisiones r;
    r[nucleo::texto::minusculas(copia.string())] = {1, 3, static_cast<std::uint64_t>(d->escrito_ns / 1'000'000'000), true};
    EXPECT_TRUE(savevyr::marcada_danada(r, copia));
    std::ofstream(copia) << "otro contenido";
    EXPECT_FALSE(savevyr::marcada_danada(r, copia));
}

}  // namespace
