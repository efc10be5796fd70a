// How each emulator is made to save a state: key bindings and RetroArch's network commands.
#include "emuvyr/partidas/como_guardar.hpp"

#include <gtest/gtest.h>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/imagenes.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_como_guardar {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;
using V = std::vector<std::uint16_t>;

// Left and right modifiers share one code, and spaces and case are ignored. Function keys run from
// F1 = 112 to F24 = 135, so F5 is 112 + 4 = 116. A lone "f" is the letter, 70, as no number
// follows it. Single letters and digits give their upper-case ASCII code.
TEST(TeclaPorNombre, tabla) {
    const std::pair<const char*, std::optional<std::uint16_t>> casos[] = {
        {"Alt", 18},   {"rctrl", 17}, {"Control", 17}, {" LShift ", 16}, {"space", 32}, {"F1", 112}, {"f24", 135},
        {"F+5", 116},  {"F25", std::nullopt}, {"F0", std::nullopt}, {"a", 65}, {"Z", 90}, {"0", 48}, {"9", 57},
        {"kp_plus", std::nullopt}, {"", std::nullopt}, {"nul", std::nullopt}, {"f", 70},
    };
    for (const auto& [n, v] : casos) EXPECT_EQ(p::tecla_por_nombre(n), v) << n;
}

// Keys come back in the order written. One part that is not a known key after "Keyboard/" voids
// the whole shortcut; dropping just that part would leave a different combination to be pressed.
TEST(TeclasDeAtajo, partes_de_teclado) {
    const std::pair<const char*, std::optional<V>> casos[] = {
        {"Keyboard/Shift & Keyboard/F1", V{16, 112}},
        {"Keyboard/F3", V{114}},
        {"Keyboard/F1 & Pad1/Start", std::nullopt},   // a pad binding
        {"keyboard/F1", std::nullopt},                // the prefix is case-sensitive
        {"Keyboard/", std::nullopt},
        {"Keyboard/F1 &", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [a, v] : casos) EXPECT_EQ(p::teclas_de_atajo(a), v) << a;
}

// A binding is a list of device-code pairs, and the first with device 1, the keyboard, counts:
// "10-4,1-135" skips the pad and gives 116. Codes 131 to 142 are F1 to F12, so 135 becomes 112 +
// 4. Code 143 is past the end, and 70000 does not fit in 16 bits; both give nothing.
TEST(TeclaPpsspp, primer_par_de_teclado) {
    const std::pair<const char*, std::optional<std::uint16_t>> casos[] = {
        {"10-4,1-135", 116}, {"1-132", 113}, {"1-29", 65}, {"1-54", 90}, {"1-7", 48}, {"1-16", 57},
        {"1-+131", 112},     {"1-143", std::nullopt}, {"1-x", std::nullopt}, {"1-", std::nullopt},
        {"2-132", std::nullopt}, {" 1-142 ", 123}, {"1-70000", std::nullopt},
    };
    for (const auto& [a, v] : casos) EXPECT_EQ(p::tecla_ppsspp(a), v) << a;
}

// Shares its name with the type under test, so the tests write `p::ComoGuardar` when they mean the
// result.
class ComoGuardar : public ::testing::Test {
protected:
    // Two bytes are enough because the emulator is told by its path. Calling it again with the
    // same arguments gives the same path, so settings can be added beside an emulator already
    // used.
    fs::path emulador(const std::string& carpeta, const std::string& exe) {
        const fs::path e = m.unidad('C') / "Emus" / carpeta / exe;
        apoyo::escribir(e, "MZ");
        return e;
    }
    static biblioteca::Juego juego(const fs::path& exe, const fs::path& archivo) {
        biblioteca::Juego j;
        j.id = "emuvyr:x";
        j.tienda = biblioteca::Tienda::emuvyr;
        // The game file travels in the store id, and the launcher has no arguments, so this is the
        // only place its path appears.
        j.id_tienda = archivo.string();
        j.lanzador = biblioteca::Ejecutable{exe, exe.parent_path(), {}};
        return j;
    }
    // The disc's serial is taken from the boot line of SYSTEM.CNF; the image made without that
    // file is the one that cannot be identified.
    fs::path ps2() {
        return prueba_emuvyr::hacer_iso(m.raiz() / "ps2.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\n"}});
    }
    prueba::Maquina m;
};

TEST_F(ComoGuardar, por_emulador_sin_ajustes_y_sin_identificar) {
    const fs::path sin_serie = prueba_emuvyr::hacer_iso(m.raiz() / "sin.iso", {{"OTRO.TXT", "x"}});
    const fs::path umd = prueba_emuvyr::hacer_iso(m.raiz() / "psp.iso", {{"UMD_DATA.BIN", "ULUS-10041|0001|G"}}, "PSP GAME");
    const fs::path rom = m.raiz() / "a.gba";
    apoyo::escribir(rom, "x");
    const fs::path pcsx2 = emulador("PCSX2", "pcsx2-qt.exe");
    // The binding is there, but without a serial the state file cannot be found.
    apoyo::escribir(m.carpeta(plataforma::Carpeta::perfil) / "Documents" / "PCSX2" / "inis" / "PCSX2.ini",
                    "[Hotkeys]\nSaveStateToSlot = Keyboard/F5\n");
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(pcsx2, sin_serie)), std::nullopt);
    // Same binding as above, now with a serial: F5 is read from the ini.
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(pcsx2, ps2())), p::ComoGuardar(p::Teclas{{116}}));
    // With the settings gone PCSX2 falls back to its default, F1. The folder must go first or F5
    // would still be found.
    fs::remove_all(m.carpeta(plataforma::Carpeta::perfil) / "Documents" / "PCSX2");
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(pcsx2, ps2())), p::ComoGuardar(p::Teclas{{112}}));
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("DuckStation", "duckstation-qt.exe"), ps2())), p::ComoGuardar(p::Teclas{{113}}));
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("PPSSPP", "PPSSPPWindows64.exe"), umd)), p::ComoGuardar(p::Teclas{{113}}));
    // PPSSPP has a default key, but this file has no disc id to find its state by, so there is no
    // answer, as with PCSX2 without a serial.
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("PPSSPP", "PPSSPPWindows64.exe"), rom)), std::nullopt);
    // mGBA and melonDS need no identification: a one-byte file is enough to get Shift+F1.
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("mGBA", "mGBA.exe"), rom)), p::ComoGuardar(p::Teclas{{16, 112}}));
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("melonDS", "melonDS.exe"), rom)), p::ComoGuardar(p::Teclas{{16, 112}}));
    // Dolphin and RPCS3 give no way to save, whatever the game.
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("Dolphin", "Dolphin.exe"), rom)), std::nullopt);
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(emulador("RPCS3", "rpcs3.exe"), rom)), std::nullopt);
    const fs::path psp = emulador("PPSSPP", "PPSSPPWindows64.exe");
    // The pad pair 10-19 comes first and is skipped; 1-135 gives F5 in place of the default F2
    // seen above.
    apoyo::escribir(psp.parent_path() / "memstick" / "PSP" / "SYSTEM" / "controls.ini", "[ControlMapping]\nSave State = 10-19,1-135\n");
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(psp, umd)), p::ComoGuardar(p::Teclas{{116}}));
    const fs::path duck = emulador("DuckStation", "duckstation-qt.exe");
    // The marker file makes DuckStation keep its settings beside the executable, which is where
    // the next line puts them.
    apoyo::escribir(duck.parent_path() / "portable.txt", "");
    apoyo::escribir(duck.parent_path() / "settings.ini", "[Hotkeys]\nSaveSelectedSaveState = Pad0/Select & Keyboard/F2\n");
    // A binding that includes a pad button cannot be sent from the keyboard. It does not fall back
    // to the default F2, since the user has bound something else.
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(duck, ps2())), std::nullopt);
}

TEST_F(ComoGuardar, retroarch_red_o_tecla) {
    const fs::path ra = emulador("RetroArch", "retroarch.exe");
    const fs::path rom = m.raiz() / "a.nes";
    apoyo::escribir(rom, "x");
    struct Caso {
        const char* cfg;
        // Empty means no way to save. A bound key without a known code, such as "kp_plus", ends
        // here instead of falling back to F2, while a missing or out-of-range port does fall back,
        // to 55355.
        std::optional<p::ComoGuardar> esperado;
    };
    const Caso casos[] = {
        {"network_cmd_enable = \"true\"\n", p::Red{55355}},
        {"network_cmd_enable = \"true\"\nnetwork_cmd_port = \"+80\"\n", p::Red{80}},
        {"network_cmd_enable = \"true\"\nnetwork_cmd_port = \"65536\"\n", p::Red{55355}},
        {"network_cmd_enable = \"true\"\nnetwork_cmd_port = \"-1\"\n", p::Red{55355}},
        {"network_cmd_enable = \"True\"\n", p::Teclas{{113}}},  // not switched on: the key, F2 by default
        {"input_save_state = \"kp_plus\"\n", std::nullopt},
        {"input_save_state = \"nul\"\n", std::nullopt},
        {"input_save_state = \"F5\"\n", p::Teclas{{116}}},
        {"input_save_state = \"f5\"\n", p::Teclas{{116}}},
    };
    for (const auto& c : casos) {
        // Each case overwrites the whole file, so no setting carries over from the one before.
        apoyo::escribir(ra.parent_path() / "retroarch.cfg", c.cfg);
        EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego(ra, rom)), c.esperado) << c.cfg;
    }
    // The host's RetroArch reads $XDG_CONFIG_HOME/retroarch/retroarch.cfg.
    apoyo::escribir(m.carpeta(plataforma::Carpeta::appdata) / "retroarch" / "retroarch.cfg",
                    "network_cmd_enable = \"true\"\nnetwork_cmd_port = \"55400\"\n");
    // Port 55400 is not the default, so getting it back proves this file was read and not merely
    // that the network commands were on.
    EXPECT_EQ(p::como_guardar_estado(apoyo::estado_emuvyr().identificadores, juego("/usr/bin/retroarch", rom)), p::ComoGuardar(p::Red{55400}));
}

}  // namespace prueba_como_guardar
