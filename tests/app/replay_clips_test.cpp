// The clip library's commands and the "clips" scheme through the real application: real files,
// the real trash, a real program started as VLC, and the loopback clip server over HTTP.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/clip_grabado.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/entrada_falsa.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/teclas_falsas.hpp"
#include "plataforma/teclas_globales.hpp"

namespace prueba_replay_clips {
namespace {

namespace fs = std::filesystem;
using apoyo::escribir;
using apoyo::leer;

// Compared for exact equality wherever a command refuses a path, so it has to match the
// application's Spanish sentence letter for letter; arrancar() sets that language.
const std::string kNoEsClip = "Ese archivo no es un clip de Replayvyr";

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes. The four bytes 89 50 4E 47
// give the indexes 34, 21, 1, 14 and then 17, 48 with two pads: "iVBORw==". Empty input gives an
// empty string.
std::string base64(std::string_view bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte comes before the shift: where char is signed, 0x89 would
        // turn negative and its sign bits would spill over the rest of the group.
        std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
        r += a[(n >> 18) & 63];
        r += a[(n >> 12) & 63];
        // A last group of one byte gets two '=' and one of two bytes gets only the final '='; the
        // missing bytes stay zero in n.
        r += i + 1 < bytes.size() ? a[(n >> 6) & 63] : '=';
        r += i + 2 < bytes.size() ? a[n & 63] : '=';
    }
    return r;
}

// Runs the application against a machine made for the test. Member order matters: m is built first
// because the recordings folder is asked of it, and being first it is also destroyed last. The
// constructor installs the fakes, arrancar() builds the application over them, and TearDown() ends
// it before the destructor withdraws them.
class BibliotecaClips : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path grabaciones = m.carpeta(plataforma::Carpeta::videos) / "Replayvyr";
    // Empty until arrancar(), so the application never exists before the fakes installed by the
    // constructor.
    std::optional<apoyo::AplicacionPrueba> a;
    // Read while the fixture is being built, before arrancar() changes the language, so that
    // TearDown() can put back the one found.
    std::string idioma_antes = idioma::codigo_actual();
    std::shared_ptr<plataforma::prueba::TeclasFalsas> teclas = std::make_shared<plataforma::prueba::TeclasFalsas>();
    std::shared_ptr<plataforma::prueba::EntradaFalsa> entrada = std::make_shared<plataforma::prueba::EntradaFalsa>();

    BibliotecaClips() {
        plataforma::fijar_equipo(std::make_shared<plataforma::prueba::EquipoFalso>());
        plataforma::fijar_mandos(plataforma::mandos_linux(m.raiz()));
        plataforma::fijar_teclas_globales_aparte(teclas);
        plataforma::fijar_entrada_global(entrada);
    }
    // GoogleTest runs this after TearDown(), so the application is already gone when its devices
    // are taken away.
    ~BibliotecaClips() override {
        plataforma::fijar_equipo(nullptr);
        plataforma::fijar_mandos(nullptr);
        plataforma::fijar_teclas_globales_aparte(nullptr);
        plataforma::fijar_entrada_global(nullptr);
    }
    // Pass true in tests that ask the loopback server for clips. The language is set last, after
    // the start-up, so the sentences compared in the tests are the Spanish ones whatever the
    // start-up chose.
    void arrancar(bool servidor = false) {
        fs::create_directories(datos);
        apoyo::AplicacionPrueba::Config c;
        c.servidor_clips = servidor;
        a.emplace(c);
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // The application goes first, while the language, the fakes and the machine's folders it
        // was started with are still in place.
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // Runs a command that must succeed and returns its parsed answer. A failure is recorded
    // without stopping the test and yields a null Json, so a comparison with Json(nullptr) would
    // then pass, but the test has already failed here.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // Puts a file under the recordings folder, creating the folders in between, and returns its
    // full path. The default contents are no video, which is enough for tests that depend on the
    // name and place alone; those that decode use apoyo::grabar_clip.
    fs::path clip(const std::string& relativa, std::string_view contenido = "clip") {
        const fs::path p = grabaciones / relativa;
        fs::create_directories(p.parent_path());
        escribir(p, contenido);
        return p;
    }
};

// Companions are files with the clip's own stem and another extension: they fill in the clip's
// entry and do not appear as clips themselves.
TEST_F(BibliotecaClips, la_lista_sale_de_la_carpeta_de_grabaciones_con_sus_companeros) {
    arrancar();
    EXPECT_EQ(ok("replay_clips"), Json::array());
    const fs::path p = clip("Juego/a.mkv", "12345");
    escribir(grabaciones / "Juego" / "a.enlace", "https://drive.example/a");
    escribir(grabaciones / "Juego" / "a.nube", "subido.mkv");
    clip("Juego/Clips/b.mp4");
    // A clip by its extension, yet absent from the answer: three videos are written and two are
    // listed, because ".temporal" is passed over.
    clip(".temporal/c.mkv");
    const Json l = ok("replay_clips");
    ASSERT_EQ(l.size(), 2u) << l.dump();
    // The entries are told apart by name, so the test does not depend on the order of two files
    // written almost at once.
    const Json& primero = l[0]["nombre"] == "a" ? l[0] : l[1];
    EXPECT_EQ(primero["ruta"], p.string());
    EXPECT_EQ(primero["juego"], "Juego");
    EXPECT_EQ(primero["bytes"], 5);
    EXPECT_EQ(primero["enlace"], "https://drive.example/a");
    EXPECT_EQ(primero["nombre_nube"], "subido.mkv");
    EXPECT_EQ(primero["subido"], true);
    const Json& segundo = l[0]["nombre"] == "a" ? l[1] : l[0];
    // Being inside "Clips" is what marks this one as edited. With no companion, its cloud name
    // falls back to its own file name, so a filled "nombre_nube" does not mean that it was
    // uploaded; "subido" tells that.
    EXPECT_EQ(segundo["editado"], true);
    EXPECT_EQ(segundo["nombre_nube"], "b.mp4");
    EXPECT_EQ(segundo["subido"], false);
}

// Each path breaks one rule alone: "fuera.mkv" has a clip's extension but lies outside the
// recordings folder, and "notas.txt" lies inside it but is no video.
TEST_F(BibliotecaClips, cada_comando_con_ruta_rechaza_lo_que_no_es_un_clip_de_la_carpeta) {
    arrancar();
    const fs::path fuera = m.raiz() / "fuera.mkv";
    escribir(fuera, "x");
    const fs::path texto = clip("Juego/notas.txt");
    // The other arguments are given too, so that the path is what each refusal is about. A new
    // command that takes a clip's path belongs in this list.
    const std::vector<std::pair<std::string, Json>> comandos = {
        {"replay_mostrar_clip", Json::object()},
        {"replay_renombrar", {{"nombre", "otro"}}},
        {"replay_borrar_clip", Json::object()},
        {"replay_guardar_imagen", {{"segundo", 1}, {"datos", base64("\x89PNG")}}},
        {"replay_abrir_con_vlc", Json::object()},
        {"replay_subir_clip", Json::object()},
        {"replay_borrar_de_nube", Json::object()},
    };
    for (const auto& [comando, resto] : comandos)
        for (const fs::path& ruta : {fuera, texto}) {
            Json args = resto;
            args["ruta"] = ruta.string();
            EXPECT_EQ(a->error(comando, args), kNoEsClip) << comando << " " << ruta;
        }
    EXPECT_TRUE(fs::exists(fuera));
    EXPECT_TRUE(fs::exists(texto));
    // The refusals came before anything was asked of the desktop, and the two files above are
    // still there after the rename and delete orders.
    EXPECT_TRUE(m.acciones().pedidas().empty());
    // The editor's opening and its export refuse before any work: no "Clips" folder appears.
    for (const fs::path& ruta : {fuera, texto}) {
        EXPECT_EQ(a->error("replay_abrir_clip", {{"ruta", ruta.string()}}), kNoEsClip) << ruta;
        EXPECT_EQ(a->error("replay_exportar", {{"exportar",
                                                {{"ruta", ruta.string()}, {"desde", 0}, {"hasta", 1}, {"pistas", Json::array()},
                                                 {"juntar", false}}}}),
                  kNoEsClip)
            << ruta;
    }
    // An export goes to a "Clips" folder beside its clip, so there are two places to look: next to
    // "notas.txt" and next to "fuera.mkv".
    EXPECT_FALSE(fs::exists(grabaciones / "Juego" / "Clips"));
    EXPECT_FALSE(fs::exists(m.raiz() / "Clips"));
}

TEST_F(BibliotecaClips, mostrar_abrir_la_carpeta_y_la_extension_pasan_por_las_acciones_del_escritorio) {
    arrancar();
    const fs::path p = clip("Juego/a.mkv");
    EXPECT_EQ(ok("replay_mostrar_clip", {{"ruta", p.string()}}), Json(nullptr));
    // With the folder gone, the next command has to create it again before asking the desktop to
    // open it.
    fs::remove_all(grabaciones);
    EXPECT_EQ(ok("replay_abrir_carpeta"), Json(nullptr));
    EXPECT_TRUE(fs::is_directory(grabaciones));
    EXPECT_EQ(ok("replay_abrir_extension", {{"formato", "AV1"}}), Json(nullptr));
    // The format is matched with its case: "AV1" is accepted and "av1" refused. The refused one
    // asks nothing of the desktop, which is why three actions are counted below and not four.
    EXPECT_EQ(a->error("replay_abrir_extension", {{"formato", "av1"}}), "Enlace no permitido");
    const auto pedidas = m.acciones().pedidas();
    ASSERT_EQ(pedidas.size(), 3u);
    EXPECT_EQ(pedidas[0], (plataforma::prueba::AccionPedida{"mostrar", p.string()}));
    EXPECT_EQ(pedidas[1], (plataforma::prueba::AccionPedida{"abrir", grabaciones.string()}));
    EXPECT_EQ(pedidas[2].accion, "abrir");
    EXPECT_NE(pedidas[2].objetivo.find("9MVZQVXJBQ9V"), std::string::npos);
    // The opener's failure is the call's.
    m.acciones().fallar_con("sin gestor de archivos");
    // The clip disappeared with the whole recordings folder above. It is written again so that the
    // call gets past the path check and reaches the failing opener.
    fs::create_directories(grabaciones / "Juego");
    escribir(p, "x");
    EXPECT_EQ(a->error("replay_mostrar_clip", {{"ruta", p.string()}}), "sin gestor de archivos");
}

TEST_F(BibliotecaClips, renombrar_y_borrar_a_la_papelera_de_verdad_con_sus_companeros) {
    arrancar();
    const fs::path p = clip("Juego/viejo.mkv", "v");
    escribir(grabaciones / "Juego" / "viejo.marcas", "[2]");
    escribir(grabaciones / "Juego" / "viejo.enlace", "https://drive.example/v");
    clip("Juego/ocupado.mp4");
    // The taken name belongs to an .mp4 and the clip is an .mkv, so the clash is judged without
    // the extension. Companions are found by the stem, and two clips sharing one would share them.
    EXPECT_EQ(a->error("replay_renombrar", {{"ruta", p.string()}, {"nombre", "ocupado"}}), "Ya hay un clip con ese nombre");
    // The slash and the colon each become a space, so "a/b:c" ends as "a b c.mkv" in the same
    // folder: a new name cannot move the clip elsewhere, and the extension is kept.
    const Json nueva = ok("replay_renombrar", {{"ruta", p.string()}, {"nombre", "a/b:c"}});
    const fs::path n = grabaciones / "Juego" / "a b c.mkv";
    EXPECT_EQ(nueva, n.string());
    EXPECT_EQ(leer(n), "v");
    EXPECT_EQ(leer(grabaciones / "Juego" / "a b c.marcas"), "[2]");
    // The cloud side's own companion writer kept the uploaded copy's name.
    EXPECT_EQ(leer(grabaciones / "Juego" / "a b c.nube"), "viejo.mkv");

    // The real freedesktop trash, in the machine's data folder.
    plataforma::fijar_acciones(plataforma::acciones_del_sistema());
    EXPECT_EQ(ok("replay_borrar_clip", {{"ruta", n.string()}}), Json(nullptr));
    // XDG_DATA_HOME is read from the test machine, so the files land in its own trash and not in
    // that of whoever runs the test.
    const fs::path papelera = fs::path(*m.entorno().variable("XDG_DATA_HOME")) / "Trash";
    std::vector<std::string> en_papelera = apoyo::entradas(papelera / "files");
    // The clip and its three companions go together, including the .nube written by the rename;
    // the neighbour with another stem stays.
    EXPECT_EQ(en_papelera, (std::vector<std::string>{"a b c.enlace", "a b c.marcas", "a b c.mkv", "a b c.nube"}));
    EXPECT_EQ(apoyo::entradas(grabaciones / "Juego"), (std::vector<std::string>{"ocupado.mp4"}));
    EXPECT_EQ(leer(papelera / "files" / "a b c.mkv"), "v");
    // The freedesktop trash keeps a .trashinfo record for each file, from which a file manager
    // knows where to restore it.
    EXPECT_TRUE(fs::exists(papelera / "info" / "a b c.mkv.trashinfo"));
}

TEST_F(BibliotecaClips, la_imagen_fija_se_escribe_junto_al_clip) {
    arrancar();
    const fs::path p = clip("Juego/Partida.mkv");
    // The eight bytes of the PNG signature followed by plain text: the picture is accepted by how
    // it begins, and is written byte for byte without being decoded.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "resto";
    // The second goes into the name with one decimal, rounded, and a decimal comma: 3.06 becomes
    // "3,1".
    EXPECT_EQ(ok("replay_guardar_imagen", {{"ruta", p.string()}, {"segundo", 3.06}, {"datos", base64(png)}}),
              (grabaciones / "Juego" / "Partida 3,1 s.png").string());
    EXPECT_EQ(leer(grabaciones / "Juego" / "Partida 3,1 s.png"), png);
    // These bytes begin a JPEG, so the data is refused even though the clip's path is good.
    EXPECT_EQ(a->error("replay_guardar_imagen", {{"ruta", p.string()}, {"segundo", 1}, {"datos", base64("\xFF\xD8\xFF")}}),
              "PNG");
}

TEST_F(BibliotecaClips, vlc_se_busca_en_el_path_y_recibe_el_clip_como_su_unico_argumento) {
    arrancar();
    // The name is full of characters that a shell would act on: both kinds of quotes, a semicolon,
    // an ampersand and a command substitution.
    const fs::path p = clip("Juego/it's a \"clip\"; $(touch hecho) & more.mkv");
    EXPECT_EQ(ok("replay_hay_vlc"), Json(false));
    EXPECT_EQ(a->error("replay_abrir_con_vlc", {{"ruta", p.string()}}), "No encuentro VLC en este PC");

    // A stand-in VLC that writes down how many arguments it got and each one.
    const fs::path bin = m.raiz() / "bin";
    fs::create_directories(bin);
    // The script writes to a temporary name and renames it when done, so once "argumentos" exists
    // it is complete. The wait below looks for its existence alone and could otherwise read half a
    // file.
    escribir(bin / "vlc", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/argumentos.tmp\"\n"
                          "mv \"$(dirname \"$0\")/argumentos.tmp\" \"$(dirname \"$0\")/argumentos\"\n");
    ::chmod((bin / "vlc").c_str(), 0755);
    // The usual folders stay in the path because the script itself needs dirname and mv.
    m.variable("PATH", bin.string() + ":/usr/bin:/bin");
    plataforma::fijar_procesos(plataforma::procesos_del_sistema());
    EXPECT_EQ(ok("replay_hay_vlc"), Json(true));
    EXPECT_EQ(ok("replay_abrir_con_vlc", {{"ruta", p.string()}}), Json(nullptr));
    // The command answers without waiting for the program, so its output is polled for up to 500
    // times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !fs::exists(bin / "argumentos"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count: the path arrived whole, not split at its spaces.
    EXPECT_EQ(leer(bin / "argumentos"), "1\n" + p.string() + "\n");
    // Had a shell expanded the name, its "touch hecho" would have left this file in the current
    // folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "hecho"));
}

TEST_F(BibliotecaClips, la_nube_de_clips_sin_cuenta_contesta_lo_suyo) {
    arrancar();
    const fs::path p = clip("Juego/a.mkv");
    // Without an account, listing gives an empty array and not an error, while uploading and
    // deleting each refuse with a sentence of their own.
    EXPECT_EQ(ok("replay_clips_en_nube"), Json::array());
    EXPECT_EQ(a->error("replay_subir_clip", {{"ruta", p.string()}}),
              "Conecta una nube para subir clips (en Savevyr o en Ajustes de clips)");
    EXPECT_EQ(a->error("replay_borrar_de_nube", {{"ruta", p.string()}}), "No hay ninguna nube conectada");
    EXPECT_FALSE(fs::exists(grabaciones / "Juego" / "a.nube"));
}

// ---- the "clips" scheme over the loopback server -----------------------------------------------

nucleo::http::Respuesta pedir(const std::string& url, std::vector<std::pair<std::string, std::string>> cabeceras = {}) {
    // An HTTP error status is a normal result here and comes back to the caller. Only a request
    // that gets no answer fails the test, and then an empty response is returned so that the
    // caller can go on.
    nucleo::http::Peticion p;
    p.url = url;
    p.cabeceras = std::move(cabeceras);
    p.tiempo_total = std::chrono::seconds(10);
    auto r = nucleo::http::enviar(p);
    EXPECT_TRUE(r) << url << ": " << (r ? "" : r.mensaje());
    return r ? *r : nucleo::http::Respuesta{};
}

// Takes the server's address from the start-up script handed to the page, reading from the marker
// to the next quote. Returns an empty string when the script does not carry it, which callers
// assert against before building any address.
std::string base_de(apoyo::AplicacionPrueba& a) {
    const std::string g = a->guion_inicial(std::nullopt, "main");
    const std::string marca = "window.__KESTRUN__.clips = \"";
    const auto i = g.find(marca);
    if (i == std::string::npos) return "";
    const auto inicio = i + marca.size();
    return g.substr(inicio, g.find('"', inicio) - inicio);
}

TEST_F(BibliotecaClips, el_esquema_sirve_el_clip_por_tramos_y_nada_de_fuera) {
    arrancar(true);
    const std::string base = base_de(*a);
    ASSERT_FALSE(base.empty());
    const fs::path p = clip("Juego/mi clip ñ.mp4", "0123456789");
    const fs::path fuera = m.raiz() / "fuera.mp4";
    escribir(fuera, "secreto");
    // A link with a clip's name, inside the recordings folder, whose target is outside: it must be
    // refused for where it leads.
    fs::create_symlink(fuera, grabaciones / "Juego" / "enlace.mp4");
    // The name has a space and an "ñ", so the server has to undo the percent encoding to find the
    // file.
    const std::string r = "/?r=" + nucleo::http::codificar(p.string());

    // Both ends of a range are included: 2-5 of the ten bytes is four bytes, "2345".
    auto parte = pedir(base + r, {{"Range", "bytes=2-5"}, {"Origin", "kestrun://localhost"}});
    EXPECT_EQ(parte.estado, 206);
    EXPECT_EQ(parte.cuerpo, "2345");
    EXPECT_EQ(parte.cabeceras["content-range"], "bytes 2-5/10");
    EXPECT_EQ(parte.cabeceras["content-type"], "video/mp4");
    EXPECT_EQ(parte.cabeceras["access-control-allow-origin"], "kestrun://localhost");
    EXPECT_EQ(parte.cabeceras["cache-control"], "no-store");

    // The allowed origin is fixed and does not echo the request: "null" gets the application's own
    // origin too.
    auto entero = pedir(base + r, {{"Origin", "null"}});
    EXPECT_EQ(entero.cuerpo, "0123456789");
    EXPECT_EQ(entero.cabeceras["access-control-allow-origin"], "kestrun://localhost");
    EXPECT_EQ(pedir(base + r, {{"Range", "bytes=50-"}}).estado, 416);

    struct Caso {
        std::string consulta;
        int estado;
    };
    // A request without "r" is malformed and gets 400. A path that may not be served gets 404, the
    // same as a track number that does not exist, since tracks count from 1.
    const std::vector<Caso> casos = {
        {"/", 400},
        {"/?x=1", 400},
        {"/?r=" + nucleo::http::codificar(fuera.string()), 404},
        {"/?r=" + nucleo::http::codificar((grabaciones / "Juego" / "enlace.mp4").string()), 404},
        {"/?r=" + nucleo::http::codificar((grabaciones / "Juego" / ".." / ".." / "fuera.mp4").string()), 404},
        {"/?r=" + nucleo::http::codificar(p.string()) + "&p=0", 404},
    };
    for (const auto& c : casos) {
        auto x = pedir(base + c.consulta);
        EXPECT_EQ(x.estado, c.estado) << c.consulta;
        EXPECT_TRUE(x.cuerpo.empty()) << c.consulta;
    }
    // A track value that is no number serves the clip itself.
    EXPECT_EQ(pedir(base + r + "&p=abc").cuerpo, "0123456789");
}


// Returns what the command prints and drops its exit status, so callers judge by the text:
// "command -v ffprobe" prints nothing when the program is missing. It is also empty when the
// command could not be started.
std::string ejecutar(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}

// "clave=valor" lines of ffprobe's default writer.
std::map<std::string, std::string> campos_ffprobe(const fs::path& archivo, const std::string& que) {
    std::map<std::string, std::string> r;
    // The path goes between single quotes, so it must not contain one. Error output is merged in,
    // and its lines without "=" end under the key "?".
    std::string salida = ejecutar("ffprobe -v error -show_entries " + que + " -of default=nw=1 '" + archivo.string() + "' 2>&1");
    std::size_t i = 0;
    while (i < salida.size()) {
        auto n = salida.find('\n', i);
        std::string l = salida.substr(i, n == std::string::npos ? std::string::npos : n - i);
        i = n == std::string::npos ? salida.size() : n + 1;
        auto igual = l.find('=');
        // emplace keeps the first value of a repeated key: with several streams, "codec_name" is
        // the first stream's. A line "width=1080" is cut at its first "=".
        if (igual != std::string::npos) r.emplace(l.substr(0, igual), l.substr(igual + 1));
        else if (!l.empty()) r.emplace("?", l);
    }
    return r;
}

TEST_F(BibliotecaClips, cada_pista_de_sonido_es_un_wav_que_ffprobe_lee_con_la_duracion_del_clip) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    arrancar(true);
    const std::string base = base_de(*a);
    ASSERT_FALSE(base.empty());
    const std::vector<double> tonos = {440, 1000, 2500};
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        const fs::path p = grabaciones / "Juego" / (mkv ? "Juego.mkv" : "Juego.mp4");
        fs::create_directories(p.parent_path());
        apoyo::ClipGrabado g;
        g.tonos = tonos;
        g.nombres = {"Juego", "Micro", "Resto"};
        g.mkv = mkv;
        ASSERT_TRUE(apoyo::grabar_clip(p, g).ok());
        const double duracion_clip = std::stod(campos_ffprobe(p, "format=duration")["duration"]);
        const std::string r = base + "/?r=" + nucleo::http::codificar(p.string());
        // Runs one step past each end: with three tones it asks for tracks 0 to 4, where 0 and 4
        // must be 404 and 1 to 3 are sound.
        for (std::size_t pista = 0; pista <= tonos.size() + 1; ++pista) {
            SCOPED_TRACE(pista);
            auto x = pedir(r + "&p=" + std::to_string(pista));
            if (pista == 0 || pista > tonos.size()) {
                EXPECT_EQ(x.estado, 404);
                EXPECT_TRUE(x.cuerpo.empty());
                continue;
            }
            EXPECT_EQ(x.estado, 200);
            EXPECT_EQ(x.cabeceras["content-type"], "audio/wav");
            EXPECT_EQ(x.cabeceras["cache-control"], "no-store");
            EXPECT_EQ(x.cabeceras["accept-ranges"], "bytes");
            EXPECT_EQ(x.cabeceras["access-control-allow-origin"], "kestrun://localhost");
            EXPECT_EQ(x.cabeceras["content-length"], std::to_string(x.cuerpo.size()));
            const fs::path wav = m.raiz() / "pista.wav";
            escribir(wav, x.cuerpo);
            auto f = campos_ffprobe(wav, "stream=codec_name,channels,sample_rate:format=duration,nb_streams");
            EXPECT_EQ(f["codec_name"], "pcm_s16le");
            EXPECT_EQ(f["channels"], "2");
            EXPECT_EQ(f["sample_rate"], "48000");
            EXPECT_EQ(f["nb_streams"], "1");
            EXPECT_EQ(f.count("?"), 0u) << f["?"];
            ASSERT_TRUE(f.count("duration"));
            EXPECT_NEAR(std::stod(f["duration"]), duracion_clip, 0.1);
            // Half a second from the middle is the track's own tone.
            ASSERT_GT(x.cuerpo.size(), 44u + 4 * 72'000);
            // After the 44-byte header each frame takes 4 bytes, two channels of 16 bits. Skipping
            // 48,000 frames starts at second 1 and 24,000 more end at 1.5, the 72,000 frames whose
            // presence was asserted first.
            const auto pcm = apoyo::valores_pcm(std::string_view(x.cuerpo).substr(44 + 4 * 48'000, 4 * 24'000));
            EXPECT_NEAR(apoyo::frecuencia(pcm), tonos[pista - 1], tonos[pista - 1] * 0.02);

            // Parts of it: the header alone, the first frame, a piece from the middle.
            const std::string total = std::to_string(x.cuerpo.size());
            struct Parte {
                std::uint64_t desde, hasta;
            };
            // The third part starts off any boundary: 100,001 less the 44 of the header leaves 1
            // when divided by 4, so it begins inside a sample. A player may ask for any byte.
            for (const Parte& t : {Parte{0, 43}, Parte{44, 47}, Parte{100'001, 300'000}}) {
                auto y = pedir(r + "&p=" + std::to_string(pista), {{"Range", fmt::format("bytes={}-{}", t.desde, t.hasta)}});
                EXPECT_EQ(y.estado, 206);
                EXPECT_EQ(y.cabeceras["content-range"], fmt::format("bytes {}-{}/{}", t.desde, t.hasta, total));
                const std::string_view esperado = std::string_view(x.cuerpo).substr(t.desde, t.hasta - t.desde + 1);
                if (t.hasta < 48) EXPECT_EQ(y.cuerpo, esperado);
                else {
                    // Decoded apart from the whole: the same sound in the same place, give or take rounding.
                    const int d = apoyo::diferencia_pcm(y.cuerpo, esperado, t.desde);
                    EXPECT_TRUE(d >= 0 && d <= 2) << d;
                }
            }
            // Positions count from zero, so a range starting at the total size is the first one
            // with nothing to give.
            EXPECT_EQ(pedir(r + "&p=" + std::to_string(pista), {{"Range", "bytes=" + total + "-"}}).estado, 416);
        }
    }
    // A clip that cannot be read for its sound.
    const fs::path roto = clip("Juego/roto.mkv", "esto no es un clip");
    auto x = pedir(base + "/?r=" + nucleo::http::codificar(roto.string()) + "&p=1");
    EXPECT_EQ(x.estado, 500);
    EXPECT_TRUE(x.cuerpo.empty());
}

// ---- the clip editor --------------------------------------------------------------------------

// Spoils the clip's index (its first bytes) and puts its last write back: the file the audio
// cache knows is the same, but nothing could open it again.
void estropear_indice(const fs::path& p) {
    // The time is read before writing and put back after fclose, since flushing the buffer would
    // change it again. "r+b" overwrites in place, so the size stays the same as well.
    const auto escrito = fs::last_write_time(p);
    FILE* f = std::fopen(p.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const char ceros[8] = {};
    std::fwrite(ceros, 1, sizeof ceros, f);
    std::fclose(f);
    fs::last_write_time(p, escrito);
}

TEST_F(BibliotecaClips, el_editor_abre_un_clip_y_deja_su_sonido_listo_para_el_reproductor) {
    arrancar(true);
    const std::string base = base_de(*a);
    ASSERT_FALSE(base.empty());
    apoyo::ClipGrabado g;
    g.tonos = {440, 1000};
    g.nombres = {"Juego", "Micro"};
    const fs::path p = grabaciones / "Juego" / "Juego 2025-03-14 21-07-45.mkv";
    const fs::path otro = grabaciones / "Juego" / "otro.mkv";
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(apoyo::grabar_clip(p, g).ok());
    ASSERT_TRUE(apoyo::grabar_clip(otro, g).ok());
    // Out of order and with a negative mark: the editor must drop the -2 and sort the rest into
    // 0.25 and 1.5.
    escribir(grabaciones / "Juego" / "Juego 2025-03-14 21-07-45.marcas", "[1.5, -2, 0.25]");
    // A leftover of the editor's temporary folder goes when a clip is opened.
    const fs::path temporal = *plataforma::entorno()->carpeta(plataforma::Carpeta::temporal);
    escribir(temporal / "VornelleReplayvyr" / "editor" / "viejo.wav", "x");

    const Json c = ok("replay_abrir_clip", {{"ruta", p.string()}});
    EXPECT_EQ(c["ruta"], p.string());
    EXPECT_EQ(c["claves"], Json::parse("[0.0, 1.0]"));
    EXPECT_EQ(c["pistas"], Json::parse(R"([{"nombre":"Juego"},{"nombre":"Micro"}])"));
    EXPECT_EQ(c["ancho"], 64);
    EXPECT_EQ(c["alto"], 48);
    EXPECT_EQ(c["codec"], "H.264");
    EXPECT_EQ(c["marcas"], Json::parse("[0.25, 1.5]"));
    EXPECT_EQ(c["enlace"], nullptr);
    EXPECT_NEAR(c["duracion"].get<double>(), 2.0, 0.02);
    EXPECT_FALSE(fs::exists(temporal / "VornelleReplayvyr" / "editor"));

    // The first audio request opens nothing again: the clip's index is spoilt, its sound still
    // comes out of what opening it left in the cache. A clip never opened cannot be heard then.
    estropear_indice(p);
    estropear_indice(otro);
    auto x = pedir(base + "/?r=" + nucleo::http::codificar(p.string()) + "&p=2");
    EXPECT_EQ(x.estado, 200);
    ASSERT_GT(x.cuerpo.size(), 44u + 4 * 72'000);
    const auto pcm = apoyo::valores_pcm(std::string_view(x.cuerpo).substr(44 + 4 * 48'000, 4 * 24'000));
    EXPECT_NEAR(apoyo::frecuencia(pcm), 1000, 20);
    // The same damage without a previous opening gives an error, which shows that the sound above
    // came from the cache. Opening the first clip again fails too.
    EXPECT_EQ(pedir(base + "/?r=" + nucleo::http::codificar(otro.string()) + "&p=1").estado, 500);
    EXPECT_FALSE(a->error("replay_abrir_clip", {{"ruta", p.string()}}).empty());
}

TEST_F(BibliotecaClips, el_editor_exporta_un_recorte_llano_y_en_vertical_que_la_lista_muestra) {
    arrancar();
    apoyo::ClipGrabado g;
    g.tonos = {440, 1000};
    g.nombres = {"Juego", "Micro"};
    const fs::path p = grabaciones / "Juego" / "Juego 2025-03-14 21-07-45.mkv";
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(apoyo::grabar_clip(p, g).ok());
    const auto antes = leer(p);

    Json e = {{"ruta", p.string()}, {"desde", 0.5}, {"hasta", 1.5},
              {"pistas", Json::parse(R"([{"activa":true,"volumen":1},{"activa":false,"volumen":1}])")}, {"juntar", false}};
    const Json llano = ok("replay_exportar", {{"exportar", e}});
    // The name takes the next number, the game, and the date from the source's file name. The
    // count runs across containers: the vertical export below is "Clip 2" although it is an .mp4.
    EXPECT_EQ(llano, (grabaciones / "Juego" / "Clips" / "Clip 1 - Juego - 2025-03-14 21-07-45.mkv").string());
    // Asking for a vertical picture also changes the container: the result is an MP4 even from an
    // MKV source.
    e["vertical"] = 0.25;
    e["pistas"] = Json::parse(R"([{"activa":true,"volumen":1},{"activa":true,"volumen":0.5}])");
    const Json vertical = ok("replay_exportar", {{"exportar", e}});
    EXPECT_EQ(vertical, (grabaciones / "Juego" / "Clips" / "Clip 2 - Juego - 2025-03-14 21-07-45.mp4").string());
    EXPECT_EQ(leer(p), antes);

    // Both are in the library, as the game's edited clips.
    std::vector<std::string> editados;
    for (const auto& c : ok("replay_clips"))
        if (c["editado"] == true) editados.push_back(c["ruta"]);
    // Sorted because the library's order is not what is tested; "Clip 1" then comes before "Clip
    // 2".
    std::sort(editados.begin(), editados.end());
    EXPECT_EQ(editados, (std::vector<std::string>{llano.get<std::string>(), vertical.get<std::string>()}));
    if (!ejecutar("command -v ffprobe").empty()) {
        auto f = campos_ffprobe(vertical.get<std::string>(), "stream=codec_name,width,height");
        EXPECT_EQ(f["width"], "1080");
        EXPECT_EQ(f["height"], "1920");
        EXPECT_EQ(campos_ffprobe(llano.get<std::string>(), "format=format_name")["format_name"], "matroska,webm");
    }
    // A malformed argument is the bridge's sentence.
    e.erase("juntar");
    // Only the argument's name is looked for, not the whole sentence. The field is put back
    // afterwards so that the next refusal is about the times alone.
    EXPECT_NE(a->error("replay_exportar", {{"exportar", e}}).find("exportar"), std::string::npos);
    e["juntar"] = false;
    // The end now equals the start, 0.5: an empty cut is refused, not just a reversed one.
    e["hasta"] = 0.5;
    EXPECT_EQ(a->error("replay_exportar", {{"exportar", e}}), "El final tiene que ir después del principio");
}

}  // namespace
}  // namespace prueba_replay_clips
