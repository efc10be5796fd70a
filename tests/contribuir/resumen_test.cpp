// What a save folder holds, in outline, on real folders: shapes, counts, sizes cut to two digits,
// the two levels, links counted and never followed, and the walk's limit.
#include "contribuir/resumen.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/temporal.hpp"

namespace {

namespace fs = std::filesystem;

class Resumen : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    fs::path carpeta = tmp / "Partidas";
    // The personal values of this user, which must not appear in a summary's names.
    contribuir::ValoresResumen valores{"Ana", "4242"};
    void SetUp() override { fs::create_directories(carpeta); }
    // A null `tipo` leaves the key out, which is not the same as an empty one. `_ruta` carries the
    // real path to walk, while `plantilla` is only its written form.
    Json registro(const fs::path& ruta, const char* tipo = nullptr) {
        Json r = {{"juego", "Hollowfield"}, {"launcher", "steam"}, {"id_tienda", "1"}, {"plantilla", "<home>/Partidas"}, {"origen", "manual"}};
        if (tipo) r["tipo"] = tipo;
        r["_ruta"] = ruta.string();
        return r;
    }
    // Works on its own copy, so the caller's record gains nothing. The dash stands for a record
    // that was given no summary.
    std::string resumen(Json r) {
        contribuir::resumen_contenido(r, valores);
        return r.contains("contenido") ? nucleo::json::escribir(r["contenido"]) : "-";
    }
};

}  // namespace

// Cuts and never rounds up: 999 gives 990 and 12345 gives 12000. Up to 99 nothing changes, and the
// largest 64-bit value goes through without overflowing.
TEST(DosCifras, corta_a_dos_cifras_significativas) {
    const std::pair<std::uint64_t, std::uint64_t> casos[] = {{0, 0}, {99, 99}, {100, 100}, {999, 990}, {12345, 12000},
                                                             {1001, 1000}, {18446744073709551615ULL, 18000000000000000000ULL}};
    for (const auto& [v, r] : casos) EXPECT_EQ(contribuir::dos_cifras(v), r) << v;
}

// Digits in a name become "#", so slot1.sav and slot2.sav share one entry.
TEST_F(Resumen, un_archivo_dos_con_la_misma_forma_y_una_subcarpeta) {
    apoyo::escribir(carpeta / "slot1.sav", std::string(12345, 'x'));
    EXPECT_EQ(resumen(registro(carpeta)), R"({"entries":[{"name":"slot#.sav","dir":false,"count":1,"bytes":12000}],"files":1,"bytes":12000})");

    // The two slots add up to 12,445 bytes, shown as 12000. The whole folder holds 12,445 + 1 +
    // 500,000 = 512,446, shown as 510000. The 13 files are 2 + 1 + 10, so the subfolder has an
    // entry but is not counted as a file.
    apoyo::escribir(carpeta / "slot2.sav", std::string(100, 'x'));
    apoyo::escribir(carpeta / "Hollowfield.cfg", "x");
    for (int i = 0; i < 10; ++i) apoyo::escribir(carpeta / "Saves" / ("slot_" + std::to_string(i) + ".sav"), std::string(50000, 'y'));
    EXPECT_EQ(resumen(registro(carpeta)),
              R"({"entries":[{"name":"slot#.sav","dir":false,"count":2,"bytes":12000},)"
              R"({"name":"Hollowfield.cfg","dir":false,"count":1,"bytes":1},)"
              R"({"name":"Saves","dir":true,"count":1},)"
              R"({"name":"Saves/slot_#.sav","dir":false,"count":10,"bytes":500000}],"files":13,"bytes":510000})");
}

// The first two names hold values given in `valores`. The third is in no list and still has to go,
// so unknown words are hidden too.
TEST_F(Resumen, los_nombres_personales_no_salen) {
    apoyo::escribir(carpeta / "Ana.sav", "x");
    apoyo::escribir(carpeta / "perfil_4242.dat", "x");
    apoyo::escribir(carpeta / "Zorbulon Partida.sav", "x");
    const std::string r = resumen(registro(carpeta));
    EXPECT_EQ(r.find("Ana"), std::string::npos) << r;
    EXPECT_EQ(r.find("4242"), std::string::npos) << r;
    EXPECT_EQ(r.find("Zorbulon"), std::string::npos) << r;
    EXPECT_NE(r.find(R"("name":"*.sav")"), std::string::npos) << r;
}

// A summary needs an existing place that is not empty, a path in the record and a type other than
// "registro" or "quitada".
TEST_F(Resumen, que_no_se_resume) {
    EXPECT_EQ(resumen(registro(carpeta)), "-") << "an empty folder";
    apoyo::escribir(carpeta / "a.sav", "x");
    EXPECT_EQ(resumen(registro(carpeta, "registro")), "-");
    EXPECT_EQ(resumen(registro(carpeta, "quitada")), "-");
    EXPECT_NE(resumen(registro(carpeta, "config")), "-");
    Json sin_ruta = registro(carpeta);
    sin_ruta.erase("_ruta");
    EXPECT_EQ(resumen(sin_ruta), "-");
    EXPECT_EQ(resumen(registro(tmp / "no_existe")), "-");
    fs::create_directory_symlink(carpeta, tmp / "Enlace");
    EXPECT_EQ(resumen(registro(tmp / "Enlace")), "-") << "a link is never walked";
    // A file place is its own one entry.
    apoyo::escribir(tmp / "opciones.ini", std::string(250, 'z'));
    // The file's own name is hidden but its extension stays. 250 already has two significant
    // digits, so it is not cut.
    EXPECT_EQ(resumen(registro(tmp / "opciones.ini", "config")),
              R"({"entries":[{"name":"*.ini","dir":false,"count":1,"bytes":250}],"files":1,"bytes":250})");
}

TEST_F(Resumen, el_recorrido_para_en_4000_entradas_y_cuenta_los_enlaces) {
    // 4000 files of their own shape each and a link: 4001 entries, one past the limit.
    int n = 0;
    // The letters allow 26 x 26 x 6 = 4056 names, and the test on `n` in all three loops stops at
    // 4000. The letters sit in the extension, and the files are empty because only their number
    // matters.
    for (char a = 'a'; a <= 'z' && n < 4000; ++a)
        for (char b = 'a'; b <= 'z' && n < 4000; ++b)
            for (char c = 'a'; c <= 'f' && n < 4000; ++c, ++n) apoyo::escribir(carpeta / (std::string("save.") + a + b + c), "");
    // It points at the parent folder, so a walk that followed it would come back to this same
    // folder.
    fs::create_directory_symlink(tmp.ruta(), carpeta / "enlace");
    Json r = registro(carpeta);
    contribuir::resumen_contenido(r, valores);
    const Json& c = r["contenido"];
    EXPECT_EQ(c["truncated"], true);
    // The link took one of the 4000 places when it came before the last file walked.
    EXPECT_GE(c["files"].get<int>(), 3999);
    EXPECT_LE(c["files"].get<int>(), 4000);
    // Only 30 entries are listed. Every file has a shape of its own, so the rest are the files
    // beyond those: 3970 of 4000, or 3969 when the link took a place.
    EXPECT_EQ(c["more"].get<int>(), c["files"].get<int>() - 30);
    ASSERT_EQ(c["entries"].size(), 30u);
    std::vector<std::string> nombres;
    for (const auto& e : c["entries"]) nombres.push_back(e["name"].get<std::string>());
    EXPECT_TRUE(std::is_sorted(nombres.begin(), nombres.end()));
    EXPECT_EQ(std::count(nombres.begin(), nombres.end(), "*"), 0) << "a link leaves no entry";
}
