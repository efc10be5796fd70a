// The game folder walk: titles, playlists hiding their discs, the depth and file limits, links,
// and the order of the result.
#include "emuvyr/recorrido.hpp"

#include <gtest/gtest.h>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/nombres.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_recorrido_emuvyr {

namespace fs = std::filesystem;

// Tags go even when nested, an extra closing bracket is dropped, and an opening one with no
// partner takes the rest of the text with it: "Fin)) (roto" leaves "Fin". A name that is nothing
// but a tag is kept whole, so "(Beta)" does not become an empty title.
TEST(TituloDeArchivo, corchetes_guiones_bajos_y_espacios) {
    const std::pair<const char*, const char*> casos[] = {
        {"Super Mario World (USA) [!]", "Super Mario World"},
        {"Sonic_the_Hedgehog_(Europe)", "Sonic the Hedgehog"},
        {"(Beta)", "(Beta)"},
        {"A (x (y) z) B", "A B"},
        {"Fin)) (roto", "Fin"},
        {"  Dos \t espacios ", "Dos espacios"},
        {"Pokémon_Rojo", "Pokémon Rojo"},
    };
    for (const auto& [raiz, titulo] : casos) EXPECT_EQ(emuvyr::titulo_de_archivo(raiz), titulo) << raiz;
    // Only the last dot starts the extension, so the one inside "Final.Fantasy" stays.
    EXPECT_EQ(emuvyr::nombres::nombre_de_archivo("/j/Final.Fantasy (J).sfc"), "Final.Fantasy");
    // For std::filesystem ".sfc" is a stem without extension, yet the name expected here is empty.
    EXPECT_EQ(emuvyr::nombres::nombre_de_archivo("/j/.sfc"), "");
}

// Keeps the order of the list, which is what several tests below compare.
std::vector<std::string> nombres(const std::vector<emuvyr::JuegoEncontrado>& l) {
    std::vector<std::string> out;
    for (const auto& j : l) out.push_back(j.nombre);
    return out;
}

class Recorrido : public ::testing::Test {
protected:
    fs::path raiz() const { return m.raiz() / "juegos"; }
    // No folder is made here, so nested paths rely on apoyo::escribir to make the parents.
    void archivo(const std::string& rel, std::string_view datos = "x") { apoyo::escribir(raiz() / rel, datos); }
    plataforma::prueba::Maquina m;
};

TEST_F(Recorrido, una_lista_oculta_sus_discos_y_el_resultado_va_por_titulo) {
    archivo("psx/Game (Disc 1).cue", "FILE \"Game (Disc 1).bin\" BINARY\n");
    archivo("psx/Game (Disc 2).cue", "FILE \"Game (Disc 2).bin\" BINARY\n");
    archivo("psx/Game (Disc 1).bin");
    archivo("psx/Game (Disc 2).bin");
    // The second entry differs in case, has spaces around it and names a folder that does not
    // exist, and still hides "Game (Disc 2).cue" beside the playlist. Matching therefore goes by
    // file name without case. The comment line, the blank line and the CRLF endings must not count
    // as entries.
    archivo("psx/Game.m3u", "# discs\r\nGame (Disc 1).cue\r\n\r\n  sub\\GAME (DISC 2).CUE  \n");
    archivo("Super Mario World (USA) [!].sfc", std::string(1024, '\0'));
    archivo("notas.txt");
    const auto l = emuvyr::juegos_en_carpeta(apoyo::estado_emuvyr(), raiz());
    // Of seven files two remain: the playlist stands for both discs, while the .bin files and the
    // text file are no games.
    ASSERT_EQ(nombres(l), (std::vector<std::string>{"Game", "Super Mario World"}));
    EXPECT_EQ(l[0].ruta, (raiz() / "psx/Game.m3u").string());
    EXPECT_EQ(l[1].sistema, "snes");
    EXPECT_EQ(l[1].bytes, 1024u);
    EXPECT_GT(l[1].fecha, 0u);
}

TEST_F(Recorrido, cuatro_niveles_si_cinco_no_y_los_enlaces_no_se_siguen) {
    // Four folders below the root is the last level whose files count; the fifth is not entered.
    archivo("1/2/3/4/Cuatro.nes");
    archivo("1/2/3/4/5/Cinco.nes");
    // The target lies outside the scanned folder, so "Ajeno" could only appear through one of the
    // two links, to its folder or to the file itself.
    apoyo::escribir(m.raiz() / "otra/Ajeno.nes", "x");
    fs::create_directory_symlink(m.raiz() / "otra", raiz() / "enlace");
    fs::create_symlink(m.raiz() / "otra/Ajeno.nes", raiz() / "Enlace.nes");
    EXPECT_EQ(nombres(emuvyr::juegos_en_carpeta(apoyo::estado_emuvyr(), raiz())), std::vector<std::string>{"Cuatro"});
    // A missing folder gives an empty list, not a failure.
    EXPECT_TRUE(emuvyr::juegos_en_carpeta(apoyo::estado_emuvyr(), m.raiz() / "no-existe").empty());
}

TEST_F(Recorrido, orden_estable_sin_mayusculas) {
    // One file per folder: the listing order of a single folder is the file system's.
    archivo("1/b.nes");
    archivo("1/2/A.nes");
    archivo("1/2/3/a.nes");
    std::vector<emuvyr::JuegoEncontrado> l;
    std::uint64_t n = 0;
    // Called directly to see the order before sorting: 1/2/3/a, then 1/2/A, then 1/b.
    emuvyr::recorrer_carpeta(apoyo::estado_emuvyr(), raiz(), raiz(), 4, n, l);
    ASSERT_EQ(nombres(l), (std::vector<std::string>{"a", "A", "b"}));  // depth first
    const auto ordenados = emuvyr::juegos_en_carpeta(apoyo::estado_emuvyr(), raiz());
    // Without case "a" and "A" are equal, so only a stable sort is sure to leave them as walked; a
    // sort by bytes would put "A" first.
    EXPECT_EQ(nombres(ordenados), (std::vector<std::string>{"a", "A", "b"}));  // equal titles keep walk order
}

TEST_F(Recorrido, como_mucho_veinte_mil_archivos_en_orden_de_recorrido) {
    // 5,000 in a sub-folder are examined first, then the first 15,000 of the folder's own.
    for (int i = 0; i < 5000; ++i) archivo("sub/s" + std::to_string(i) + ".nes");
    for (int i = 0; i < 20000; ++i) archivo("r" + std::to_string(i) + ".nes");
    std::vector<emuvyr::JuegoEncontrado> l;
    std::uint64_t n = 0;
    // The 25,000 files exceed the limit by 5,000. The limit covers the whole walk, not each
    // folder, and the sub-folder uses up its share before the files of the root.
    emuvyr::recorrer_carpeta(apoyo::estado_emuvyr(), raiz(), raiz(), 4, n, l);
    EXPECT_EQ(l.size(), 20000u);
    std::size_t de_sub = 0;
    // The first letter tells where a file came from. Which of the "r" files are left out depends
    // on the file system's listing, so only counts are compared.
    for (const auto& j : l) de_sub += j.nombre.starts_with("s");
    EXPECT_EQ(de_sub, 5000u);
    EXPECT_EQ(emuvyr::juegos_en_carpeta(apoyo::estado_emuvyr(), raiz()).size(), 20000u);
}

}  // namespace prueba_recorrido_emuvyr
