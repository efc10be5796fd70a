// The clip library's rules on a real folder: the clip path check, the listing and its companions,
// renaming and still images, VLC on PATH, and what a "clips" request asks for.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "replay/clips_carpeta.hpp"

namespace prueba_clips_carpeta {
namespace {

namespace fs = std::filesystem;
using apoyo::escribir;
using apoyo::leer;

// Refusals carry exactly this text, so comparing with it tells a path that was turned down from
// one the system couldn't resolve.
const std::string kNoEsClip = "Ese archivo no es un clip de Replayvyr";

// The cloud side's companion rule, as simple as the listing needs: the ".nube" content, else the
// file name. Marks are recorded.
class NubeDePrueba final : public replay::NubeClips {
public:
    nucleo::Resultado<replay::ClipSubido> subir_clip(const fs::path&, const fs::path&) override {
        return nucleo::fallo("no");
    }
    nucleo::Resultado<std::vector<std::string>> clips_en_nube() override { return std::vector<std::string>{}; }
    nucleo::Resultado<void> borrar_clip(const fs::path&) override { return nucleo::fallo("no"); }
    // Never an empty optional: without a ".nube" the clip's own file name is answered. A caller
    // therefore can't tell from this alone whether the clip was uploaded; the "solo" case below
    // has a cloud name and still isn't.
    std::optional<std::string> leer_subido(const fs::path& clip) override {
        fs::path n = clip;
        n.replace_extension("nube");
        if (fs::exists(n)) return leer(n);
        return clip.filename().string();
    }
    nucleo::Resultado<void> marcar_subido(const fs::path& clip, std::string_view nombre) override {
        fs::path n = clip;
        n.replace_extension("nube");
        escribir(n, nombre);
        return nucleo::hecho();
    }
};

void con_fecha(const fs::path& p, std::int64_t segundos) {
    // File times may count from an epoch of their own, so the Unix seconds go through from_sys; a
    // bare cast could land on another date. Negative seconds give dates before 1970.
    fs::last_write_time(p, fs::file_time_type::clock::from_sys(
                               std::chrono::system_clock::time_point(std::chrono::seconds(segundos))));
}

class CarpetaClips : public ::testing::Test {
protected:
    // Declared before base, which is built from it: members are initialised in the order they
    // stand.
    apoyo::CarpetaTemporal tmp;
    fs::path base = tmp / "Replayvyr";
    NubeDePrueba nube;
    void SetUp() override {
        idioma::poner_idioma("es");
        fs::create_directories(base);
    }
    // Makes the missing folders too, so a test can name any depth. The default content is 4 bytes
    // long, which is the "bytes" value the JSON check expects.
    fs::path clip(const std::string& relativa, std::string_view datos = "clip") {
        const fs::path p = base / relativa;
        fs::create_directories(p.parent_path());
        escribir(p, datos);
        return p;
    }
};

// ---- the path check --------------------------------------------------------------------------

TEST_F(CarpetaClips, la_comprobacion_acepta_solo_clips_de_dentro_y_contesta_la_ruta_resuelta) {
    const fs::path mayusculas = clip("Juego/PARTIDA.MKV");
    const fs::path hondo = clip("Juego/Clips/sub/a/b.mp4");
    const fs::path texto = clip("Juego/notas.txt");
    const fs::path fuera = tmp / "fuera.mkv";
    escribir(fuera, "x");
    // The two links go in opposite directions. enlace.mkv lies inside but resolves to a file
    // outside and is refused; atajo lies outside but leads in and is accepted. What counts is
    // where the path ends once resolved.
    fs::create_symlink(fuera, base / "Juego" / "enlace.mkv");
    fs::create_symlink(base / "Juego", tmp / "atajo");
    fs::create_directories(base / "Juego" / "carpeta.mkv");

    struct Caso {
        std::string ruta;
        std::optional<std::string> aceptada;  // nothing: refused with the sentence
    };
    // Accepted paths are compared with canonical() because the answer has links and ".." resolved,
    // even in the part above base. A relative path is refused although it would name a clip if
    // joined to base.
    const std::vector<Caso> casos = {
        {mayusculas.string(), fs::canonical(mayusculas).string()},
        {hondo.string(), fs::canonical(hondo).string()},
        {(base / "Juego" / ".." / "Juego" / "PARTIDA.MKV").string(), fs::canonical(mayusculas).string()},
        // A way in from outside still names a clip of the folder.
        {(tmp / "atajo" / "PARTIDA.MKV").string(), fs::canonical(mayusculas).string()},
        {fuera.string(), std::nullopt},
        {texto.string(), std::nullopt},
        {(base / "Juego" / "enlace.mkv").string(), std::nullopt},
        {(base / "Juego" / "carpeta.mkv").string(), std::nullopt},
        {base.string(), std::nullopt},
        {"Juego/PARTIDA.MKV", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = replay::ruta_de_clip_en(base, c.ruta);
        if (c.aceptada) {
            ASSERT_TRUE(r.ok()) << c.ruta << ": " << r.mensaje();
            EXPECT_EQ(*r, *c.aceptada) << c.ruta;
        } else {
            ASSERT_FALSE(r.ok()) << c.ruta;
            EXPECT_EQ(r.mensaje(), kNoEsClip) << c.ruta;
        }
    }
}

TEST_F(CarpetaClips, una_ruta_que_no_existe_o_una_carpeta_que_falta_dan_el_texto_del_sistema) {
    // A path that can't be resolved keeps the system's message, so a file that is gone isn't
    // reported as something that isn't a clip.
    auto r = replay::ruta_de_clip_en(base, (base / "Juego" / "no.mkv").string());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje(), kNoEsClip);
    EXPECT_FALSE(r.mensaje().empty());
    const fs::path c = clip("Juego/a.mkv");
    auto sin_carpeta = replay::ruta_de_clip_en(tmp / "no_existe", c.string());
    ASSERT_FALSE(sin_carpeta.ok());
    EXPECT_NE(sin_carpeta.mensaje(), kNoEsClip);
}

TEST_F(CarpetaClips, un_archivo_de_otra_carpeta_que_empieza_igual_no_pasa) {
    // "Replayvyr2" shares the folder's text as a prefix, not its components.
    const fs::path vecina = tmp / "Replayvyr2" / "a.mkv";
    fs::create_directories(vecina.parent_path());
    escribir(vecina, "x");
    EXPECT_FALSE(replay::ruta_de_clip_en(base, vecina.string()).ok());
}

// ---- the listing -----------------------------------------------------------------------------

TEST_F(CarpetaClips, la_lista_recorre_tres_carpetas_por_juego_y_nada_mas) {
    con_fecha(clip("Valorant/a.mkv", "12345"), 1'700'000'300);
    con_fecha(clip("Valorant/Clips/b.MP4"), 1'700'000'200);
    con_fecha(clip("Valorant/Grabaciones/c.mkv"), 1'700'000'100);
    // None of the next six entries is listed: a file in a folder below Clips, a text file, a
    // ".part" file, one under a folder starting with a dot, one loose in the base, and a directory
    // with a clip's extension.
    clip("Valorant/Clips/sub/hondo.mkv");
    clip("Valorant/notas.txt");
    clip("Valorant/x.mkv.part");
    clip(".temporal/buffer.mkv");
    clip("suelto.mkv");
    fs::create_directories(base / "Valorant" / "carpeta.mkv");
    // Expected last, with its date held at 0: -5 turned into an unsigned number would be a huge
    // date and put this clip first.
    con_fecha(clip("Viejo/antiguo.mkv"), -5);

    const auto l = replay::listar_clips(base, nube, {});
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].nombre, "a");
    EXPECT_EQ(l[0].juego, "Valorant");
    EXPECT_EQ(l[0].fecha, 1'700'000'300u);
    EXPECT_EQ(l[0].bytes, 5u);
    EXPECT_EQ(l[0].ruta, (base / "Valorant" / "a.mkv").string());
    // The flags follow the folder: Clips gives editado, Grabaciones gives grabacion, and the
    // game's own folder gives neither.
    EXPECT_FALSE(l[0].editado || l[0].grabacion);
    EXPECT_EQ(l[1].nombre, "b");
    EXPECT_TRUE(l[1].editado);
    EXPECT_FALSE(l[1].grabacion);
    EXPECT_EQ(l[2].nombre, "c");
    EXPECT_TRUE(l[2].grabacion);
    EXPECT_FALSE(l[2].editado);
    // A time before 1970 is 0.
    EXPECT_EQ(l[3].nombre, "antiguo");
    EXPECT_EQ(l[3].fecha, 0u);
}

// The files are written in reverse, so the order they were made in can't explain the result. The
// tie keeps the order of the walk: the game's folder, then Clips, then Grabaciones. A sort that
// didn't keep equal dates in place could shuffle them.
TEST_F(CarpetaClips, los_clips_de_la_misma_fecha_siguen_el_orden_en_que_se_encontraron) {
    for (const char* r : {"J/Grabaciones/tercero.mkv", "J/Clips/segundo.mkv", "J/primero.mkv"})
        con_fecha(clip(r), 1'700'000'000);
    con_fecha(clip("J/nuevo.mkv"), 1'800'000'000);
    const auto l = replay::listar_clips(base, nube, {});
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].nombre, "nuevo");
    EXPECT_EQ(l[1].nombre, "primero");
    EXPECT_EQ(l[2].nombre, "segundo");
    EXPECT_EQ(l[3].nombre, "tercero");
}

TEST_F(CarpetaClips, la_grabacion_en_curso_no_sale_hasta_que_acaba) {
    const fs::path en_curso = clip("J/Grabaciones/ahora.mkv");
    clip("J/antes.mkv");
    const auto l = replay::listar_clips(base, nube, {en_curso.string()});
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].nombre, "antes");
    EXPECT_EQ(replay::listar_clips(base, nube, {}).size(), 2u);
}

TEST_F(CarpetaClips, los_companeros_dan_enlace_nombre_en_la_nube_y_subido) {
    struct Caso {
        const char* nombre;
        std::optional<std::string> enlace;  // the ".enlace" content, when there is one
        std::optional<std::string> en_nube;  // the ".nube" content, when there is one
        std::optional<std::string> enlace_leido;
        std::string nombre_nube;
        bool subido;
    };
    const std::vector<Caso> casos = {
        {"solo", std::nullopt, std::nullopt, std::nullopt, "solo.mkv", false},
        {"con_enlace", "  https://d.example/x \n", std::nullopt, "https://d.example/x", "con_enlace.mkv", true},
        {"enlace_http", "http://d.example/x", std::nullopt, std::nullopt, "enlace_http.mkv", true},
        {"solo_esquema", "https://", std::nullopt, "https://", "solo_esquema.mkv", true},
        {"enlace_corto", "https:/", std::nullopt, std::nullopt, "enlace_corto.mkv", true},
        {"con_nube", std::nullopt, "otro nombre.mkv", std::nullopt, "otro nombre.mkv", true},
        {"control_al_final", "https://d.example/x\x01\n", std::nullopt, std::nullopt, "control_al_final.mkv", true},
        {"control_dentro", "https://d.ex\x1b[2Jample/x", std::nullopt, std::nullopt, "control_dentro.mkv", true},
        {"borrar_al_final", "https://d.example/x\x7f", std::nullopt, std::nullopt, "borrar_al_final.mkv", true},
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const auto& c = casos[i];
        const fs::path p = clip(std::string("J/") + c.nombre + ".mkv");
        // Each clip is a second older than the one before, so the newest-first list comes out in
        // the order of the table and l[i] matches casos[i].
        con_fecha(p, 1'700'000'000 - static_cast<std::int64_t>(i));
        if (c.enlace) escribir(base / "J" / (std::string(c.nombre) + ".enlace"), *c.enlace);
        if (c.en_nube) escribir(base / "J" / (std::string(c.nombre) + ".nube"), *c.en_nube);
    }
    const auto l = replay::listar_clips(base, nube, {});
    ASSERT_EQ(l.size(), casos.size());
    for (std::size_t i = 0; i < casos.size(); ++i) {
        EXPECT_EQ(l[i].nombre, casos[i].nombre);
        EXPECT_EQ(l[i].enlace, casos[i].enlace_leido) << casos[i].nombre;
        EXPECT_EQ(l[i].nombre_nube, casos[i].nombre_nube) << casos[i].nombre;
        EXPECT_EQ(l[i].subido, casos[i].subido) << casos[i].nombre;
    }
    // The whole text is compared, key order included. l[1] was dated 1'700'000'000 - 1, hence
    // 1699999999.
    EXPECT_EQ(nucleo::json::escribir(replay::escribir_clip(l[1])),
              R"({"ruta":")" + (base / "J" / "con_enlace.mkv").string() +
                  R"(","nombre":"con_enlace","juego":"J","fecha":1699999999,"bytes":4,"editado":false,)"
                  R"("grabacion":false,"enlace":"https://d.example/x","nombre_nube":"con_enlace.mkv","subido":true})");
}

TEST_F(CarpetaClips, sin_carpeta_la_lista_esta_vacia) {
    EXPECT_TRUE(replay::listar_clips(tmp / "no_existe", nube, {}).empty());
}

// ---- renaming --------------------------------------------------------------------------------

TEST_F(CarpetaClips, renombrar_limpia_el_nombre_y_guarda_la_extension) {
    struct Caso {
        std::string original;
        std::string nombre;
        std::string esperado;
    };
    // "/" and ":" become blanks, outer blanks go, and a name with nothing left, such as "...",
    // falls back to "Juego". The extension stays as it was written, so ".MKV" keeps its capitals.
    // Giving a clip its present name succeeds: its own file doesn't count as a clash.
    const std::vector<Caso> casos = {
        {"uno.mkv", "a/b:c", "a b c.mkv"},
        {"dos.mp4", "...", "Juego.mp4"},
        {"tres.MKV", "  Final  ", "Final.MKV"},
        {"cuatro.mkv", "cuatro", "cuatro.mkv"},
    };
    for (const auto& c : casos) {
        const fs::path p = clip("J/" + c.original);
        auto r = replay::renombrar_clip(p, c.nombre, nube);
        ASSERT_TRUE(r.ok()) << c.original << ": " << r.mensaje();
        EXPECT_EQ(*r, (base / "J" / c.esperado).string());
        EXPECT_TRUE(fs::exists(base / "J" / c.esperado)) << c.esperado;
        fs::remove(base / "J" / c.esperado);
    }
}

TEST_F(CarpetaClips, renombrar_sobre_un_clip_que_ya_existe_se_rechaza_sin_tocar_nada) {
    const fs::path a = clip("J/A.mkv", "a");
    clip("J/B.mp4", "b");
    clip("J/C.mkv", "c");
    // "B" clashes although B.mkv is free, because B.mp4 has that stem. Companions are named by the
    // stem alone, so two clips sharing it would share their ".marcas" and ".enlace" files.
    for (const char* nombre : {"B", "C"}) {
        auto r = replay::renombrar_clip(a, nombre, nube);
        ASSERT_FALSE(r.ok()) << nombre;
        EXPECT_EQ(r.mensaje(), "Ya hay un clip con ese nombre");
    }
    EXPECT_EQ(leer(a), "a");
    EXPECT_EQ(leer(base / "J" / "B.mp4"), "b");
    EXPECT_EQ(leer(base / "J" / "C.mkv"), "c");
}

TEST_F(CarpetaClips, un_cambio_solo_de_mayusculas_vale_donde_los_nombres_las_distinguen) {
    const fs::path p = clip("J/partida.mkv", "p");
    // Here "Partida.mkv" is a free name. A clash check that ignored case would find the clip
    // itself and refuse.
    auto r = replay::renombrar_clip(p, "Partida", nube);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(leer(base / "J" / "Partida.mkv"), "p");
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(CarpetaClips, los_companeros_siguen_al_clip_y_la_copia_en_la_nube_guarda_su_nombre) {
    const fs::path p = clip("J/viejo.mkv");
    escribir(base / "J" / "viejo.marcas", "[1.5]");
    // The link marks the clip as uploaded. The cloud copy keeps its name, so the first rename has
    // to note "viejo.mkv" in a new ".nube", or the clip could no longer be matched with its copy.
    escribir(base / "J" / "viejo.enlace", "https://d.example/v");
    auto r = replay::renombrar_clip(p, "nuevo", nube);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(leer(base / "J" / "nuevo.marcas"), "[1.5]");
    EXPECT_EQ(leer(base / "J" / "nuevo.enlace"), "https://d.example/v");
    EXPECT_EQ(leer(base / "J" / "nuevo.nube"), "viejo.mkv");
    EXPECT_EQ(apoyo::entradas(base / "J"), (std::vector<std::string>{"nuevo.enlace", "nuevo.marcas", "nuevo.mkv", "nuevo.nube"}));

    // A ".nube" already there is moved as it is.
    escribir(base / "J" / "nuevo.nube", "primero.mkv");
    // Writing "nuevo.mkv" on this second rename would lose the name already noted for the cloud
    // copy.
    ASSERT_TRUE(replay::renombrar_clip(base / "J" / "nuevo.mkv", "otro", nube).ok());
    EXPECT_EQ(leer(base / "J" / "otro.nube"), "primero.mkv");
}

// ---- still images ----------------------------------------------------------------------------

TEST(Base64, decodifica_solo_el_alfabeto_estandar_con_su_relleno) {
    struct Caso {
        std::string texto;
        std::optional<std::string> bytes;
    };
    // "TQ==" is "M", while "TR==" carries the same first 8 bits and is refused: R is 17, binary
    // 010001, and its last four bits belong to no byte, so they have to be zero. With strict
    // padding each content has a single spelling.
    const std::vector<Caso> casos = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"TQ", std::nullopt},          // padding missing
        {"TQ=", std::nullopt},
        {"TR==", std::nullopt},        // bits under the padding not zero
        {"TWF=", std::nullopt},
        {"T===", std::nullopt},
        {"TQ==TWFu", std::nullopt},    // padding in the middle
        {"TW=u", std::nullopt},
        {"-_-_", std::nullopt},        // the URL alphabet
        {"TW Fu", std::nullopt},
        {"TWFu\n", std::nullopt},
    };
    idioma::poner_idioma("es");
    for (const auto& c : casos) {
        auto r = replay::decodificar_base64(c.texto);
        if (c.bytes) {
            ASSERT_TRUE(r.ok()) << c.texto;
            EXPECT_EQ(*r, *c.bytes) << c.texto;
        } else {
            ASSERT_FALSE(r.ok()) << c.texto;
            EXPECT_EQ(r.mensaje(), "Los datos de la imagen no son Base64 válido");
        }
    }
}

TEST(SegundoImagen, una_cifra_decimal_con_coma_y_nada_negativo) {
    // Rounded, not cut: 3.06 gives "3,1" and 59.96 carries over to "60,0". Negative and
    // not-a-number inputs become "0,0", so the text can still go into a picture's file name.
    const std::vector<std::pair<double, std::string>> casos = {
        {12.34, "12,3"}, {3.06, "3,1"}, {0, "0,0"}, {-4.2, "0,0"},
        {std::numeric_limits<double>::quiet_NaN(), "0,0"}, {59.96, "60,0"}, {7, "7,0"},
    };
    for (const auto& [s, t] : casos) EXPECT_EQ(replay::texto_segundo(s), t) << s;
}

// Packs three bytes into 24 bits and reads them back as four groups of six. For "M", 0x4D, n is
// 0x4D0000: the groups 19 and 16 give "TQ" and the two missing bytes give "==".
std::string base64(std::string_view bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
        // Where char is signed, a byte of 0x80 or more without the cast would be negative, and its
        // sign bits would spill over the byte before it.
        if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
        r += a[(n >> 18) & 63];
        r += a[(n >> 12) & 63];
        r += i + 1 < bytes.size() ? a[(n >> 6) & 63] : '=';
        r += i + 2 < bytes.size() ? a[n & 63] : '=';
    }
    return r;
}

// A 2 × 1 RGB picture written by libpng itself.
std::string png_pequeno() {
    std::string salida;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output to this function in pieces, and salida, reached through the io
    // pointer, collects them in memory. It has to outlive the write struct.
    png_set_write_fn(
        png, &salida,
        [](png_structp p, png_bytep d, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
        },
        nullptr);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte fila[6] = {255, 0, 0, 0, 0, 255};
    png_write_row(png, fila);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return salida;
}

// The picture's size and first pixel as libpng reads the file back.
struct LeidoPng {
    png_uint_32 ancho = 0, alto = 0;
    std::array<int, 3> primero{};
};
LeidoPng leer_png(const fs::path& ruta) {
    LeidoPng r;
    FILE* f = std::fopen(ruta.c_str(), "rb");
    // A file that can't be opened leaves the size at 0 × 0, so a check expecting 2 × 1 fails.
    if (!f) return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    r.ancho = png_get_image_width(png, info);
    r.alto = png_get_image_height(png, info);
    // The row size is known only after png_read_info, so the buffer is made here. The first pixel
    // takes three bytes, which an 8-bit RGB row has.
    std::vector<png_byte> fila(png_get_rowbytes(png, info));
    png_read_row(png, fila.data(), nullptr);
    r.primero = {fila[0], fila[1], fila[2]};
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return r;
}

TEST_F(CarpetaClips, la_imagen_se_guarda_junto_al_clip_con_su_segundo_y_sin_pisar_otra) {
    const fs::path p = clip("J/Partida.mkv");
    const std::string datos = base64(png_pequeno());
    // The time goes into the name as texto_segundo writes it, so 3.06 becomes "3,1". Saving the
    // same second again gets " (2)" instead of the first picture's name.
    auto primera = replay::guardar_imagen(p, 3.06, datos);
    ASSERT_TRUE(primera.ok()) << primera.mensaje();
    EXPECT_EQ(*primera, (base / "J" / "Partida 3,1 s.png").string());
    auto segunda = replay::guardar_imagen(p, 3.06, datos);
    ASSERT_TRUE(segunda.ok()) << segunda.mensaje();
    EXPECT_EQ(*segunda, (base / "J" / "Partida 3,1 s (2).png").string());
    const auto leido = leer_png(*segunda);
    EXPECT_EQ(leido.ancho, 2u);
    EXPECT_EQ(leido.alto, 1u);
    EXPECT_EQ(leido.primero, (std::array<int, 3>{255, 0, 0}));
}

TEST_F(CarpetaClips, una_imagen_que_no_es_png_o_no_es_base64_no_escribe_nada) {
    const fs::path p = clip("J/Partida.mkv");
    struct Caso {
        std::string datos;
        std::string error;
    };
    // The first two decode well but fail on the signature: one starts like a JPEG, the other stops
    // after 3 of PNG's 8 bytes. The last is all "A", which stands for zero bits and so is no PNG
    // either, yet the answer is about size: that check comes before the one for PNG.
    const std::vector<Caso> casos = {
        {base64("\xFF\xD8\xFF\xE0jpeg"), "PNG"},
        {base64("\x89PN"), "PNG"},
        {"no es base64!", "Los datos de la imagen no son Base64 válido"},
        {std::string(replay::kMaxImagenBase64 + 4, 'A'), "La imagen pesa demasiado para guardarla"},
    };
    for (const auto& c : casos) {
        auto r = replay::guardar_imagen(p, 1, c.datos);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), c.error);
    }
    // The clip has to be the only entry, since a failure mustn't leave an empty or half-written
    // picture beside it.
    EXPECT_EQ(apoyo::entradas(base / "J"), (std::vector<std::string>{"Partida.mkv"}));
}

// ---- VLC -------------------------------------------------------------------------------------

TEST(Vlc, se_toma_el_primer_vlc_ejecutable_de_una_carpeta_absoluta_del_path) {
    apoyo::CarpetaTemporal tmp;
    // "carpeta/vlc" is a directory with the program's name. Directories usually have execute bits
    // too, so a look at permissions alone wouldn't rule it out.
    for (const char* c : {"vacia", "carpeta/vlc", "sin_permiso", "buena", "otra"}) fs::create_directories(tmp / c);
    escribir(tmp / "sin_permiso" / "vlc", "#!/bin/sh\n");
    escribir(tmp / "buena" / "vlc", "#!/bin/sh\n");
    escribir(tmp / "otra" / "vlc", "#!/bin/sh\n");
    ::chmod((tmp / "sin_permiso" / "vlc").c_str(), 0644);
    ::chmod((tmp / "buena" / "vlc").c_str(), 0755);
    ::chmod((tmp / "otra" / "vlc").c_str(), 0755);
    const std::string t = tmp.ruta().string();
    // Starts with an empty entry, which a shell takes as the current folder, and a relative one;
    // both are passed over. Then come a folder without vlc, a directory of that name, a file
    // without the execute bit, and two that qualify, of which the first is taken.
    const std::string path = ":relativa:" + t + "/vacia:" + t + "/carpeta:" + t + "/sin_permiso:" + t + "/buena:" + t + "/otra";
    EXPECT_EQ(replay::buscar_vlc_en(path), tmp / "buena" / "vlc");
    EXPECT_EQ(replay::buscar_vlc_en(t + "/vacia"), std::nullopt);
    EXPECT_EQ(replay::buscar_vlc_en(""), std::nullopt);
}

TEST(ExtensionVideo, solo_av1_en_mayusculas_abre_la_tienda) {
    idioma::poner_idioma("es");
    EXPECT_TRUE(replay::enlace_extension("AV1").ok());
    for (const char* f : {"av1", "HEVC", "", "AV1 "}) {
        auto r = replay::enlace_extension(f);
        ASSERT_FALSE(r.ok()) << f;
        EXPECT_EQ(r.mensaje(), "Enlace no permitido");
    }
}

// ---- a "clips" request -----------------------------------------------------------------------

TEST_F(CarpetaClips, el_pedido_se_lee_de_la_consulta_y_solo_sirve_lo_de_dentro) {
    const fs::path mkv = clip("J/mi clip%.mkv");
    const fs::path mp4 = clip("J/b.MP4");
    const fs::path wav = clip("J/c.wav");
    clip("J/d.txt");
    escribir(tmp / "fuera.mkv", "x");
    // Writes each byte other than ASCII letters, digits, ".", "_" and "-" as %XX, slashes
    // included. The loop takes unsigned char because isalnum is undefined for most negative
    // values.
    auto enc = [](const fs::path& p) {
        std::string r;
        for (unsigned char c : p.string()) {
            if (std::isalnum(c) || c == '.' || c == '_' || c == '-') r += static_cast<char>(c);
            else r += fmt::format("%{:02X}", c);
        }
        return r;
    };
    struct Caso {
        std::string consulta;
        // 0 when the clip can be served, 400 when the query has no "r=", and 404 when the path
        // isn't a clip of the folder.
        int estado;
        std::string tipo;
        std::optional<std::uint64_t> pista;
    };
    // p is read as a number without decoding it: one leading "+" is accepted, so "+3" is 3, but
    // "%2B2" gives no track, and neither does a value above 64 bits. A p that can't be read
    // doesn't fail the request. For the ".wav" p=1 is ignored.
    const std::vector<Caso> casos = {
        {"", 400, "", {}},
        {"x=1", 400, "", {}},
        {"r", 400, "", {}},
        {"r=" + enc(mkv), 0, "video/x-matroska", {}},
        {"z=1&r=" + enc(mkv) + "&p=2", 0, "video/x-matroska", 2},
        {"r=" + enc(mkv) + "&p=%2B2", 0, "video/x-matroska", {}},
        {"r=" + enc(mkv) + "&p=+3", 0, "video/x-matroska", 3},
        {"r=" + enc(mkv) + "&p=abc", 0, "video/x-matroska", {}},
        {"r=" + enc(mkv) + "&p=+", 0, "video/x-matroska", {}},
        {"r=" + enc(mkv) + "&p=0", 0, "video/x-matroska", 0},
        {"r=" + enc(mkv) + "&p=99999999999999999999", 0, "video/x-matroska", {}},
        {"r=" + enc(mp4), 0, "video/mp4", {}},
        {"r=" + enc(wav) + "&p=1", 0, "audio/wav", {}},
        {"r=" + enc(base / "J" / "d.txt"), 404, "", {}},
        {"r=" + enc(tmp / "fuera.mkv"), 404, "", {}},
        {"r=" + enc(base / "J" / ".." / ".." / "fuera.mkv"), 404, "", {}},
        {"r=" + enc(base / "J" / "no.mkv"), 404, "", {}},
        {"r=J%2Fb.MP4", 404, "", {}},
        // "+" is no blank here, and the first "r=" counts.
        {"r=" + enc(mkv) + "&r=" + enc(tmp / "fuera.mkv"), 0, "video/x-matroska", {}},
    };
    for (const auto& c : casos) {
        const auto p = replay::pedido_de_clip(c.consulta, base);
        EXPECT_EQ(p.estado, c.estado) << c.consulta;
        EXPECT_EQ(p.tipo, c.tipo) << c.consulta;
        EXPECT_EQ(p.pista, c.pista) << c.consulta;
    }
    EXPECT_EQ(replay::pedido_de_clip("r=" + enc(mkv), base).ruta, fs::canonical(mkv));
}

TEST(PorCiento, solo_un_por_ciento_con_dos_cifras_hexadecimales_cambia) {
    // Bytes are decoded first and read as UTF-8 afterwards: %C3%B1 joins into one letter, while a
    // lone %FF is no valid sequence and becomes U+FFFD. A "%" without two hexadecimal digits stays
    // as it is.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"a%20b", "a b"}, {"a+b", "a+b"}, {"%2f%2F", "//"}, {"%", "%"}, {"%2", "%2"},
        {"%zz", "%zz"}, {"100%", "100%"}, {"%FF", "\xEF\xBF\xBD"}, {"%C3%B1", "ñ"},
    };
    for (const auto& [e, s] : casos) EXPECT_EQ(replay::decodificar_por_ciento(e), s) << e;
}

TEST(OrigenClip, solo_se_repite_el_origen_propio) {
    const std::string propio = "kestrun://localhost";
    // The answer is the own origin in each case here, even when none was sent or it differs by one
    // trailing blank, so what a request sends isn't echoed back.
    EXPECT_EQ(replay::origen_para_clip(propio, propio), propio);
    for (std::optional<std::string> o : {std::optional<std::string>("null"), std::optional<std::string>("http://evil"),
                                         std::optional<std::string>(), std::optional<std::string>("kestrun://localhost ")})
        EXPECT_EQ(replay::origen_para_clip(o, propio), propio);
}

}  // namespace
}  // namespace prueba_clips_carpeta
