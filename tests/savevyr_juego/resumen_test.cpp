// The backup summary and the folder maintenance before it.
#include <gtest/gtest.h>

#include <fstream>

#include "juego_apoyo.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/juego/resumen.hpp"

namespace {

namespace fs = std::filesystem;
using savevyr::MotivoCopia;

// Fixture with two entries for one game, equal in name and different in id and store, which both
// keep their copies in the folder "Juego" until a summary separates them. copia_de fills that
// folder and en lists what a folder holds afterwards.
class ResumenCopias : public juego_apoyo::JuegoPartidas {
protected:
    biblioteca::Juego otro;
    void SetUp() override {
        JuegoPartidas::SetUp();
        otro = juego;
        otro.id = "epic:abc";
        otro.tienda = biblioteca::Tienda::epic;
        otro.id_tienda = "abc";
        bib->reemplazar({juego, otro});
    }
    std::string copia_de(const std::string& id, MotivoCopia m = MotivoCopia::manual) {
        // A failed copy marks the test as failed but does not stop it; the caller then goes on
        // with an empty name.
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", id, {partidas.string()}, m, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        return r.ok() ? r->archivo : std::string();
    }
    std::vector<std::string> en(const fs::path& carpeta) {
        std::vector<std::string> r;
        if (auto l = plataforma::archivos::listar(carpeta))
            for (const auto& e : *l) r.push_back(e.nombre);
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(ResumenCopias, etiquetas_de_tienda) {
    using T = biblioteca::Tienda;
    const std::pair<T, const char*> casos[] = {
        {T::ea, "EA"}, {T::battlenet, "Battle.net"}, {T::gog, "GOG"}, {T::steam, "Steam"}, {T::sinlauncher, "Sinlauncher"}};
    for (const auto& [t, e] : casos) EXPECT_EQ(savevyr::etiqueta_tienda(t), e);
}

TEST_F(ResumenCopias, el_que_mas_copias_tiene_se_queda_la_carpeta) {
    copia_de(juego.id);
    copia_de(juego.id);
    const auto b1 = copia_de(otro.id);
    std::ofstream(carpeta_juego() / "notes.zip") << "no es una copia";
    auto r = savevyr::resumen(v(), {juego, otro});
    EXPECT_EQ(estado->ajustes().separadas, (savevyr::Textos{{otro.id, "Juego (Epic)"}}));
    // Files that name no game are copied to the separated game too.
    EXPECT_EQ(en(raiz / "Juego (Epic)"), (std::vector<std::string>{b1, "notes.zip"}));
    // notes.zip must still be here as well: it was copied to the other folder, not moved.
    auto quedan = en(carpeta_juego());
    EXPECT_EQ(std::count(quedan.begin(), quedan.end(), "notes.zip"), 1);
    // The listing takes any zip for a copy, and one that names no game counts for both.
    EXPECT_EQ(r.at(juego.id).copias, 3u);
    // Two copies plus notes.zip make 3 above; b1 plus notes.zip make 2 here.
    EXPECT_EQ(r.at(otro.id).copias, 2u);
    EXPECT_TRUE(r.at(otro.id).ultima.has_value());
}

TEST_F(ResumenCopias, en_empate_gana_el_id_menor) {
    // One copy each: epic:abc sorts before steam:1 and keeps the folder.
    copia_de(juego.id);
    copia_de(otro.id);
    savevyr::resumen(v(), {juego, otro});
    EXPECT_EQ(estado->ajustes().separadas.count(juego.id), 1u);
}

TEST_F(ResumenCopias, los_huecos_deciden_antes_que_las_cuentas) {
    copia_de(otro.id);
    copia_de(otro.id);
    // By counts otro would win 2 to 1, yet the copy renamed to "Huecos/Hueco 2.zip" makes juego
    // keep the folder.
    const auto h = copia_de(juego.id);
    fs::create_directories(carpeta_juego() / "Huecos");
    fs::rename(carpeta_juego() / h, carpeta_juego() / "Huecos" / "Hueco 2.zip");
    savevyr::resumen(v(), {juego, otro});
    EXPECT_EQ(estado->ajustes().separadas, (savevyr::Textos{{otro.id, "Juego (Epic)"}}));
}

TEST_F(ResumenCopias, un_candidato_ocupado_por_otro_archivo_se_salta) {
    copia_de(juego.id);
    fs::create_directories(raiz / "Juego (Epic)");
    // leeme.txt makes the first candidate, "Juego (Epic)", a folder in use, so the name falls
    // through to the next, built from the store and id_tienda.
    std::ofstream(raiz / "Juego (Epic)" / "leeme.txt") << "x";
    savevyr::resumen(v(), {juego, otro});
    EXPECT_EQ(estado->ajustes().separadas.at(otro.id), "Juego (epic abc)");
}

TEST_F(ResumenCopias, solo_copia_de_seguridad_y_juego_sin_nada) {
    bib->reemplazar({juego});
    fs::remove_all(partidas);
    // With partidas removed and manuales cleared the game gets no entry at all, not an entry of
    // zeros.
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.manuales.clear(); }).ok());
    auto vacio = savevyr::resumen(v(), {juego});
    EXPECT_TRUE(vacio.empty());
    fs::create_directories(partidas);
    std::ofstream(partidas / "a.sav") << "x";
    copia_de(juego.id, MotivoCopia::antes_de_restaurar);
    // partidas existed just long enough to be copied; removing it again brings tamano back to 0.
    // The antes_de_restaurar copy earns the game an entry but counts neither in copias nor as
    // ultima.
    fs::remove_all(partidas);
    auto r = savevyr::resumen(v(), {juego});
    EXPECT_EQ(r.at(juego.id), (savevyr::Resumen{0, 0, std::nullopt}));
    EXPECT_EQ(savevyr::escribir_resumenes(r), R"({"steam:1":{"tamano":0,"copias":0,"ultima":null}})");
    EXPECT_EQ(savevyr::leer_resumenes(savevyr::escribir_resumenes(r)), r);
}

}  // namespace
