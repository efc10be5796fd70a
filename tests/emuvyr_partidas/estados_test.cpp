// The save-state store: the copy record, listing, pruning, putting a copy back with its safety
// copy, the automatic-state settings and how the emulator is made to save, on a fixture machine
// with a portable RetroArch.
#include "emuvyr/partidas/estados.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "apoyo/estado_emuvyr.hpp"

#include "emuvyr_partidas/estados_apoyo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace prueba_estados {

// The record may be an object or a positional array of date and paths. Both fields are required,
// and wrong types, negative dates and extra array items make the whole text unreadable.
TEST(Meta, lector_y_escritor) {
    struct Caso {
        std::string texto;
        std::optional<p::Meta> esperado;
    };
    const std::vector<Caso> casos = {
        {R"({"fecha":7,"rutas":["/a/b.state"]})", p::Meta{7, {"/a/b.state"}}},
        {R"([7,["/a"]])", p::Meta{7, {"/a"}}},
        {R"({"otra":1,"rutas":[],"fecha":3})", p::Meta{3, {}}},  // unknown keys skipped, any order
        {R"({"fecha":7})", std::nullopt},
        {R"({"rutas":[]})", std::nullopt},
        {R"([7])", std::nullopt},
        {R"([7,[],1])", std::nullopt},
        {R"({"fecha":7,"fecha":8,"rutas":[]})", std::nullopt},  // a repeated key
        {R"({"fecha":-1,"rutas":[]})", std::nullopt},
        {R"({"fecha":7,"rutas":"/a"})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = p::leer_meta_texto(c.texto);
        EXPECT_EQ(r.ok(), c.esperado.has_value()) << c.texto;
        // Values are compared only when both sides have one; a difference in presence is already
        // reported by the check above.
        if (r && c.esperado) EXPECT_EQ(*r, *c.esperado) << c.texto;
    }
    // The date comes first and non-ASCII letters are written as they are, not as escapes.
    EXPECT_EQ(p::escribir_meta({5, {"/x/ñ.state"}}), R"({"fecha":5,"rutas":["/x/ñ.state"]})");
    // A path that is not text leaves the record empty: such a copy is never listed.
    EXPECT_EQ(p::escribir_meta({5, {"/x/\xff.state"}}), "");
}

TEST(Meta, archivos_del_mismo_nombre_van_a_subcarpetas_numeradas) {
    // The first a.state keeps its plain name, the second goes to 2 and the third to 3, while b.srm
    // is unaffected. Only the file name counts, not the folder it came from.
    const auto r = p::archivos_de_copia("/c", {"/e/states/a.state", "/e/states/nes/a.state", "/e/b.srm", "/e/x/a.state"});
    EXPECT_EQ(r, (std::vector<fs::path>{"/c/a.state", "/c/2/a.state", "/c/b.srm", "/c/3/a.state"}));
}

TEST(Como, nombres_de_teclas) {
    struct Caso {
        std::uint16_t vk;
        std::string nombre;
    };
    // Letters and digits name themselves, and 112 to 135 run from F1 to F24. Other codes are taken
    // as a character number, so 136, just past F24, becomes U+0088 in UTF-8. The range from 0xD800
    // to 0xDFFF holds surrogates, which are no characters, and gives an empty name.
    const std::vector<Caso> casos = {{16, "Shift"}, {17, "Ctrl"},  {18, "Alt"},  {32, "Espacio"}, {112, "F1"},
                                     {135, "F24"},  {65, "A"},     {55, "7"},    {0xD800, ""},    {0xDFFF, ""},
                                     {0xE9, "é"},   {136, "\xc2\x88"}};
    for (const auto& c : casos) EXPECT_EQ(p::nombre_tecla(c.vk), c.nombre) << c.vk;
}

// Each cfg call replaces the whole settings file, so no step inherits a key from the one before.
TEST_F(ConEstados, como_por_teclas_o_por_red) {
    EXPECT_EQ(p::texto_como(apoyo::estado_emuvyr(), juego), "F2");  // RetroArch's default save-state key
    cfg("input_save_state = \"f1\"\n");
    EXPECT_EQ(p::texto_como(apoyo::estado_emuvyr(), juego), "F1");
    // The network wins over the keyboard: no key is set here, so the default F2 would have been
    // available too.
    cfg("network_cmd_enable = \"true\"\nnetwork_cmd_port = \"55400\"\n");
    EXPECT_EQ(p::texto_como(apoyo::estado_emuvyr(), juego), "red");
    // A key that is configured but cannot be used gives no answer at all; it does not fall back to
    // F2, since the emulator would not be listening for it.
    cfg("input_save_state = \"kp_enter\"\n");
    EXPECT_EQ(p::texto_como(apoyo::estado_emuvyr(), juego), std::nullopt);
}

// Asking about a game without copies returns the defaults: automatic saving at 0 with a maximum of
// 5, an empty list and no last attempt.
TEST_F(ConEstados, un_juego_sin_carpeta_de_estados) {
    const Json r = p::estados_de_juego(*e, juego);
    EXPECT_EQ(nucleo::json::escribir(r),
              R"({"como":"F2","auto":{"cada":0,"maximo":5},"lista":[],"ultimo":null,"error":null})");
    // Reading must not create the folder as a side effect.
    EXPECT_FALSE(fs::exists(carpeta()));
    // The colon of "Zelda: El juego" becomes a space, and the space that followed it stays, hence
    // the two spaces in the folder name.
    EXPECT_EQ(carpeta(), fs::path(e->savevyr->ajustes().carpeta) / "Zelda  El juego" / "Estados automáticos");
}

// Of the copies made here four are listed: auto-abc (300), antes-200 (200), and auto-100 and
// auto-1 (100 each). The order follows the date in the record, not the number in the name, which
// is why auto-abc, with no number at all, comes first.
TEST_F(ConEstados, listado_por_fecha_solo_copias_legibles) {
    const std::string s = estado("zelda.state1", "x").string();
    copia("auto-100", 100, {{s, "cien"}});
    copia("auto-abc", 300, {{s, "letras"}});
    copia("antes-200", 200, {{s, "dos"}});
    copia("antes-", 400, {{s, "sin número"}});
    copia("otra-500", 500, {{s, "otra"}});
    // Two folders with good names that still drop out: this one has a record that does not parse,
    // the next has a state file but no record.
    apoyo::escribir(carpeta() / "auto-600" / p::kMetaEstado, "{dañado");
    apoyo::escribir(carpeta() / "auto-700" / "zelda.state1", "sin registro");
    // The store's own working folder lives beside the copies and must not show up as one.
    fs::create_directories(carpeta() / p::kRespaldo);
    copia("auto-1", 100, {{s, "igual"}});
    p::anotar_ultimo(*e, juego.id, "fallo");

    const Json r = p::estados_de_juego(*e, juego);
    ASSERT_EQ(r["lista"].size(), 4u);
    EXPECT_EQ(r["lista"][0]["nombre"], "auto-abc");
    EXPECT_EQ(r["lista"][1]["nombre"], "antes-200");
    EXPECT_EQ(r["lista"][1]["antes"], true);
    // The size covers the whole folder: the 6 bytes of "letras" plus its record.
    EXPECT_EQ(r["lista"][0]["bytes"], 6 + fs::file_size(carpeta() / "auto-abc" / p::kMetaEstado));
    // Equal dates keep the listing's order.
    std::vector<std::string> orden;
    // The order of auto-100 and auto-1 depends on the disk, so the expected order is read from it
    // instead of being fixed here.
    const auto listado = plataforma::archivos::listar_tipos(carpeta());
    ASSERT_TRUE(listado);
    for (const auto& x : *listado)
        if (x.nombre == "auto-100" || x.nombre == "auto-1") orden.push_back(x.nombre);
    EXPECT_EQ(r["lista"][2]["nombre"], orden[0]);
    EXPECT_EQ(r["lista"][3]["nombre"], orden[1]);
    // The noted attempt supplies both fields: its moment and its error text.
    EXPECT_EQ(r["ultimo"], nucleo::reloj::segundos_utc());
    EXPECT_EQ(r["error"], "fallo");
}

// The number after the prefix decides what is newest. With a limit of 2, the numbers 10, 5 and 3
// (from auto-+3) leave 10 and 5. As text, auto-5 would rank above auto-10.
TEST_F(ConEstados, poda_por_numero_y_deja_los_nombres_sin_numero) {
    // The long run of nines does not fit in 64 bits, so it counts as a name without a number, like
    // auto-abc.
    for (const char* n : {"auto-5", "auto-+3", "auto-10", "auto-abc", "auto-+", "auto-", "auto-99999999999999999999", "antes-1"})
        fs::create_directories(carpeta() / n);
    p::podar_estados(carpeta(), "auto-", 2);
    // Listing by "a" also shows that antes-1 is left alone when pruning by the other prefix.
    EXPECT_EQ(nombres("a"), (std::vector<std::string>{"antes-1", "auto-", "auto-+", "auto-10", "auto-5",
                                                       "auto-99999999999999999999", "auto-abc"}));
    p::podar_estados(carpeta(), "auto-", 0);
    // A limit of 0 removes each numbered copy, yet the names without a number remain.
    EXPECT_EQ(nombres("auto-"), (std::vector<std::string>{"auto-", "auto-+", "auto-99999999999999999999", "auto-abc"}));
    // A missing folder is accepted: there is nothing to prune and nothing to report.
    p::podar_estados(m.raiz() / "no-existe", "auto-", 0);
}

// The name becomes part of a path, so it is checked before the disk is read. Separators, two dots
// in a row, an unknown prefix, another letter case and a bare "antes-" all give the same "?"
// message.
TEST_F(ConEstados, nombres_de_copia_rechazados) {
    for (const char* n : {"auto-1/../x", "auto-1\\x", "auto..1", "antes-", "auto", "otra-1", "", "Auto-1"})
        EXPECT_EQ(p::poner_estado(*e, juego, n).mensaje(), "?") << n;
    // The bare "auto-" passes the name check; it then needs its record.
    EXPECT_NE(p::poner_estado(*e, juego, "auto-").mensaje(), "?");
}

// Two files are put back, but only the first exists beforehand, so only that one can be saved in
// the safety copy.
TEST_F(ConEstados, poner_guarda_antes_lo_que_reemplaza) {
    const fs::path s1 = estado("zelda.state1", "jugador");
    const fs::path s2 = emu / "states" / "zelda.state2";  // not there yet
    copia("auto-100", 100, {{s1.string(), "automatico1"}, {s2.string(), "automatico2"}});
    ASSERT_TRUE(p::poner_estado(*e, juego, "auto-100"));
    EXPECT_EQ(leer(s1), "automatico1");
    EXPECT_EQ(leer(s2), "automatico2");
    const auto antes = nombres("antes-");
    ASSERT_EQ(antes.size(), 1u);
    EXPECT_EQ(leer(carpeta() / antes[0] / "zelda.state1"), "jugador");
    EXPECT_FALSE(fs::exists(carpeta() / antes[0] / "zelda.state2"));
    auto meta = p::leer_meta_texto(leer(carpeta() / antes[0] / p::kMetaEstado));
    ASSERT_TRUE(meta);
    // The record names just the file that was there; zelda.state2 has nothing to return to and is
    // left out.
    EXPECT_EQ(meta->rutas, std::vector<std::string>{s1.string()});
    // The safety copy is a copy like the others: it can be put back.
    ASSERT_TRUE(p::poner_estado(*e, juego, antes[0]));
    EXPECT_EQ(leer(s1), "jugador");
}

// Not even the states folder exists here: putting the copy creates the folders on the way, and
// with nothing replaced no empty antes- folder is left behind.
TEST_F(ConEstados, sin_archivos_presentes_no_hay_copia_de_seguridad) {
    const fs::path s1 = emu / "states" / "nes" / "zelda.state1";
    copia("auto-100", 100, {{s1.string(), "nuevo"}});
    ASSERT_TRUE(p::poner_estado(*e, juego, "auto-100"));
    EXPECT_EQ(leer(s1), "nuevo");
    EXPECT_TRUE(nombres("antes-").empty());
}

// One bad path refuses the whole copy. The four cases are a file elsewhere, a relative path, a
// path that climbs out with "..", and a name that starts with a dot.
TEST_F(ConEstados, rutas_fuera_de_los_lugares_del_juego_no_se_tocan) {
    const fs::path s1 = estado("zelda.state1", "jugador");
    const fs::path fuera = m.raiz() / "otro" / "archivo";
    apoyo::escribir(fuera, "ajeno");
    for (const std::string& mala : {fuera.string(), std::string("states/zelda.state1"), (emu / "states" / ".." / "retroarch.cfg").string(),
                                    (emu / "states" / ".bashrc").string()}) {
        // The valid path comes first on purpose: if paths were checked one by one while writing,
        // zelda.state1 would already be overwritten when the bad one is reached.
        copia("auto-100", 100, {{s1.string(), "automatico"}, {mala, "malo"}});
        EXPECT_EQ(p::poner_estado(*e, juego, "auto-100").mensaje(),
                  "Este estado no es de las carpetas de estados de este juego: no se pone.")
            << mala;
        EXPECT_EQ(leer(s1), "jugador");
        // The refusal also comes before the safety copy is made.
        EXPECT_TRUE(nombres("antes-").empty());
    }
    EXPECT_EQ(leer(fuera), "ajeno");
}

// The places are compared as text; what stands on the disk is not followed: a link at the
// temporary name goes unfollowed, and a folder below the places that is a link refuses the copy.
TEST_F(ConEstados, poner_no_escribe_a_traves_de_enlaces) {
    const fs::path fuera = m.raiz() / "fuera";
    const fs::path victima = fuera / "autostart" / "x.desktop";
    apoyo::escribir(victima, "ajeno");
    struct Caso {
        const char* que;
        // Runs inside the loop, so each arrangement of links is made on disk only when its case is
        // reached.
        std::function<fs::path()> preparar;  // the state's path
        bool pone;
    };
    const Caso casos[] = {
        {"a link at the temporary name",
         [&] {
             const fs::path s1 = estado("zelda.state1", "jugador");
             // The link takes the state's full name plus .vornelle, the place where the new
             // contents are first written. Opening it as an ordinary file would write into
             // x.desktop.
             fs::create_symlink(victima, fs::path(s1.string() + ".vornelle"));
             return s1;
         },
         true},
        {"a folder below the places that leads out",
         [&] {
             fs::create_directories(emu / "states");
             // The state's path reads as states/nes/zelda.state2, which passes as text, but the
             // disk would take it into autostart.
             fs::create_directory_symlink(fuera / "autostart", emu / "states" / "nes");
             return emu / "states" / "nes" / "zelda.state2";
         },
         false},
        {"a folder two steps down that leads out",
         [&] {
             fs::create_directories(emu / "states" / "psx");
             // Here the first folder, psx, is real and the link is one level deeper, so checking
             // only the first step below states would not be enough.
             fs::create_directory_symlink(fuera, emu / "states" / "psx" / "sub");
             return emu / "states" / "psx" / "sub" / "autostart" / "zelda.state3";
         },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const fs::path destino = c.preparar();
        copia("auto-100", 100, {{destino.string(), "automatico"}});
        const auto r = p::poner_estado(*e, juego, "auto-100");
        EXPECT_EQ(r.ok(), c.pone) << r.mensaje();
        if (c.pone) {
            EXPECT_EQ(leer(destino), "automatico");
            // symlink_status looks at the name itself; plain exists would follow a link and report
            // a dangling one as absent.
            EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(destino.string() + ".vornelle"))));
        } else {
            EXPECT_EQ(r.mensaje(), "«" + destino.string() +
                                       "» está detrás de un enlace que lleva fuera de su carpeta: por seguridad no se escribe ahí.");
        }
        EXPECT_EQ(leer(victima), "ajeno");
        // x.desktop is the only entry the folder starts with, so a count of 1 shows that no state
        // or temporary file was added.
        EXPECT_EQ(std::distance(fs::directory_iterator(fuera / "autostart"), fs::directory_iterator()), 1)
            << "nothing else landed there";
        fs::remove_all(carpeta() / "auto-100");
    }
}

// Two ways to have no usable record: auto-1 has no folder at all, and the record of auto-2 holds a
// date but no paths.
TEST_F(ConEstados, registro_ilegible_o_danado) {
    EXPECT_FALSE(p::poner_estado(*e, juego, "auto-1"));
    apoyo::escribir(carpeta() / "auto-2" / p::kMetaEstado, "[1]");
    EXPECT_FALSE(p::poner_estado(*e, juego, "auto-2"));
    EXPECT_FALSE(fs::exists(carpeta() / "antes-"));
}

// Four puts one second apart leave the safety copies of the last three; the oldest is dropped.
TEST_F(ConEstados, quedan_las_tres_copias_de_seguridad_mas_nuevas) {
    const fs::path s1 = estado("zelda.state1", "0");
    copia("auto-100", 100, {{s1.string(), "automatico"}});
    std::vector<std::string> hechas;
    for (int i = 1; i <= 4; ++i) {
        // The player's state changes each round, so the safety copy of round 4 can be told apart
        // by its content, "4".
        apoyo::escribir(s1, std::to_string(i));
        ASSERT_TRUE(p::poner_estado(*e, juego, "auto-100"));
        // The copy is named after the current second, so its name has to be noted before the clock
        // moves on.
        hechas.push_back("antes-" + std::to_string(nucleo::reloj::segundos_utc()));
        m.reloj().avanzar(1s);
    }
    EXPECT_EQ(nombres("antes-"), (std::vector<std::string>{hechas[1], hechas[2], hechas[3]}));
    EXPECT_EQ(leer(carpeta() / hechas[3] / "zelda.state1"), "4");
}

// The clock is not moved between the puts, so a name made from the second alone would collide and
// the player's state would be lost.
TEST_F(ConEstados, dos_puestas_en_el_mismo_segundo_no_comparten_copia) {
    const fs::path s1 = estado("zelda.state1", "jugador");
    copia("auto-100", 100, {{s1.string(), "a"}});
    copia("auto-200", 200, {{s1.string(), "b"}});
    ASSERT_TRUE(p::poner_estado(*e, juego, "auto-100"));
    ASSERT_TRUE(p::poner_estado(*e, juego, "auto-200"));
    const auto antes = nombres("antes-");
    ASSERT_EQ(antes.size(), 2u);
    EXPECT_EQ(leer(carpeta() / antes[0] / "zelda.state1"), "jugador");
    // The first put had already written "a", so that is what the second put finds and saves.
    EXPECT_EQ(leer(carpeta() / antes[1] / "zelda.state1"), "a");
}

// The same name in two source folders must survive the whole round trip: copying, putting back and
// the safety copy.
TEST_F(ConEstados, dos_estados_del_mismo_nombre_en_dos_carpetas) {
    const fs::path a = estado("zelda.state1", "general");
    const fs::path b = estado("nestopia/zelda.state1", "del nucleo");
    std::vector<std::string> rutas = {a.string(), b.string()};
    ASSERT_TRUE(p::guardar_copia(carpeta() / "auto-100", 100, rutas));
    EXPECT_EQ(leer(carpeta() / "auto-100" / "zelda.state1"), "general");
    EXPECT_EQ(leer(carpeta() / "auto-100" / "2" / "zelda.state1"), "del nucleo");
    // Both files are changed so that the put has something to restore, and each gets its own text
    // so that a mix-up would show.
    apoyo::escribir(a, "x");
    apoyo::escribir(b, "y");
    ASSERT_TRUE(p::poner_estado(*e, juego, "auto-100"));
    EXPECT_EQ(leer(a), "general");
    EXPECT_EQ(leer(b), "del nucleo");
    // The safety copy keeps both as well.
    const auto antes = nombres("antes-");
    ASSERT_EQ(antes.size(), 1u);
    EXPECT_EQ(leer(carpeta() / antes[0] / "2" / "zelda.state1"), "y");
}

// The cases accept intervals of 0, 15 and 60 and refuse 20 and 45; they accept maximums of 3 and
// 10 and refuse 0, 4 and 11. An interval of 0 is accepted even when the emulator cannot be made to
// save, but the maximum is still checked then, as {0, 0} shows.
TEST_F(ConEstados, ajustes_aceptados) {
    struct Caso {
        std::uint32_t cada;
        std::uint64_t maximo;
        bool con_forma;  // the emulator can be made to save
        bool aceptado;
    };
    const std::vector<Caso> casos = {
        {15, 3, true, true},  {60, 10, true, true}, {20, 5, true, false}, {15, 4, true, false},
        {0, 3, true, true},   {0, 10, false, true}, {15, 5, false, false}, {0, 0, true, false},
        {45, 11, true, false},
    };
    for (const auto& c : casos) {
        // An empty file leaves the default key F2 in force; "nul" unbinds it, so there is no way
        // to trigger a save.
        cfg(c.con_forma ? "" : "input_save_state = \"nul\"\n");
        // Cleared each round, so an entry found afterwards was stored by this call, and a refused
        // call can be shown to store nothing.
        emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [](emuvyr::Ajustes& a) { a.auto_.clear(); });
        auto r = p::ajustar_estados(apoyo::estado_emuvyr(), juego, c.cada, c.maximo);
        EXPECT_EQ(r.ok(), c.aceptado) << c.cada << " " << c.maximo;
        const auto a = emuvyr::leer_ajustes(apoyo::estado_emuvyr()).auto_;
        if (c.aceptado) {
            ASSERT_EQ(a.count(juego.id), 1u);
            EXPECT_EQ(a.at(juego.id), (emuvyr::Auto{c.cada, c.maximo}));
        } else {
            EXPECT_EQ(r.mensaje(), "?");
            EXPECT_EQ(a.count(juego.id), 0u);
        }
    }
}

}  // namespace prueba_estados
