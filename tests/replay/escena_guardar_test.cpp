// Saving scenes and general options, the scene pictures folder, the pictures a user chooses and
// the layer keys' toggle, on a fixture machine's data folder with real picture files.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "apoyo/grabador.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/capacidades.hpp"
#include "replay/directo_general.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/teclas.hpp"

namespace prueba_escena_guardar {
namespace {

namespace fs = std::filesystem;
namespace aj = replay::ajustes;
namespace es = replay::escena;
using namespace std::chrono_literals;

// Answers the paths the test queued, then cancels.
class DialogoFijo final : public replay::DialogoCarpeta {
public:
    // Each call takes the front entry. A queued nullopt and an empty queue both come out as a
    // cancelled dialog, so a test that asks once too often gets a cancel, not a crash.
    std::deque<std::optional<std::string>> respuestas;
    // Gets one "title|filter|extensions as JSON" entry per elegir_abrir call, in call order,
    // recorded even when the answer is a cancel.
    std::vector<std::string> titulos;
    nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string&, const std::string&) override {
        return std::optional<std::string>();
    }
    nucleo::Resultado<std::optional<std::string>> elegir_abrir(const std::string& titulo, const std::string& filtro,
                                                              const std::vector<std::string>& ext) override {
        titulos.push_back(titulo + "|" + filtro + "|" + nucleo::json::escribir(Json(ext)));
        // Cancelling is a success that holds nothing. An error result would mean that the dialog
        // itself failed, so callers have two levels to check.
        if (respuestas.empty()) return std::optional<std::string>();
        auto r = respuestas.front();
        respuestas.pop_front();
        return r;
    }
};

// The recorder is held by reference and outlives each test, so TearDown clears the stream and
// capture flags and the set in use. Tests that change other fields of it must put them back
// themselves, and counters are compared with a value read beforehand, not with zero.
class EscenasGuardadas : public ::testing::Test {
protected:
    void TearDown() override {
        g.directo_activo = false;
        g.captura_pedida = false;
        *g.escenas_directo.bloquear() = std::nullopt;
    }
    // The data folder moves where nothing can be written, but reading still works.
    void sin_escritura() { maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path("/proc/kestrun_prueba")); }
    fs::path archivo() const { return *aj::ruta_directo(); }
    fs::path carpeta() const { return *es::carpeta_escenas(); }
    // Puts the file under the machine's root but outside the scenes folder, so a test can tell a
    // picture the user owns from a copy the program made.
    fs::path fuera(const std::string& nombre, std::string_view bytes) {
        const fs::path p = maquina.raiz() / "fuera" / nombre;
        fs::create_directories(p.parent_path());
        apoyo::escribir(p, bytes);
        return p;
    }
    // Dates the file relative to the fixture's fake clock, not the real one; a negative `hace`
    // puts it in the future. The cast is needed because the file clock and the system clock may
    // count in different units.
    void antiguedad(const fs::path& p, std::chrono::seconds hace) {
        const auto cuando = reloj->ahora() - hace;
        fs::last_write_time(p, fs::file_time_type::clock::from_sys(
                                   std::chrono::time_point_cast<fs::file_time_type::clock::duration>(cuando)));
    }
    // Returns a copy made while the lock is held, so a test can keep it and compare it with the
    // set in use after a later call.
    std::optional<replay::directo::Escenas> en_uso() { return *g.escenas_directo.bloquear(); }

    plataforma::prueba::Maquina maquina;
    // The copy test reads this clock after the call and expects the very millisecond used in the
    // file name, so it must not advance by itself.
    nucleo::reloj::RelojFalso reloj;
    replay::Grabador& g = apoyo::grabador();
};

// A JPEG that fills exactly `bytes` (what follows the end marker is not part of the picture).
std::string jpeg_de(std::size_t bytes) {
    std::string j = apoyo_imagenes::jpeg(4, 3, 80);
    // `bytes` must be at least the length of the encoded picture: a smaller value would cut it and
    // the file would no longer decode.
    j.resize(bytes, '\0');
    return j;
}

// The cases walk the checks one after another: size on disk, then header, then the full content.
// The size limit is inclusive: kBytesImagen passes and one byte more does not. A side of 16384
// passes and 16385 is refused as no_imagen, not as grande. The cut PNG keeps its first 80 bytes,
// which include the whole 33-byte signature and header, so only decoding the content can reject
// it.
TEST_F(EscenasGuardadas, una_imagen_se_comprueba_por_tamano_cabecera_y_contenido) {
    struct Caso {
        const char* nombre;
        std::optional<std::string> bytes;  // nothing: no such file
        std::optional<es::FalloImagen> fallo;
    };
    const Caso casos[] = {
        {"justo_30_mib.jpg", jpeg_de(es::kBytesImagen), std::nullopt},
        {"un_byte_mas.jpg", jpeg_de(es::kBytesImagen + 1), es::FalloImagen::grande},
        {"no_existe.png", std::nullopt, es::FalloImagen::grande},
        {"texto.png", std::string(200, 'x'), es::FalloImagen::no_imagen},
        {"ancha.png", apoyo_imagenes::png(16384, 1, false), std::nullopt},
        {"demasiado_ancha.png", apoyo_imagenes::png(16385, 1, false), es::FalloImagen::no_imagen},
        {"cortada.png", apoyo_imagenes::png(64, 64, true).substr(0, 80), es::FalloImagen::no_imagen},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The case without bytes gets a path that is never written; the others are created first.
        const fs::path p = c.bytes ? fuera(c.nombre, *c.bytes) : maquina.raiz() / c.nombre;
        const auto r = es::comprobar_imagen(p);
        EXPECT_EQ(r.fallo, c.fallo);
    }
    // The measures are those of the encoded picture, 4 by 3, whatever the padding up to 1000
    // bytes.
    const auto r = es::comprobar_imagen(fuera("ok.jpg", jpeg_de(1000)));
    EXPECT_EQ(std::pair(r.ancho, r.alto), std::pair(4u, 3u));
}

// The four queued answers are used up in order by the four calls: cancel, good picture, too large,
// not a picture. The order matters, because the folder count further down relies on just one of
// them having been copied.
TEST_F(EscenasGuardadas, elegir_una_imagen_la_copia_o_dice_por_que_no) {
    DialogoFijo d;
    const std::string foto = apoyo_imagenes::png(20, 10, true);
    d.respuestas = {std::nullopt, fuera("Foto.PNG", foto).string(), fuera("enorme.jpg", jpeg_de(es::kBytesImagen + 1)).string(),
                    fuera("falsa.png", "no soy una imagen, aunque me llame así, y lo digo bien largo para que pase").string()};

    auto cancelada = es::elegir_imagen(d);
    // The outer check says that the call worked, the inner one that no path was chosen.
    ASSERT_TRUE(cancelada);
    EXPECT_FALSE(*cancelada);
    EXPECT_EQ(d.titulos.at(0), R"(Elige una imagen|PNG, JPG|["png","jpg","jpeg"])");

    auto copia = es::elegir_imagen(d);
    ASSERT_TRUE(copia) << copia.mensaje();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(reloj->ahora().time_since_epoch()).count();
    // The copy is named after the clock in milliseconds plus "-0", not after the user's file, and
    // the extension goes to lower case: "Foto.PNG" ends in ".png". The cleaning test depends on
    // this shape of name to recognise copies.
    EXPECT_EQ(fs::path(**copia), carpeta() / (std::to_string(ms) + "-0.png"));
    // The bytes are the user's own; the picture is not encoded again.
    EXPECT_EQ(apoyo::leer(**copia), foto);

    auto grande = es::elegir_imagen(d);
    ASSERT_FALSE(grande);
    EXPECT_EQ(grande.mensaje(), "La imagen es demasiado grande (más de 30 MB).");
    auto falsa = es::elegir_imagen(d);
    ASSERT_FALSE(falsa);
    EXPECT_EQ(falsa.mensaje(), "No se puede abrir esa imagen: tiene que ser PNG o JPG.");
    // Both refusals happen without leaving anything in the folder, so the one good copy is still
    // alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(carpeta()), fs::directory_iterator()), 1);

    // With an empty data folder even a valid picture cannot be copied. A good file is queued so
    // that the error can only come from the folder.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    d.respuestas = {fuera("otra.png", foto).string()};
    auto sin_datos = es::elegir_imagen(d);
    ASSERT_FALSE(sin_datos);
    EXPECT_EQ(sin_datos.mensaje(), "sin carpeta de datos");
}

// A copy goes only if it passes every test: name of the form digits-digits with a png, jpg or jpeg
// ending in either case, old enough, and named by no scene. Here 601 s is old enough and 300 s is
// not, which leaves time for a picture just chosen whose scene has not been saved yet. Names such
// as "foto.png", "1-2-3.png" or "-1.png" stay at any age.
TEST_F(EscenasGuardadas, la_limpieza_quita_solo_las_copias_viejas_que_nadie_usa) {
    fs::create_directories(carpeta());
    struct Caso {
        const char* nombre;
        std::chrono::seconds edad;
        bool queda;
    };
    const Caso casos[] = {
        {"100-0.png", 601s, false}, {"101-1.JPEG", 700s, false}, {"102-0.png", 300s, true},
        {"103-0.PNG", 900s, true},  // used, by a reference in other letter case
        {"104-0.jpg", 900s, true},  // used as a scene background
        {"105-0.png", -60s, true},  // written in the future
        {"foto.png", 900s, true},   {"1-2-3.png", 900s, true}, {"106-2.webp", 900s, true}, {"-1.png", 900s, true},
    };
    for (const auto& c : casos) {
        apoyo::escribir(carpeta() / c.nombre, "x");
        antiguedad(carpeta() / c.nombre, c.edad);
    }
    // A link with a copy's name, old, unused, to an old file elsewhere: neither goes.
    const fs::path ajena = fuera("ajena.png", "x");
    // Setting a file's time follows links, so it is the target that is aged here; seen through the
    // link, 107-0.png then looks 900 s old too.
    antiguedad(ajena, 900s);
    fs::create_symlink(ajena, carpeta() / "107-0.png");
    aj::Escenas e;
    aj::EscenaPropia s;
    s.id = "a";
    s.fondo_imagen = (carpeta() / "104-0.jpg").string();
    aj::Elemento imagen = aj::texto_por_defecto();
    imagen.tipo = "imagen";
    // The file on disk is 103-0.PNG and the scene says 103-0.png. The comparison has to ignore
    // case, or a picture in use would be deleted.
    imagen.imagen = (carpeta() / "103-0.png").string();
    aj::Elemento vacia = imagen;
    // An image element with no picture chosen yet must add no entry to the list of those in use.
    vacia.imagen.clear();
    s.elementos = {imagen, vacia};
    e.propias = {s};
    // The background comes first, then the elements in scene order.
    EXPECT_EQ(es::imagenes_en_uso(e), (std::vector<std::string>{s.fondo_imagen, imagen.imagen}));
    es::limpiar_imagenes(carpeta(), e);
    for (const auto& c : casos) EXPECT_EQ(fs::exists(carpeta() / c.nombre), c.queda) << c.nombre;
    EXPECT_TRUE(fs::is_symlink(carpeta() / "107-0.png"));
    EXPECT_EQ(apoyo::leer(ajena), "x");
}

// Follows one save from end to end: the set is normalised, written and then put in use, and the
// result handed back is the normalised set, not the one passed in. Callers must go on with that
// result, since ids may have changed and elements may have gone.
TEST_F(EscenasGuardadas, guardar_escenas_normaliza_escribe_y_pone_el_conjunto_en_uso) {
    aj::Escenas e;
    e.version = 2;
    aj::EscenaPropia s;
    s.id = "mi escena!";
    s.nombre = "Mía";
    aj::Elemento p = aj::texto_por_defecto();
    p.tipo = "pantalla";
    aj::Elemento raro = p;
    // An element of unknown kind is dropped, which is why the file ends up with one element out of
    // two.
    raro.tipo = "desconocido";
    s.elementos = {p, raro};
    e.propias = {s};
    auto r = es::guardar_escenas(g, e);
    ASSERT_TRUE(r) << r.mensaje();
    // The space and the exclamation mark are not allowed in an id, so "mi escena!" becomes
    // "miescena".
    EXPECT_EQ(r->escenas.propias.at(0).id, "miescena");
    const aj::Guardado leido = aj::leer_directo();
    EXPECT_EQ(leido.escenas, r->escenas);
    ASSERT_EQ(leido.escenas.propias.at(0).elementos.size(), 1u);
    auto uso = en_uso();
    ASSERT_TRUE(uso);
    ASSERT_EQ(uso->propias.size(), 1u);
    // In the set in use `nombre` carries the id; the title the user typed, "Mía", is not what
    // identifies the scene there.
    EXPECT_EQ(uso->propias[0].nombre, "miescena");
    EXPECT_EQ(uso->propias[0].capas, (std::vector<replay::directo::CapaEscena>{{"pantalla", true}}));

    // A save that cannot be written changes nothing, the pictures folder included.
    fs::create_directories(carpeta());
    apoyo::escribir(carpeta() / "1-0.png", "x");
    antiguedad(carpeta() / "1-0.png", 3600s);
    sin_escritura();
    auto fallo = es::guardar_escenas(g, aj::Escenas{});
    ASSERT_FALSE(fallo);
    EXPECT_NE(fallo.mensaje().find("No se pudo guardar"), std::string::npos) << fallo.mensaje();
    // The failed save would have replaced the set with a default one, so an unchanged set shows
    // that nothing is put in use before the write succeeds.
    EXPECT_EQ(en_uso(), uso);
}

// Two effects are kept apart: the change counter moves only when the set differs from the one in
// use, while the connections hook runs on every apply.
TEST_F(EscenasGuardadas, aplicar_un_conjunto_igual_no_cuenta_cambio_pero_revisa_las_conexiones) {
    int revisiones = 0;
    // Puts the previous hook back when the test ends, also when an ASSERT leaves early. The hook
    // set below captures the local `revisiones`, and the recorder outlives the test, so leaving it
    // there would write to a dead variable.
    struct Devolver {
        replay::Grabador& g;
        std::function<void()> antes;
        ~Devolver() { *g.sincronizar_conexiones.bloquear() = std::move(antes); }
    } devolver{g, *g.sincronizar_conexiones.bloquear()};
    *g.sincronizar_conexiones.bloquear() = [&] { ++revisiones; };
    const aj::Escenas e = es::normalizar_escenas(aj::Escenas{});
    const auto cambios = g.cambios_escenas.load();
    replay::chat::aplicar_escenas(g, e);
    replay::chat::aplicar_escenas(g, e);
    // No set was in use, so the first apply counts as a change and the second, with an equal set,
    // does not: one more on the counter, two runs of the hook.
    EXPECT_EQ(g.cambios_escenas.load(), cambios + 1);
    EXPECT_EQ(revisiones, 2);

    // The set-up the page reads puts the file's set in use.
    aj::Escenas otra = e;
    otra.propias.at(0).nombre = "Otra";
    // This changes only the file. The set in use stays as it was until preparar_directo reads the
    // file and applies it, which adds the second change and the third hook run.
    ASSERT_TRUE(aj::cambiar_directo([&](aj::Guardado& s) -> nucleo::Resultado<void> {
        s.escenas = otra;
        return nucleo::hecho();
    }));
    const auto preparado = replay::chat::preparar_directo(apoyo::grabador());
    EXPECT_EQ(g.cambios_escenas.load(), cambios + 2);
    EXPECT_EQ(revisiones, 3);
    ASSERT_TRUE(en_uso());
    EXPECT_EQ(en_uso()->propias.at(0).definicion, preparado.escenas.propias.at(0));
}

// Numbers over the limit are brought down to it (900 becomes 600, 70 becomes 50), absent keys take
// their default and unknown keys are ignored. A value of the wrong type, or JSON that is not an
// object, makes the whole reading fail instead of falling back to defaults.
TEST_F(EscenasGuardadas, las_opciones_generales_se_acotan_y_tres_actuan_al_momento) {
    struct Caso {
        const char* texto;
        bool vale;
        std::uint32_t retraso, reintentos;
        bool clips;
    };
    const Caso casos[] = {
        {R"({"retraso": 900, "reintentos": 70})", true, 600, 50, true},
        {R"({})", true, 0, 0, true},
        {R"({"retraso": 600, "reintentos": 50, "clips_en_directo": false, "otra": 1})", true, 600, 50, false},
        {R"({"retraso": "mucho"})", false, 0, 0, true},
        {R"([1, 2])", false, 0, 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto r = replay::leer_general(Json::parse(c.texto));
        ASSERT_EQ(static_cast<bool>(r), c.vale);
        // After a refusal there is no value to read, so the rest of the row does not apply.
        if (!c.vale) continue;
        EXPECT_EQ(r->retraso, c.retraso);
        EXPECT_EQ(r->reintentos, c.reintentos);
        EXPECT_EQ(r->clips_en_directo, c.clips);
    }
    const auto defecto = *replay::leer_general(Json::object());
    // Ties the reader's defaults to those of the struct: a default changed in one place only makes
    // this fail.
    EXPECT_EQ(defecto, aj::General{});
    EXPECT_TRUE(defecto.avisar_corte && defecto.aviso_subida && defecto.aviso_mbps && defecto.aviso_twitch);
    EXPECT_FALSE(defecto.grabar_directo || defecto.repeticion_en_escena || defecto.igualar_calidad);

    auto guardado = replay::guardar_general(g, *replay::leer_general(Json::parse(R"({"retraso": 900})")));
    ASSERT_TRUE(guardado) << guardado.mensaje();
    EXPECT_EQ(aj::leer_directo().general.retraso, 600u);
    EXPECT_EQ(guardado->general.retraso, 600u);

    // During a stream, turning clips off acts at once even when the file cannot be written.
    g.directo_activo = true;
    g.clips_en_directo = true;
    sin_escritura();
    aj::General sin_clips;
    sin_clips.clips_en_directo = false;
    sin_clips.repeticion_en_escena = true;
    sin_clips.aviso_subida = false;
    // The call reports the failed write, yet the three flags below already hold the new values.
    // The running stream reads them from the recorder, not from the file.
    EXPECT_FALSE(replay::guardar_general(g, sin_clips));
    EXPECT_FALSE(g.clips_en_directo.load());
    EXPECT_TRUE(g.repeticion_en_escena.load());
    EXPECT_FALSE(g.aviso_subida.load());
    // TearDown does not touch these two. The checks above are EXPECTs, which do not leave the
    // test, so this point is reached even when one of them fails.
    g.repeticion_en_escena = false;
    g.aviso_subida = true;
}

// Starts each test with one saved scene, "directo", holding the screen at index 0 and a text at
// index 1, both visible.
class CapaAlternada : public EscenasGuardadas {
protected:
    void SetUp() override {
        aj::Escenas e;
        e.version = 2;
        aj::EscenaPropia s;
        s.id = "directo";
        aj::Elemento p = aj::texto_por_defecto();
        p.tipo = "pantalla";
        aj::Elemento texto = aj::texto_por_defecto();
        s.elementos = {p, texto};
        e.propias = {s};
        ASSERT_TRUE(es::guardar_escenas(g, e));
        antes = apoyo::leer(archivo());
    }
    // Reads the file again on each call, so it shows what was saved and not what is in use. An
    // empty vector means that the scene is not in the file.
    std::vector<bool> visibles() {
        std::vector<bool> r;
        for (const auto& s : aj::leer_directo().escenas.propias)
            if (s.id == "directo")
                for (const auto& el : s.elementos) r.push_back(el.on);
        return r;
    }
    // The file as SetUp's save left it, byte for byte.
    std::string antes;
};

// With no stream and no capture requested, the key does nothing at all: neither the file nor the
// counter moves.
TEST_F(CapaAlternada, sin_directo_ni_espectador_no_cambia_nada) {
    const auto cambios = g.cambios_escena.load();
    replay::alternar_elemento(g, "directo", 0);
    EXPECT_EQ(apoyo::leer(archivo()), antes);
    EXPECT_EQ(g.cambios_escena.load(), cambios);
}

// One press flips the element in the file and in the set in use, and adds one to `cambios_escena`.
// This is a different counter from `cambios_escenas`, which follows whole sets being applied.
TEST_F(CapaAlternada, alterna_en_el_archivo_y_en_uso_y_cuenta_un_cambio) {
    g.directo_activo = true;
    const auto cambios = g.cambios_escena.load();
    replay::alternar_elemento(g, "directo", 1);
    EXPECT_EQ(visibles(), (std::vector<bool>{true, false}));
    EXPECT_EQ(g.cambios_escena.load(), cambios + 1);
    EXPECT_EQ(en_uso()->propias.at(0).capas.at(1), (replay::directo::CapaEscena{"texto", false}));

    // A remote viewer's capture counts as much as a stream.
    g.directo_activo = false;
    g.captura_pedida = true;
    replay::alternar_elemento(g, "directo", 1);
    // The second press brings the text back, and the counter goes up again: it counts flips, not
    // differences from the start.
    EXPECT_EQ(visibles(), (std::vector<bool>{true, true}));
    EXPECT_EQ(g.cambios_escena.load(), cambios + 2);
}

TEST_F(CapaAlternada, un_indice_de_mas_o_una_escena_que_no_existe_no_escriben) {
    g.directo_activo = true;
    // Rewrites the same content without spacing. A save in another layout would then show up as
    // different bytes even if no value had changed, so the test catches a needless write too.
    apoyo::escribir(archivo(), nucleo::json::escribir(*nucleo::json::analizar(antes), nucleo::json::Formato::compacto));
    const std::string compacto = apoyo::leer(archivo());
    const auto cambios = g.cambios_escena.load();
    // Valid indices are 0 and 1, so 2 is the first one out of range.
    replay::alternar_elemento(g, "directo", 2);
    replay::alternar_elemento(g, "otra", 0);
    EXPECT_EQ(apoyo::leer(archivo()), compacto);
    EXPECT_EQ(g.cambios_escena.load(), cambios);
}

TEST_F(CapaAlternada, un_guardado_fallido_no_cuenta_cambio) {
    g.directo_activo = true;
    const auto uso = en_uso();
    const auto cambios = g.cambios_escena.load();
    sin_escritura();
    replay::alternar_elemento(g, "juego", 0);
    EXPECT_EQ(g.cambios_escena.load(), cambios);
    EXPECT_EQ(en_uso(), uso);
}

// The threads flip different elements, but both live in the same file. Reading, flipping and
// saving must be one indivisible step, otherwise one thread would save an old copy over the
// other's flip.
TEST_F(CapaAlternada, dos_pulsaciones_a_la_vez_no_pierden_ninguna) {
    g.directo_activo = true;
    constexpr int kVeces = 15;
    std::thread a([&] {
        for (int i = 0; i < kVeces; ++i) replay::alternar_elemento(g, "directo", 0);
    });
    std::thread b([&] {
        for (int i = 0; i < kVeces; ++i) replay::alternar_elemento(g, "directo", 1);
    });
    a.join();
    b.join();
    // An odd number of flips each: both end hidden.
    EXPECT_EQ(visibles(), (std::vector<bool>{false, false}));
}

// Scene keys come first, in the order of `orden` and not of `propias`, then the element keys,
// scene by scene in that same order.
TEST(AtajosDeEscenas, teclas_de_escena_en_orden_y_luego_las_de_capa) {
    aj::Escenas e;
    e.version = 2;
    auto tecla = [](std::uint32_t vk) { return replay::Tecla{2, vk, "Ctrl+" + std::to_string(vk)}; };
    aj::EscenaPropia a, b;
    a.id = "a";
    b.id = "b";
    aj::Elemento con = aj::texto_por_defecto();
    con.tecla = tecla(0x31);
    aj::Elemento sin = aj::texto_por_defecto();
    b.elementos = {sin, con};
    a.elementos = {con};
    e.propias = {a, b};
    e.orden = {"b", "a"};
    // The last key names a scene that does not exist and must give no shortcut.
    e.teclas = {{"a", tecla(0x41)}, {"b", tecla(0x42)}, {"nadie", tecla(0x43)}};
    // The copy for the kick set carries the same keyed element as "b". It must add nothing, or a
    // single press would act twice.
    aj::EscenaPropia copia = b;
    copia.conjunto = "kick";
    copia.base = "b";
    e.copias = {copia};
    e.conjuntos = {{"kick", "kick"}};
    std::vector<std::string> vistos;
    for (const auto& [t, at] : replay::teclas::atajos_de_escenas(e))
        vistos.push_back(std::to_string(t.vk) + ":" + at.escena + ":" +
                         (at.elemento ? std::to_string(*at.elemento) : std::string("-")));
    // Codes are printed in decimal: 0x42 is 66, 0x41 is 65 and 0x31 is 49. The index counts
    // elements without a key too, hence 1 in "b", where the first has none. Two scenes may use the
    // same element key, and both shortcuts are kept.
    EXPECT_EQ(vistos, (std::vector<std::string>{"66:b:-", "65:a:-", "49:b:1", "49:a:0"}));
}

}  // namespace
}  // namespace prueba_escena_guardar
