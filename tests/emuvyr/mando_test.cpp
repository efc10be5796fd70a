// Controller set-up of emulators: the INI section rules, the pad and Dolphin mappings written
// beside the user's own lines, the copy kept before the first change and the undo from it, a
// running emulator left alone, and files that cannot be read left untouched.
#include "emuvyr/mando.hpp"

#include <gtest/gtest.h>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/capacidades.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/ini.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_mando_emuvyr {

namespace fs = std::filesystem;
using emuvyr::SituacionMando;

// Section names match without regard to case or to spaces inside the brackets, and sections
// repeated under one name are read as one list. The blank line between the two parts is kept as an
// empty entry.
TEST(IniEmulador, lineas_de_una_seccion) {
    const std::string texto = "a=1\r\n[Pad1]\r\nUp = x\r\n\r\n[ pad1 ]\nDown = y\n[Otra]\nz=1\n";
    EXPECT_EQ(emuvyr::ini::lineas_seccion(texto, "PAD1"), (std::vector<std::string>{"Up = x", "", "Down = y"}));
    // An empty section gives an empty list, while an absent one gives no value. Callers can
    // therefore tell "nothing in it" from "not there", and a key that happens to be called Pad1 is
    // not a header.
    EXPECT_EQ(emuvyr::ini::lineas_seccion("[Pad1]\n", "Pad1"), std::vector<std::string>{});
    EXPECT_FALSE(emuvyr::ini::lineas_seccion("Pad1=1\n[Pad2]\n", "Pad1"));
}

TEST(IniEmulador, cambiar_una_seccion) {
    using L = std::optional<std::vector<std::string>>;
    struct Caso {
        const char* que;
        std::string texto;
        // A list replaces the body of the section; no value removes the section with its header.
        L nuevas;
        std::string esperado;
    };
    // The rewrite also tidies the rest of the text. Runs of blank lines, including lines with only
    // spaces, shrink to one, the result ends with a single line end, and the line ending already
    // in use is kept. In the first case the body "old" becomes "n=1", a blank line goes in before
    // [B], and the second section, [pad1], disappears with its "more".
    const Caso casos[] = {
        {"replaced in place, later headers of the name dropped", "[A]\nx=1\n[Pad1]\nold\n[B]\ny=2\n[pad1]\nmore\n",
         L{{"n=1"}}, "[A]\nx=1\n[Pad1]\nn=1\n\n[B]\ny=2\n"},
        {"appended after one blank line", "[A]\nx=1", L{{"n=1"}}, "[A]\nx=1\n\n[Pad1]\nn=1\n"},
        {"no second blank line before an appended section", "[A]\nx=1\n\n\n", L{{"n=1"}}, "[A]\nx=1\n\n[Pad1]\nn=1\n"},
        {"removed", "[A]\nx=1\n\n[Pad1]\nold\n\n[B]\ny=2\n", std::nullopt, "[A]\nx=1\n\n[B]\ny=2\n"},
        {"CRLF kept", "[A]\r\nx=1\r\n[Pad1]\r\nold\r\n", L{{"n=1"}}, "[A]\r\nx=1\r\n[Pad1]\r\nn=1\r\n"},
        {"blank runs collapse, a blank first line stays", "\n\n[A]\n\n\n \nx=1\n\n", L{{"n=1"}},
         "\n[A]\n\nx=1\n\n[Pad1]\nn=1\n"},
        {"an empty text gets the section alone", "", L{{"n=1"}}, "[Pad1]\nn=1\n"},
        {"nothing left is an empty text", "[Pad1]\nold\n", std::nullopt, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(emuvyr::ini::cambiar_seccion(c.texto, "Pad1", c.nuevas), c.esperado);
    }
}

TEST(IniEmulador, clave_y_valor_y_lineas_que_se_quedan) {
    // The split is at the first equals sign, so a value may hold others. Spaces around both halves
    // are trimmed.
    auto kv = emuvyr::ini::clave_valor("  Cross =  SDL-0/B = x ");
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->clave, "Cross");
    EXPECT_EQ(kv->valor, "SDL-0/B = x");
    EXPECT_FALSE(emuvyr::ini::clave_valor("[Pad1]"));
    struct Caso {
        const char* linea;
        bool queda;
    };
    // A line is dropped only when its key is a pad control, in any case, and its value starts with
    // SDL- in capitals. Deadzone stays even with an SDL value because it is not a control, and
    // keyboard bindings and comments stay as the user's own.
    for (const auto& c : {Caso{"Cross = SDL-0/B", false}, Caso{"cross = SDL-1/A", false}, Caso{"Cross = Keyboard/X", true},
                          Caso{"Type = DualShock2", true}, Caso{"Deadzone = SDL-0/B", true}, Caso{"; Cross = SDL-0/B", true},
                          Caso{"Cross = sdl-0/B", true}, Caso{"", true}})
        EXPECT_EQ(emuvyr::conservar_linea_pad(c.linea), c.queda) << c.linea;
}

// Where the fixture's emulators keep their INI files.
class Carpetas final : public emuvyr::CarpetasAjustes {
public:
    explicit Carpetas(fs::path raiz) : raiz_(std::move(raiz)) {}
    // The executable is ignored, so both PCSX2 installations share one settings folder. An id
    // without a folder here, such as retroarch, gets no value.
    std::optional<fs::path> carpeta_ajustes(std::string_view id, const fs::path&) override {
        if (id == "pcsx2") return raiz_ / "pcsx2" / "inis";
        if (id == "duckstation") return raiz_ / "duck";
        if (id == "dolphin") return raiz_ / "dolphin" / "Config";
        return std::nullopt;
    }

private:
    fs::path raiz_;
};

class Mando : public ::testing::Test {
protected:
    void SetUp() override {
        v.carpetas = std::make_shared<Carpetas>(m.raiz());
        std::vector<emuvyr::EmuladorInstalado> lista;
        // The order matters to the tests: the report is read by position, with Dolphin third, and
        // the undo reaches PCSX2 before DuckStation. The executables are only paths; none of these
        // files is created.
        for (auto [id, nombre, exe] : {std::tuple{"pcsx2", "PCSX2", "PCSX2/pcsx2-qt.exe"},
                                       std::tuple{"duckstation", "DuckStation", "Duck/duckstation-qt-x64-ReleaseLTCG.exe"},
                                       std::tuple{"dolphin", "Dolphin", "Dolphin/Dolphin.exe"},
                                       std::tuple{"pcsx2", "PCSX2", "Otro/pcsx2.exe"},  // a second installation
                                       std::tuple{"retroarch", "RetroArch", "RA/retroarch.exe"},
                                       std::tuple{"ppsspp", "PPSSPP", "PP/PPSSPPWindows64.exe"},
                                       std::tuple{"mgba", "mGBA", "mGBA/mGBA.exe"}}) {
            emuvyr::EmuladorInstalado e;
            e.id = id;
            e.nombre = nombre;
            e.exe = (m.raiz() / exe).string();
            lista.push_back(e);
        }
        emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), lista);
    }
    // The search result lives in the state supplied by apoyo, outside this fixture, so it is
    // emptied before another test can see it.
    void TearDown() override { emuvyr::vaciar_busqueda(apoyo::estado_emuvyr()); }

    // Asks again on each call, so a test can compare the state before and after an action.
    std::map<std::string, SituacionMando> situaciones() {
        std::map<std::string, SituacionMando> s;
        for (const auto& e : emuvyr::estado_mandos(v)) s[e.id] = e.situacion;
        return s;
    }
    // Without a value it only reports; "configurar" writes the mappings and "deshacer" takes them
    // back.
    nucleo::Resultado<std::vector<emuvyr::EstadoMando>> accion(std::optional<std::string> a) {
        return emuvyr::configurar_mandos(v, a);
    }

    plataforma::prueba::Maquina m;
    // The folders are filled in by SetUp. Until then this object has only its state.
    emuvyr::Vecinos v = [] {
        emuvyr::Vecinos x;
        x.estado = apoyo::estado_emuvyr_compartido();
        return x;
    }();
    // These paths are built from m.raiz() as the fixture is constructed, so they must stay
    // declared after m.
    fs::path pcsx2 = m.raiz() / "pcsx2/inis/PCSX2.ini";
    fs::path duck = m.raiz() / "duck/settings.ini";
    fs::path dolphin = m.raiz() / "dolphin/Config/GCPadNew.ini";
};

// Blank lines at the end of a section are spacing before the next header, which a rewrite may add
// or remove. An absent section stays absent.
std::optional<std::vector<std::string>> sin_blancos_al_final(std::optional<std::vector<std::string>> l) {
    while (l && !l->empty() && l->back().empty()) l->pop_back();
    return l;
}

// The 27 bindings in the order the set-up writes them, each closed with the line ending given. The
// order counts because whole files are compared with this text.
std::string pad_sdl(std::string_view fin) {
    const char* lineas[] = {"Up = SDL-0/DPadUp",          "Right = SDL-0/DPadRight",      "Down = SDL-0/DPadDown",
                            "Left = SDL-0/DPadLeft",      "Triangle = SDL-0/Y",           "Circle = SDL-0/B",
                            "Cross = SDL-0/A",            "Square = SDL-0/X",             "Select = SDL-0/Back",
                            "Start = SDL-0/Start",        "L1 = SDL-0/LeftShoulder",      "R1 = SDL-0/RightShoulder",
                            "L2 = SDL-0/+LeftTrigger",    "R2 = SDL-0/+RightTrigger",     "L3 = SDL-0/LeftStick",
                            "R3 = SDL-0/RightStick",      "LUp = SDL-0/-LeftY",           "LRight = SDL-0/+LeftX",
                            "LDown = SDL-0/+LeftY",       "LLeft = SDL-0/-LeftX",         "RUp = SDL-0/-RightY",
                            "RRight = SDL-0/+RightX",     "RDown = SDL-0/+RightY",        "RLeft = SDL-0/-RightX",
                            "Analog = SDL-0/Guide",       "LargeMotor = SDL-0/LargeMotor", "SmallMotor = SDL-0/SmallMotor"};
    std::string s;
    for (const char* l : lineas) s += std::string(l) + std::string(fin);
    return s;
}

TEST_F(Mando, situaciones_por_emulador_y_el_informe_sin_accion) {
    // Nothing opened yet: the INIs (and Dolphin's Config folder) are missing.
    auto lista = accion(std::nullopt);
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->size(), 6u);  // the second PCSX2 is not listed again
    // The device is null because the XInput mapping uses a fixed slot and does not name a pad.
    EXPECT_EQ(nucleo::json::escribir(Json((*lista)[2])),
              R"({"id":"dolphin","nombre":"Dolphin","situacion":"abrir_antes","solo_xinput":true,"entrada":"xinput","dispositivo":null})");
    EXPECT_EQ(situaciones(), (std::map<std::string, SituacionMando>{{"pcsx2", SituacionMando::abrir_antes},
                                                                    {"duckstation", SituacionMando::abrir_antes},
                                                                    {"dolphin", SituacionMando::abrir_antes},
                                                                    {"retroarch", SituacionMando::solo},
                                                                    {"ppsspp", SituacionMando::solo},
                                                                    {"mgba", SituacionMando::no}}));
    apoyo::escribir(pcsx2, "[UI]\nx=1\n");
    // For Dolphin the Config folder is enough, since the set-up can create GCPadNew.ini itself.
    // PCSX2 needs its INI to exist already.
    fs::create_directories(dolphin.parent_path());
    const auto s = situaciones();
    EXPECT_EQ(s.at("pcsx2"), SituacionMando::puede);
    EXPECT_EQ(s.at("dolphin"), SituacionMando::puede);
    EXPECT_EQ(apoyo::leer(pcsx2), "[UI]\nx=1\n");  // reporting changes nothing
    EXPECT_FALSE(fs::exists(dolphin));
}

TEST_F(Mando, el_pad_guarda_las_teclas_y_cambia_los_sdl) {
    struct Caso {
        const char* que;
        std::string antes;
        std::string despues;
    };
    // In the first case the SDL binding of Cross goes and the keyboard one stays, so the control
    // ends up with both the keyboard and the pad. Type is added at the top of the section only
    // when no Type exists in any case, which is why "type" is left alone in the second.
    const Caso casos[] = {
        {"keyboard Cross kept, SDL Cross replaced, InputSources appended after a blank line",
         "[UI]\nTheme = dark\n\n[Pad1]\nCross = Keyboard/X\nCross = SDL-0/B\nDeadzone = 0.1\n\n[Hotkeys]\nOpen = Keyboard/F1\n",
         "[UI]\nTheme = dark\n\n[Pad1]\nType = DualShock2\nCross = Keyboard/X\nDeadzone = 0.1\n" + pad_sdl("\n") +
             "\n[Hotkeys]\nOpen = Keyboard/F1\n\n[InputSources]\nSDL = true\n"},
        {"an existing Type kept; SDL in InputSources switched on in place",
         "[Pad1]\ntype = AnalogController\nUp = SDL-1/DPadUp\n[InputSources]\nKeyboard = true\nsdl = false\nXInput = false\n",
         "[Pad1]\ntype = AnalogController\n" + pad_sdl("\n") +
             "\n[InputSources]\nKeyboard = true\nSDL = true\nXInput = false\n"},
        {"CRLF stays CRLF",
         "[UI]\r\nx=1\r\n\r\n\r\n[Pad1]\r\nType = DualShock2\r\n",
         "[UI]\r\nx=1\r\n\r\n[Pad1]\r\nType = DualShock2\r\n" + pad_sdl("\r\n") + "\r\n[InputSources]\r\nSDL = true\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        apoyo::escribir(pcsx2, c.antes);
        // A copy that already exists is kept rather than replaced, so one left by an earlier case
        // would make the comparison below fail.
        fs::remove(emuvyr::ruta_copia_mando(pcsx2));
        auto r = accion("configurar");
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(apoyo::leer(pcsx2), c.despues);
        // The name is written out instead of asked of ruta_copia_mando, which pins the suffix as
        // well as the contents.
        EXPECT_EQ(apoyo::leer(m.raiz() / "pcsx2/inis/PCSX2.ini.antes-de-kestrun"), c.antes);
        EXPECT_EQ(situaciones().at("pcsx2"), SituacionMando::hecho);
        // Undo puts the touched sections back and drops the copy; nothing else moves.
        ASSERT_TRUE(accion("deshacer"));
        EXPECT_FALSE(fs::exists(emuvyr::ruta_copia_mando(pcsx2)));
        // Sections are compared one at a time because the undo does not bring back the old
        // spacing: the third case starts with two blank lines before [Pad1], and the set-up has
        // reduced them to one. InputSources must be absent again where the original lacked it.
        const std::string otra = apoyo::leer(pcsx2);
        for (const char* seccion : {"Pad1", "InputSources", "UI", "Hotkeys"})
            EXPECT_EQ(sin_blancos_al_final(emuvyr::ini::lineas_seccion(otra, seccion)),
                      sin_blancos_al_final(emuvyr::ini::lineas_seccion(c.antes, seccion)))
                << seccion;
        // The first two cases have SDL bindings of the user's own, back in place after the undo.
        // They do not count as set up.
        EXPECT_EQ(situaciones().at("pcsx2"), SituacionMando::puede);
    }
}

// One action covers every emulator that can be set up, here DuckStation with a file and Dolphin
// without one, and one undo reverses both.
TEST_F(Mando, dolphin_sin_archivo_y_dos_configuraciones_con_un_deshacer) {
    fs::create_directories(dolphin.parent_path());
    const std::string duck_antes = "[Main]\nA=1\n[Pad1]\nCross = SDL-0/B\n";
    apoyo::escribir(duck, duck_antes);
    ASSERT_TRUE(accion("configurar"));
    // An empty copy records that there was no file before. The undo below relies on it to delete
    // GCPadNew.ini instead of restoring it.
    EXPECT_EQ(apoyo::leer(emuvyr::ruta_copia_mando(dolphin)), "");
    const std::string gc = apoyo::leer(dolphin);
    EXPECT_TRUE(gc.starts_with("[GCPad1]\nDevice = XInput/0/Gamepad\nButtons/A = `Button A`\n")) << gc;
    EXPECT_NE(gc.find("\nButtons/Start = Start\n"), std::string::npos);
    EXPECT_TRUE(gc.ends_with("D-Pad/Right = `Pad E`\nRumble/Motor = `Motor L`|`Motor R`\n")) << gc;
    // The Device line and 23 bindings.
    EXPECT_EQ(emuvyr::ini::lineas_seccion(gc, "GCPad1")->size(), 24u);

    // The user changes something, a second set-up keeps the first copy.
    apoyo::escribir(duck, apoyo::leer(duck) + "[Main2]\nB=2\n");
    ASSERT_TRUE(accion("configurar"));
    // Replacing the copy on the second run would save text that is already configured, and the
    // undo could no longer reach the user's original bindings.
    EXPECT_EQ(apoyo::leer(emuvyr::ruta_copia_mando(duck)), duck_antes);
    const auto s = situaciones();
    EXPECT_EQ(s.at("dolphin"), SituacionMando::hecho);
    EXPECT_EQ(s.at("duckstation"), SituacionMando::hecho);

    // The undo takes only the touched sections from the copy and applies them to the file as it is
    // now. Restoring the copy whole would lose [Main2].
    ASSERT_TRUE(accion("deshacer"));
    // The file did not exist before: undo takes it away with its copy.
    EXPECT_FALSE(fs::exists(dolphin));
    EXPECT_FALSE(fs::exists(emuvyr::ruta_copia_mando(dolphin)));
    // The copy had no InputSources: undo removes that section; the user's later line stays.
    EXPECT_EQ(apoyo::leer(duck), "[Main]\nA=1\n[Pad1]\nCross = SDL-0/B\n\n[Main2]\nB=2\n");
    EXPECT_EQ(situaciones().at("dolphin"), SituacionMando::puede);
}

// An open emulator is handled differently by the two actions: the set-up skips it and succeeds,
// while the undo stops there with an error.
TEST_F(Mando, un_emulador_abierto_no_se_toca) {
    apoyo::escribir(pcsx2, "[Pad1]\n");
    apoyo::escribir(duck, "[Pad1]\n");
    // This is the second PCSX2 installation, the one that the report leaves out. It blocks the
    // change too, since both use the same INI.
    m.procesos().agregar(plataforma::Proceso{41, 1, "pcsx2.exe", m.raiz() / "Otro/pcsx2.exe", "", 1});
    EXPECT_EQ(situaciones().at("pcsx2"), SituacionMando::abierto);
    ASSERT_TRUE(accion("configurar"));
    EXPECT_EQ(apoyo::leer(pcsx2), "[Pad1]\n");
    EXPECT_FALSE(fs::exists(emuvyr::ruta_copia_mando(pcsx2)));
    EXPECT_EQ(situaciones().at("duckstation"), SituacionMando::hecho);

    // Set up while closed, then opened: undo stops before it, after undoing those before it.
    m.procesos().finalizar(41);
    ASSERT_TRUE(accion("configurar"));
    // The process name differs from the executable found by the search, though the folder is the
    // same. It still counts as DuckStation being open.
    m.procesos().agregar(plataforma::Proceso{42, 1, "duckstation.exe", m.raiz() / "Duck/duckstation.exe", "", 1});
    const std::string duck_hecho = apoyo::leer(duck);
    auto r = accion("deshacer");
    ASSERT_FALSE(r);
    // The message names the emulator to close, so the user can act on it and try again.
    EXPECT_EQ(r.mensaje(), "Cierra DuckStation antes");
    EXPECT_EQ(apoyo::leer(pcsx2), "[Pad1]\n");  // PCSX2 comes first and was undone
    // Neither the file nor its copy changes, so the undo can be repeated once DuckStation is
    // closed.
    EXPECT_EQ(apoyo::leer(duck), duck_hecho);
    EXPECT_TRUE(fs::exists(emuvyr::ruta_copia_mando(duck)));
}

// The byte F1 followed by a plain letter is not valid UTF-8. The literal is split after it because
// the following "a" is a hexadecimal digit and would be read as part of the escape.
TEST_F(Mando, un_archivo_que_no_se_puede_leer_no_se_toca) {
    // Not UTF-8: the set-up stops before copying or writing.
    const std::string latin1 = "[UI]\nNombre = Espa\xf1" "a\n[Pad1]\nCross = SDL-0/B\n";
    apoyo::escribir(pcsx2, latin1);
    auto r = accion("configurar");
    ASSERT_FALSE(r);
    // The error names both the emulator and the file, because one action goes through several of
    // them.
    EXPECT_EQ(r.mensaje(), "PCSX2: «PCSX2.ini» no es texto UTF-8");
    EXPECT_EQ(apoyo::leer(pcsx2), latin1);
    EXPECT_FALSE(fs::exists(emuvyr::ruta_copia_mando(pcsx2)));

    // A copy that cannot be read stops the undo; the INI and the copy stay as they are.
    apoyo::escribir(pcsx2, "[UI]\nx=1\n");
    ASSERT_TRUE(accion("configurar"));
    const std::string hecho = apoyo::leer(pcsx2);
    const auto copia = emuvyr::ruta_copia_mando(pcsx2);
    fs::remove(copia);
    // A folder in the copy's place exists but cannot be read as a file. Having something inside
    // also means that a plain remove could not delete it unnoticed.
    fs::create_directories(copia / "dentro");
    r = accion("deshacer");
    ASSERT_FALSE(r);
    // Only the emulator's name is checked; the rest of the message is left open.
    EXPECT_TRUE(r.mensaje().starts_with("PCSX2: ")) << r.mensaje();
    EXPECT_EQ(apoyo::leer(pcsx2), hecho);
    EXPECT_TRUE(fs::is_directory(copia / "dentro"));

    // A copy in another encoding is not restored from either.
    fs::remove_all(copia);
    apoyo::escribir(copia, latin1);
    r = accion("deshacer");
    ASSERT_FALSE(r);
    // This time the file at fault is the copy, so the message names it and not the INI. Both keep
    // their bytes, which leaves the user's original text recoverable.
    EXPECT_EQ(r.mensaje(), "PCSX2: «PCSX2.ini.antes-de-kestrun» no es texto UTF-8");
    EXPECT_EQ(apoyo::leer(pcsx2), hecho);
    EXPECT_EQ(apoyo::leer(copia), latin1);
}

// Being present is not enough: the INI must be a file and Config must be a folder. Here each is
// the other kind, and both emulators report the same state as when nothing is there.
TEST_F(Mando, un_ini_que_no_es_archivo_o_una_config_que_no_es_carpeta_piden_abrirlo_antes) {
    fs::create_directories(duck);
    fs::create_directories(m.raiz() / "dolphin");
    apoyo::escribir(m.raiz() / "dolphin" / "Config", "no es una carpeta");
    const auto s = situaciones();
    EXPECT_EQ(s.at("duckstation"), SituacionMando::abrir_antes);
    EXPECT_EQ(s.at("dolphin"), SituacionMando::abrir_antes);
    // The action still succeeds. Emulators in this state are skipped, and what stands in the way
    // is neither replaced nor deleted.
    ASSERT_TRUE(accion("configurar"));
    EXPECT_TRUE(fs::is_directory(duck));
    EXPECT_EQ(apoyo::leer(m.raiz() / "dolphin" / "Config"), "no es una carpeta");
}

// Pads as a fixture's system names them.
class MandosFijos final : public plataforma::Mandos {
public:
    explicit MandosFijos(std::vector<plataforma::MandoConectado> l) : lista_(std::move(l)) {}
    // These tests need the list of connected pads, not the state of their buttons.
    std::vector<plataforma::EstadoMando> estados() override { return {}; }
    std::vector<plataforma::MandoConectado> conectados() override { return lista_; }

private:
    std::vector<plataforma::MandoConectado> lista_;
};

// A DualSense as the kernel lists it: thirteen keys from BTN_SOUTH, six axes and the hat.
plataforma::JoystickEvdev dualsense(std::string nombre = "Sony Interactive Entertainment DualSense Wireless Controller") {
    // The key and axis masks are hexadecimal, with the highest 64-bit word first. The first of
    // five words covers codes from 256, and its lowest set bit, 48, is BTN_SOUTH (304). Buttons
    // are numbered by counting set bits, so gaps do not count: BTN_TL2 is bit 56 but button 6,
    // because bits 50 and 53 are clear. In the axis mask, bits 0 to 5 are axes 0 to 5 and the hat,
    // bits 16 and 17, becomes axes 6 and 7.
    return {5, 3, 0x054c, 0x0ce6, std::move(nombre), "7fdb000000000000 0 0 0 0", "3003f"};
}

// Lines without a key and value are skipped and a repeated key keeps its last value. Line counts
// are therefore checked on the list, not on this map.
std::map<std::string, std::string> por_clave(const std::vector<std::string>& lineas) {
    std::map<std::string, std::string> r;
    for (const auto& l : lineas)
        if (auto kv = emuvyr::ini::clave_valor(l)) r[kv->clave] = kv->valor;
    return r;
}

// Dolphin's builds for this host read pads through SDL or evdev, named as the system names them;
// its Windows build through XInput.
TEST(MandoDolphin, la_entrada_de_cada_forma_de_instalarlo) {
    apoyo::CarpetaTemporal t;
    const fs::path flatpak = t.ruta() / "flatpak/exports/bin/org.DolphinEmu.dolphin-emu";
    const fs::path paquete = t.ruta() / "usr/games/dolphin-emu";
    // In the file written here the library's name starts at byte 4 + 1048576 - 10 = 1048570, six
    // bytes before the 1 MiB mark. A search that forgets the end of the previous piece would miss
    // it and choose evdev.
    const fs::path con_sdl = t.ruta() / "opt/dolphin/dolphin-emu";
    // A build whose contents name libevdev but not SDL. The literal is split after \x7f because E
    // is a hexadecimal digit and would be taken into the escape.
    apoyo::escribir(paquete, "\x7f" "ELF" + std::string(3u << 20, '\0') + "libevdev.so.2");
    // The library's name across two of the pieces the file is read in.
    apoyo::escribir(con_sdl, "\x7f" "ELF" + std::string((1u << 20) - 10, '\0') + "libSDL2-2.0.so.0");
    // The first pad has neither a name nor a device, so it is passed over. The second is still
    // number 0 in the expected lines: the number is not its place in this list.
    const std::vector<plataforma::MandoConectado> mandos = {
        {"", std::nullopt},                                  // a pad SDL does not know, with no device
        {"PS5 Controller", dualsense()},
    };
    struct Caso {
        const char* que;
        fs::path exe;
        std::string entrada;
        std::optional<std::string> dispositivo;
        std::map<std::string, std::string> lineas;  // a few of them
    };
    // The Windows build is known by its .exe, and the Flatpak and AppImage by their paths, as none
    // of these three files exists here. The other two are told apart by what the binary contains.
    // Directions differ too: stick up is Y+ in XInput, but the negative side of the axis in SDL
    // and evdev. SDL uses the pad's SDL name, evdev the one from the kernel.
    const Caso casos[] = {
        {"Windows build", t.ruta() / "Dolphin-x64/Dolphin.exe", "xinput", std::nullopt,
         {{"Device", "XInput/0/Gamepad"}, {"Buttons/A", "`Button A`"}, {"Main Stick/Up", "`Left Y+`"}}},
        {"Flatpak", flatpak, "sdl", "PS5 Controller",
         {{"Device", "SDL/0/PS5 Controller"}, {"Buttons/A", "`Button S`"}, {"Buttons/B", "`Button E`"},
          {"Main Stick/Up", "`Left Y-`"}, {"C-Stick/Down", "`Right Y+`"}, {"Triggers/L-Analog", "`Trigger L`"},
          {"D-Pad/Left", "`Pad W`"}, {"Rumble/Motor", "`Motor L`|`Motor R`"}}},
        {"AppImage", t.ruta() / "Applications/Dolphin_Emulator-x86_64.AppImage", "sdl", "PS5 Controller",
         {{"Device", "SDL/0/PS5 Controller"}}},
        {"a build linked with SDL", con_sdl, "sdl", "PS5 Controller", {{"Device", "SDL/0/PS5 Controller"}}},
        {"a distribution's build without SDL", paquete, "evdev", "Sony Interactive Entertainment DualSense Wireless Controller",
         {{"Device", "evdev/0/Sony Interactive Entertainment DualSense Wireless Controller"},
          {"Buttons/A", "`Button 0`"}, {"Buttons/B", "`Button 1`"}, {"Buttons/X", "`Button 2`"}, {"Buttons/Y", "`Button 3`"},
          {"Buttons/Z", "`Button 5`"}, {"Buttons/Start", "`Button 9`"}, {"Main Stick/Up", "`Axis 1-`"},
          {"Main Stick/Right", "`Axis 0+`"}, {"C-Stick/Left", "`Axis 3-`"}, {"Triggers/L", "`Button 6`"},
          {"Triggers/R-Analog", "`Axis 5+`"}, {"D-Pad/Up", "`Axis 7-`"}, {"D-Pad/Right", "`Axis 6+`"},
          {"Rumble/Motor", "`Strong`|`Weak`"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const auto d = emuvyr::entrada_dolphin(c.exe, mandos);
        EXPECT_EQ(d.entrada, c.entrada);
        EXPECT_EQ(d.dispositivo, c.dispositivo);
        const auto lineas = por_clave(d.lineas);
        // A missing key compares as "(none)", so the failure names the key instead of throwing
        // from at().
        for (const auto& [clave, valor] : c.lineas) EXPECT_EQ(lineas.count(clave) ? lineas.at(clave) : "(none)", valor) << clave;
        EXPECT_EQ(d.lineas.front().rfind("Device = ", 0), 0u);
    }
    // Both Linux mappings fill the same 24 lines as the XInput one, so no control is lost by the
    // choice of input.
    EXPECT_EQ(emuvyr::entrada_dolphin(flatpak, mandos).lineas.size(), 24u);
    EXPECT_EQ(emuvyr::entrada_dolphin(paquete, mandos).lineas.size(), 24u);

    // A pad without a hat or analogue triggers gets the buttons it has: BTN_DPAD_* and BTN_TL2.
    auto sin_hat = dualsense("Pad");
    // Nine words now, so the first covers codes from 512. Its bits 32 to 35 are codes 544 to 547,
    // the four directions, and they are numbered after the thirteen lower buttons, from 13.
    sin_hat.teclas = "f00000000 0 0 0 7fdb000000000000 0 0 0 0";  // BTN_DPAD_UP.. (0x220..0x223) after the thirteen
    sin_hat.ejes = "1b";                            // X, Y, RX, RY
    const auto d = por_clave(emuvyr::entrada_dolphin(paquete, {{"", sin_hat}}).lineas);
    // With no hat axes, the direction falls back to the first of those four buttons.
    EXPECT_EQ(d.at("D-Pad/Up"), "`Button 13`");
    EXPECT_EQ(d.at("Triggers/L-Analog"), "`Button 6`");
    // Axes are also numbered by those present. RY is bit 4, but it is the fourth of four axes
    // here, hence 3; on the full pad it would be 4.
    EXPECT_EQ(d.at("C-Stick/Up"), "`Axis 3-`");

    // No pad, or only names that would break the file's lines: nothing to write.
    for (const auto& ninguno : {std::vector<plataforma::MandoConectado>{}, std::vector<plataforma::MandoConectado>{{"\n\t ", std::nullopt}}}) {
        const auto vacia = emuvyr::entrada_dolphin(flatpak, ninguno);
        // The kind of input depends on the installation alone, so it is reported even without a
        // pad.
        EXPECT_EQ(vacia.entrada, "sdl");
        EXPECT_FALSE(vacia.dispositivo);
        EXPECT_TRUE(vacia.lineas.empty());
    }
    // The line break is taken out of the name. Left in, "[GCPad2]" would start a line of its own
    // and open another section in Dolphin's file.
    EXPECT_EQ(emuvyr::entrada_dolphin(flatpak, {{"Pad\n[GCPad2]", std::nullopt}}).dispositivo, "Pad[GCPad2]");
}

// The file Dolphin gets on this host, and the page's state while no pad is connected.
TEST_F(Mando, dolphin_de_este_sistema_con_y_sin_mando) {
    const fs::path exe = m.raiz() / "var/lib/flatpak/exports/bin/org.DolphinEmu.dolphin-emu";
    emuvyr::EmuladorInstalado e;
    e.id = "dolphin";
    e.nombre = "Dolphin";
    e.exe = exe.string();
    // Replaces the list stored by SetUp, so Dolphin is now the only entry and sits at position 0.
    emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {e});
    fs::create_directories(dolphin.parent_path());
    // Resets the pads when the test ends, including when an ASSERT returns early. Otherwise the
    // fixed list would stay in place for later tests.
    struct Quitar {
        ~Quitar() { plataforma::fijar_mandos(nullptr); }
    } quitar;

    // With Dolphin's folder ready but no pad, the set-up has no name for the Device line. It
    // succeeds, reports sin_mando and creates no file.
    plataforma::fijar_mandos(std::make_shared<MandosFijos>(std::vector<plataforma::MandoConectado>{}));
    auto lista = accion("configurar");
    ASSERT_TRUE(lista);
    EXPECT_EQ(nucleo::json::escribir(Json(lista->at(0))),
              R"({"id":"dolphin","nombre":"Dolphin","situacion":"sin_mando","solo_xinput":false,"entrada":"sdl","dispositivo":null})");
    EXPECT_FALSE(fs::exists(dolphin));

    // A pad without an evdev device is enough here, because the SDL mapping needs only its name.
    plataforma::fijar_mandos(std::make_shared<MandosFijos>(std::vector<plataforma::MandoConectado>{{"Xbox Series X Controller", std::nullopt}}));
    lista = accion("configurar");
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->at(0).situacion, SituacionMando::hecho);
    EXPECT_EQ(lista->at(0).dispositivo, "Xbox Series X Controller");
    // The face buttons follow position and not the letters on the pad: A is south, B east, X west
    // and Y north. The two trigger controls, digital and analogue, read the same input. Names with
    // a space or a sign are in backquotes; Start has neither and goes without.
    EXPECT_EQ(apoyo::leer(dolphin), "[GCPad1]\n"
                                    "Device = SDL/0/Xbox Series X Controller\n"
                                    "Buttons/A = `Button S`\n"
                                    "Buttons/B = `Button E`\n"
                                    "Buttons/X = `Button W`\n"
                                    "Buttons/Y = `Button N`\n"
                                    "Buttons/Z = `Shoulder R`\n"
                                    "Buttons/Start = Start\n"
                                    "Main Stick/Up = `Left Y-`\n"
                                    "Main Stick/Down = `Left Y+`\n"
                                    "Main Stick/Left = `Left X-`\n"
                                    "Main Stick/Right = `Left X+`\n"
                                    "C-Stick/Up = `Right Y-`\n"
                                    "C-Stick/Down = `Right Y+`\n"
                                    "C-Stick/Left = `Right X-`\n"
                                    "C-Stick/Right = `Right X+`\n"
                                    "Triggers/L = `Trigger L`\n"
                                    "Triggers/R = `Trigger R`\n"
                                    "Triggers/L-Analog = `Trigger L`\n"
                                    "Triggers/R-Analog = `Trigger R`\n"
                                    "D-Pad/Up = `Pad N`\n"
                                    "D-Pad/Down = `Pad S`\n"
                                    "D-Pad/Left = `Pad W`\n"
                                    "D-Pad/Right = `Pad E`\n"
                                    "Rumble/Motor = `Motor L`|`Motor R`\n");

    // Set up, then the pad is gone: still set up, and configuring again leaves the file alone.
    const std::string antes = apoyo::leer(dolphin);
    // The file already written decides the state now, not the pad. Rewriting without a name would
    // lose the working Device line.
    plataforma::fijar_mandos(std::make_shared<MandosFijos>(std::vector<plataforma::MandoConectado>{}));
    lista = accion("configurar");
    ASSERT_TRUE(lista);
    // The earlier sin_mando applies only while nothing has been set up.
    EXPECT_EQ(lista->at(0).situacion, SituacionMando::hecho);
    EXPECT_EQ(apoyo::leer(dolphin), antes);
    // The undo needs no pad either. There was no file before the set-up, so it removes the one
    // that was written.
    ASSERT_TRUE(accion("deshacer"));
    EXPECT_FALSE(fs::exists(dolphin));
}

}  // namespace prueba_mando_emuvyr
