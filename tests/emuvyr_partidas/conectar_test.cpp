// The save engine's two emulator capabilities as the emulator save area answers them.
#include "emuvyr/partidas/conectar.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/imagenes.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_conectar_partidas {

namespace fs = std::filesystem;

// The emulator area's session answers; its save folders are not what is asked of it here.
class SesionesFijas final : public savevyr::Emuladores {
public:
    // Answers by id, so the game built in the test below (emuvyr:ps1:juego) counts as closed while
    // the listed session stays open.
    bool emulador_abierto(const biblioteca::Juego& j) override { return j.id == "emuvyr:abierto"; }
    std::vector<std::string> sesiones_emulador() override { return {"emuvyr:abierto"}; }
    // Stays empty on purpose: a path that RutasDelEmulador returns below cannot have come from
    // this lender.
    savevyr::RutasEmulador rutas_emulador(const biblioteca::Juego&) override { return {}; }
};

// One machine checks both views of the same disk: carpetas_emulador gives files sorted into saves
// and states, while rutas_emulador gives folders and marks which files are shared cards or states.
TEST(RutasDelEmulador, partidas_sin_estados_tarjetas_compartidas_y_duckstation) {
    prueba::Maquina m;
    const fs::path exe = m.unidad('C') / "Emus" / "DuckStation" / "duckstation-qt.exe";
    apoyo::escribir(exe, "MZ");
    // With portable.txt beside the executable, DuckStation keeps its data there, so memcards and
    // savestates are looked for in the folder of the exe.
    apoyo::escribir(exe.parent_path() / "portable.txt", "");
    apoyo::escribir(exe.parent_path() / "settings.ini", "[MemoryCards]\nCard1Type = Shared\n");
    const fs::path propia = exe.parent_path() / "memcards" / "Juego_1.mcd";
    const fs::path comun = exe.parent_path() / "memcards" / "shared_card_1.mcd";
    const fs::path estado = exe.parent_path() / "savestates" / "SLUS-20312_1.sav";
    for (const auto& p : {propia, comun, estado}) apoyo::escribir(p, "x");
    // The two links between game and files differ: the own card carries the name Juego, and the
    // state carries the serial, which the image supplies as SLUS_203.12 and the file name spells
    // SLUS-20312.
    const fs::path iso = prueba_emuvyr::hacer_iso(m.raiz() / "Juego.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\n"}});

    biblioteca::Juego j;
    j.id = "emuvyr:ps1:juego";
    j.tienda = biblioteca::Tienda::emuvyr;
    j.id_tienda = iso.string();
    j.nombre = "Juego";
    j.lanzador = biblioteca::Ejecutable{exe, exe.parent_path(), {}};

    auto sesiones = std::make_shared<SesionesFijas>();
    emuvyr::partidas::RutasDelEmulador r(std::make_shared<emuvyr::Estado>());
    r.prestar_sesiones(sesiones);
    const auto bd = r.carpetas_emulador(j);
    EXPECT_EQ(bd.partidas, (std::vector<fs::path>{propia, comun}));
    EXPECT_EQ(bd.estados, (std::vector<fs::path>{estado}));
    const auto motor = r.rutas_emulador(j);
    // Only the shared card is named as a card here; the game's own card is covered by the memcards
    // folder in carpetas.
    EXPECT_EQ(motor.tarjetas, (std::vector<fs::path>{comun}));
    EXPECT_EQ(motor.carpetas, (std::vector<fs::path>{exe.parent_path() / "memcards", exe.parent_path() / "savestates"}));
    EXPECT_EQ(motor.estados, (std::vector<fs::path>{estado}));
    EXPECT_TRUE(motor.duckstation);
    // Both session answers pass through to the object lent by prestar_sesiones.
    EXPECT_FALSE(r.emulador_abierto(j));
    EXPECT_EQ(r.sesiones_emulador(), (std::vector<std::string>{"emuvyr:abierto"}));

    // Another emulator is not DuckStation, and a game it has no rules for gets nothing.
    j.lanzador = biblioteca::Ejecutable{m.unidad('C') / "RPCS3" / "rpcs3.exe", m.unidad('C') / "RPCS3", {}};
    const auto otro = r.rutas_emulador(j);
    EXPECT_FALSE(otro.duckstation);
    // The same game id with an unknown launcher yields empty lists, not an error.
    EXPECT_TRUE(otro.carpetas.empty() && otro.tarjetas.empty() && otro.estados.empty());
    EXPECT_TRUE(r.carpetas_emulador(j).partidas.empty());
}

}  // namespace prueba_conectar_partidas
