// The "imagenes" scheme against a fake image CDN on loopback: which addresses it accepts, the
// store-image cache (full size, reduced copy, damaged files, failures remembered or retried, the
// body cap), the deals pictures with their pruning, the free-games images, and the cover preload.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "fichas/estado.hpp"
#include "fichas/imagenes.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo_imagenes::jpeg;
using apoyo_imagenes::medidas;
using apoyo_imagenes::png;

// The form in which the scheme receives an address: a slash, the host, then the path. Adding 1 to
// the pointer skips that slash when a test builds the full https address.
constexpr const char* kPortada = "/cdn.akamai.steamstatic.com/steam/apps/570/library_600x900.jpg";

TEST(ImagenesRuta, direccion_de_origen) {
    // The host has to match an accepted one exactly, in lower case, and be followed by a path that
    // is not empty. One extra slash in front is tolerated. Two dots in a row are refused anywhere,
    // even inside "a..b.jpg", and so is a backslash. "%20" passes through without being decoded. A
    // missing query and an empty one give the same address, without a "?".
    struct Caso {
        std::string ruta;
        std::optional<std::string> consulta;
        std::optional<std::string> esperada;
    } casos[] = {
        {kPortada, std::nullopt, std::string("https://cdn.akamai.steamstatic.com/steam/apps/570/library_600x900.jpg")},
        {"//cdn.akamai.steamstatic.com/a.jpg", std::nullopt, std::string("https://cdn.akamai.steamstatic.com/a.jpg")},
        {"/cdn.akamai.steamstatic.com/a.jpg", std::string(""), std::string("https://cdn.akamai.steamstatic.com/a.jpg")},
        {"/cdn.akamai.steamstatic.com/a.jpg", std::string("t=1"), std::string("https://cdn.akamai.steamstatic.com/a.jpg?t=1")},
        {"/img.itch.zone/x/y.png", std::nullopt, std::string("https://img.itch.zone/x/y.png")},
        {"/thumbnails.libretro.com/Sega/a%20b.png", std::nullopt, std::string("https://thumbnails.libretro.com/Sega/a%20b.png")},
        {"/CDN.akamai.steamstatic.com/a.jpg", std::nullopt, std::nullopt},
        {"/example.com/a.jpg", std::nullopt, std::nullopt},
        {"/cdn.akamai.steamstatic.com", std::nullopt, std::nullopt},
        {"/cdn.akamai.steamstatic.com/", std::nullopt, std::nullopt},
        {"/cdn.akamai.steamstatic.com/../a.jpg", std::nullopt, std::nullopt},
        {"/cdn.akamai.steamstatic.com/a..b.jpg", std::nullopt, std::nullopt},
        {"/cdn.akamai.steamstatic.com/a\\b.jpg", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        // A view of the row's own text, which outlives the call.
        std::optional<std::string_view> q;
        if (c.consulta) q = *c.consulta;
        EXPECT_EQ(imagenes::url_de_ruta(c.ruta, q), c.esperada) << c.ruta;
    }
    // The cache names: 24 hex digits of the address's SHA-256, and the reduced copy's "m".
    const std::string a = "https://cdn.akamai.steamstatic.com/a.jpg";
    // The digits are written out because the other tests get their file names from clave itself
    // and would not notice a change. A new naming rule would leave every image already on disk
    // unfound.
    EXPECT_EQ(imagenes::clave(a), std::string("80483415a142dd646811379f"));
    EXPECT_EQ(imagenes::nombre_mini(a), imagenes::clave(a) + "m");
}

// Lower-case letters, digits and hyphens, from 1 to 100 characters. Without dots or slashes, an
// accepted id is always one plain folder name.
TEST(ImagenesRuta, identificador_de_gratis) {
    EXPECT_TRUE(imagenes::id_valido("a"));
    EXPECT_TRUE(imagenes::id_valido("epic-123-abc"));
    EXPECT_TRUE(imagenes::id_valido(std::string(100, 'z')));
    EXPECT_FALSE(imagenes::id_valido(std::string(101, 'z')));
    EXPECT_FALSE(imagenes::id_valido(""));
    EXPECT_FALSE(imagenes::id_valido("Abc"));
    EXPECT_FALSE(imagenes::id_valido("a_b"));
    EXPECT_FALSE(imagenes::id_valido("a.b"));
}

// Sends routes straight to the handler of the scheme and looks at three things: the answer, the
// files left in the data folder and the requests that reached the fake CDN.
class Esquema : public testing::Test {
protected:
    // Declared first, so it exists before the other members and outlives them; the constructor
    // body uses its environment.
    prueba::Maquina m;
    // The cards state of the run under test; a test that restarts the program replaces it.
    std::unique_ptr<fichas::Estado> ejecucion = std::make_unique<fichas::Estado>();
    // Its pictures are registered under "/host/path", the same form as a route, because the
    // loopback address takes the place of the "https:/" in front.
    apoyo::TiendaSteamFalsa cdn;
    fs::path datos;

    Esquema() {
        m.entorno().fijar_variable("KESTRUN_IMAGENES_URL", cdn.servidor.base());
        datos = *nucleo::carpeta_datos();
    }

    // The state is looked up on each call, so a test that replaces it is answered by the new one
    // from then on.
    imagenes::Respuesta pedir(std::string_view ruta, std::optional<std::string_view> consulta = std::nullopt) {
        return imagenes::atender(*ejecucion, ruta, consulta, datos);
    }
    // Gives the value of the first header with exactly this name, or an empty text if there is
    // none.
    static std::string cabecera(const imagenes::Respuesta& r, std::string_view n) {
        for (const auto& [k, v] : r.cabeceras)
            if (k == n) return v;
        return {};
    }
    // Takes the full https address, query included, and not the route: another query is another
    // file.
    fs::path en_cache(std::string_view url) const { return datos / "imagenes" / imagenes::clave(url); }
    fs::path mini_en_cache(std::string_view url) const { return datos / "imagenes" / imagenes::nombre_mini(url); }
    // Counts the requests since the start, or since olvidar_peticiones was last called.
    std::size_t pedidas() const { return cdn.pedidas_imagenes().size(); }
    // A file time this long before the (fake) clock's now.
    static fs::file_time_type hace(std::chrono::seconds s) {
        // File dates are worked out from the fake clock, because the code under test measures ages
        // against it and not against the real time.
        return std::chrono::file_clock::from_sys(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(nucleo::reloj::ahora() - s));
    }
};

TEST_F(Esquema, descarga_reduce_guarda_y_luego_sirve_de_la_cache) {
    const std::string url = std::string("https://") + (kPortada + 1);
    // Twice the size that is kept: 1200 x 1800 is halved to 600 x 900, and the "_mini" copy halves
    // that again to 300 x 450.
    cdn.imagen(kPortada, jpeg(1200, 1800, 90));
    auto r = pedir(kPortada);
    ASSERT_EQ(r.estado, 200);
    EXPECT_EQ(cabecera(r, "Content-Type"), "image/jpeg");
    // 604800 seconds is 7 days.
    EXPECT_EQ(cabecera(r, "Cache-Control"), "max-age=604800");
    EXPECT_EQ(medidas(r.cuerpo), (std::pair<std::uint32_t, std::uint32_t>{600, 900}));
    // The cache holds the reduced bytes, the same ones served, and not the original download.
    EXPECT_EQ(apoyo::leer(en_cache(url)), r.cuerpo);

    // The reduced copy is made from the stored one, kept beside it, and needs no request.
    auto mini = pedir(std::string("/_mini") + kPortada);
    ASSERT_EQ(mini.estado, 200);
    EXPECT_EQ(medidas(mini.cuerpo), (std::pair<std::uint32_t, std::uint32_t>{300, 450}));
    EXPECT_EQ(apoyo::leer(mini_en_cache(url)), mini.cuerpo);
    EXPECT_EQ(pedidas(), 1u);

    // With the CDN answering nothing any more, both come from the disk.
    cdn.imagen(kPortada, apoyo::RespuestaFalsa{404, {}, ""});
    // The CDN now answers 404, so a correct picture can have come from nowhere but the disk.
    EXPECT_EQ(pedir(kPortada).cuerpo, r.cuerpo);
    EXPECT_EQ(pedir(std::string("/_mini") + kPortada).cuerpo, mini.cuerpo);
    EXPECT_EQ(pedidas(), 1u);
}

TEST_F(Esquema, lo_que_no_acepta_es_404_sin_peticion) {
    // Three kinds of refusal. "_mini" needs an accepted address after it. "_tienda" also refuses
    // an empty part in the path, whether from a double slash or a slash at the end. "_gratis"
    // needs both an id and a file name.
    const char* rutas[] = {"/_mini", "/_mini/", "/example.com/a.jpg", "/cdn.akamai.steamstatic.com/../x.jpg",
                           "/_tienda/example.com/a.jpg", "/_tienda/cdn.akamai.steamstatic.com//a.jpg",
                           "/_tienda/cdn.akamai.steamstatic.com/a/", "/_tienda/cdn.akamai.steamstatic.com/../a.jpg",
                           "/_tienda/cdn.akamai.steamstatic.com/a\\b.jpg", "/_gratis/", "/_gratis/abc"};
    for (const char* ruta : rutas) {
        auto r = pedir(ruta);
        EXPECT_EQ(r.estado, 404) << ruta;
        // A refusal must not be cached by the page, unlike a good picture, which may be kept for a
        // week.
        EXPECT_EQ(cabecera(r, "Cache-Control"), "no-store") << ruta;
        EXPECT_TRUE(r.cuerpo.empty()) << ruta;
    }
    EXPECT_EQ(pedidas(), 0u);
    // Without a data folder nothing is served at all.
    cdn.imagen(kPortada, jpeg(10, 10, 90));
    // The picture is available and its host is accepted, so the missing folder is the one reason
    // for this 404.
    EXPECT_EQ(imagenes::atender(*ejecucion, kPortada, std::nullopt, std::nullopt).estado, 404);
    EXPECT_EQ(pedidas(), 0u);
}

TEST_F(Esquema, un_archivo_guardado_que_no_es_imagen_se_borra_y_se_vuelve_a_bajar) {
    const std::string url = std::string("https://") + (kPortada + 1);
    // 63 bytes with a JPEG signature are never an image.
    apoyo::escribir(en_cache(url), std::string("\xFF\xD8\xFF") + std::string(60, 'x'));
    // Small enough not to be reduced, so the served and the stored bytes can be compared with the
    // original.
    const auto buena = jpeg(40, 60, 80);
    cdn.imagen(kPortada, buena);
    auto r = pedir(kPortada);
    ASSERT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, buena);
    EXPECT_EQ(apoyo::leer(en_cache(url)), buena);
    EXPECT_EQ(pedidas(), 1u);
}

TEST_F(Esquema, fallos_duraderos_y_pasajeros) {
    struct Caso {
        const char* nombre;
        apoyo::RespuestaFalsa respuesta;
        // True if the failure lasts for the rest of the run. The 404, the 403 and a body that is
        // no image are remembered; the 5xx statuses and a missing answer may pass, so the address
        // stays open.
        bool recordado;
    } casos[] = {
        {"404", {404, {}, "no"}, true},
        {"403", {403, {}, "no"}, true},
        {"no es imagen", {200, {}, std::string(100, 'a')}, true},
        {"503", {503, {}, "luego"}, false},
        {"500", {500, {}, ""}, false},
        {"sin respuesta", {200, {}, "", {}, true}, false},
    };
    int n = 0;
    for (const auto& c : casos) {
        // Each row has its own address, because failures are remembered by address and one row
        // would otherwise spoil the next.
        const std::string ruta = "/cdn.akamai.steamstatic.com/caso" + std::to_string(n++) + ".jpg";
        cdn.imagen(ruta, c.respuesta);
        const auto antes = pedidas();
        EXPECT_EQ(pedir(ruta).estado, 404) << c.nombre;
        EXPECT_EQ(imagenes::fallo_conocido(*ejecucion, "https:/" + ruta), c.recordado) << c.nombre;
        // Asked again: a lasting failure is refused from memory, a passing one is tried again.
        cdn.imagen(ruta, jpeg(20, 20, 80));
        auto r = pedir(ruta);
        EXPECT_EQ(r.estado, c.recordado ? 404 : 200) << c.nombre;
        // A remembered failure costs the first request alone; a passing one costs a second, which
        // brings the picture.
        EXPECT_EQ(pedidas(), antes + (c.recordado ? 1u : 2u)) << c.nombre;
    }
}

// The cap is 8 × 1'048'576 = 8'388'608 bytes and is inclusive. One byte more is refused and
// remembered as a lasting failure, so a huge file is not downloaded again on each view.
TEST_F(Esquema, tope_de_8_mib) {
    const auto pequena = jpeg(16, 16, 80);
    struct Caso {
        std::size_t largo;
        int estado;
    } casos[] = {{8'388'608, 200}, {8'388'609, 404}};
    int n = 0;
    for (const auto& c : casos) {
        const std::string ruta = "/cdn.akamai.steamstatic.com/grande" + std::to_string(n++) + ".jpg";
        std::string cuerpo = pequena;
        // The zeros come after the end of a valid JPEG, so both rows are the same readable picture
        // and differ in length alone.
        cuerpo.resize(c.largo, '\0');
        cdn.imagen(ruta, cuerpo);
        auto r = pedir(ruta);
        EXPECT_EQ(r.estado, c.estado) << c.largo;
        EXPECT_EQ(imagenes::fallo_conocido(*ejecucion, "https:/" + ruta), c.estado == 404) << c.largo;
    }
}

// A hostile image host: a 20000 x 20000 PNG header (the web view would grow by gigabytes) and a
// JPEG of thousands of scans. Neither is stored or served; the page gets the not-found answer and
// shows its placeholder. One already in the cache from before is removed, not served.
TEST_F(Esquema, una_imagen_que_el_codec_rechaza_no_se_guarda_ni_se_sirve) {
    const std::pair<const char*, std::string> casos[] = {
        {"/cdn.akamai.steamstatic.com/enorme.png", apoyo_imagenes::png_que_dice(20000, 20000)},
        {"/cdn.akamai.steamstatic.com/escaneos.jpg", apoyo_imagenes::jpeg_progresivo(200, 200, 300)},
    };
    for (const auto& [ruta, bytes] : casos) {
        SCOPED_TRACE(ruta);
        const std::string url = std::string("https:/") + ruta;
        cdn.imagen(ruta, bytes);
        // The reduced copy is asked for as well, because it must not become a way round the
        // refusal of the full picture.
        for (const auto& pedida : {std::string(ruta), std::string("/_mini") + ruta}) {
            auto r = pedir(pedida);
            EXPECT_EQ(r.estado, 404);
            EXPECT_TRUE(r.cuerpo.empty());
        }
        EXPECT_FALSE(fs::exists(en_cache(url)));
        EXPECT_FALSE(fs::exists(mini_en_cache(url)));
        EXPECT_TRUE(imagenes::fallo_conocido(*ejecucion, url));

        // A fresh run of the program finds the image already in its cache.
        nucleo::Ambito nueva(nucleo::Contexto::crear());
        // The old state remembers the failure and would answer 404 without opening the file. A new
        // one has to read the cached bytes and reject them by itself.
        ejecucion = std::make_unique<fichas::Estado>();
        apoyo::escribir(en_cache(url), bytes);
        EXPECT_EQ(pedir(ruta).estado, 404);
        // The CDN still offers the same bytes, so this also shows that a new download did not put
        // the file back.
        EXPECT_FALSE(fs::exists(en_cache(url)));
    }
    const std::string tarjeta = "/shared.fastly.steamstatic.com/store_item_assets/9/enorme.png";
    cdn.imagen(tarjeta, apoyo_imagenes::png_que_dice(20000, 20000));
    EXPECT_EQ(pedir(std::string("/_tienda") + tarjeta).estado, 404);
    // The deals pictures are kept in another folder, and a rejected one does not even create it.
    EXPECT_FALSE(fs::exists(datos / "shopvyr" / "tarjetas"));
}

TEST_F(Esquema, portada_2x_prueba_antes_la_sencilla) {
    const std::string doble = "/cdn.akamai.steamstatic.com/steam/apps/10/library_600x900_2x.jpg";
    const std::string sencilla = "/cdn.akamai.steamstatic.com/steam/apps/10/library_600x900.jpg";
    const auto imagen = jpeg(30, 45, 80);
    // Only the 2x file exists: the first request misses, the second gets it.
    cdn.imagen(doble, imagen);
    auto r = pedir(doble);
    ASSERT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, imagen);
    // The order matters: the plain cover is tried first, and the 2x one is asked for after it is
    // missed.
    EXPECT_EQ(cdn.pedidas_imagenes(), (std::vector<std::string>{sencilla, doble}));
    // When the plain one exists it is all that is asked for.
    const std::string doble2 = "/cdn.akamai.steamstatic.com/steam/apps/11/library_600x900_2x.jpg";
    cdn.imagen("/cdn.akamai.steamstatic.com/steam/apps/11/library_600x900.jpg", imagen);
    // Game 11 has nothing cached, and clearing the list makes the count below its own.
    cdn.servidor.olvidar_peticiones();
    EXPECT_EQ(pedir(doble2).estado, 200);
    EXPECT_EQ(cdn.pedidas_imagenes().size(), 1u);
}

TEST_F(Esquema, imagenes_de_gratis) {
    const auto imagen = png(8, 8, false);
    apoyo::escribir(datos / "gratis" / "epic-1" / "portada.png", imagen);
    apoyo::escribir(datos / "gratis" / "epic-1" / "fondo.jpeg", jpeg(8, 8, 80));
    apoyo::escribir(datos / "gratis" / "epic-1" / "otro.png", imagen);
    apoyo::escribir(datos / "gratis" / "epic-1" / "x" / "portada.png", imagen);
    // The name and the extension look right, but the content is no image, so it is refused too.
    apoyo::escribir(datos / "gratis" / "epic-1" / "fondo.gif", "GIF8 pero corto");
    // Two names are served, "portada" and "fondo", directly inside the folder of the id.
    // "fondo.jpeg" is a good picture refused for its extension, "otro.png" for its name, "Epic-1"
    // for its capital, and "portada.jpg" does not exist.
    struct Caso {
        const char* ruta;
        int estado;
    } casos[] = {
        {"/_gratis/epic-1/portada.png", 200}, {"/_gratis/Epic-1/portada.png", 404},
        {"/_gratis/epic-1/fondo.jpeg", 404},  {"/_gratis/epic-1/otro.png", 404},
        {"/_gratis/epic-1/x/portada.png", 404}, {"/_gratis/epic-1/fondo.gif", 404},
        {"/_gratis/epic-1/portada.jpg", 404},  {"/_gratis/../epic-1/portada.png", 404},
    };
    for (const auto& c : casos) EXPECT_EQ(pedir(c.ruta).estado, c.estado) << c.ruta;
    // These pictures are served byte for byte from the disk, without a request to the CDN.
    EXPECT_EQ(pedir("/_gratis/epic-1/portada.png").cuerpo, imagen);
    EXPECT_EQ(pedidas(), 0u);
}

// The deals pictures, asked for through "/_tienda", have a folder and rules of their own: it is
// pruned by size, the least recently used going first, and failures are not remembered.
class Tarjetas : public Esquema {
protected:
    fs::path carpeta() const { return datos / "shopvyr" / "tarjetas"; }
    // A file of this logical size (sparse), last written `hace` seconds ago.
    void archivo(const std::string& nombre, std::uintmax_t tamano, int hace) {
        // The stream is closed before the file is resized, and the date is set last because
        // writing and resizing both change it.
        auto p = carpeta() / nombre;
        fs::create_directories(carpeta());
        { std::ofstream(p).put('x'); }
        fs::resize_file(p, tamano);
        // The class name is needed because the parameter hace hides the function of the same name.
        fs::last_write_time(p, Esquema::hace(std::chrono::seconds(hace)));
    }
};

TEST_F(Tarjetas, descarga_reduce_guarda_con_extension_y_sirve_de_la_cache) {
    const std::string ruta = "/_tienda/shared.fastly.steamstatic.com/store_item_assets/1/capsule.jpg";
    // The query is part of what the CDN is asked for, so the picture is registered with it.
    cdn.imagen("/shared.fastly.steamstatic.com/store_item_assets/1/capsule.jpg?v=2", jpeg(1200, 600, 85));
    auto r = pedir(ruta, "v=2");
    ASSERT_EQ(r.estado, 200);
    EXPECT_EQ(medidas(r.cuerpo), (std::pair<std::uint32_t, std::uint32_t>{600, 300}));
    auto guardados = apoyo::entradas(carpeta());
    ASSERT_EQ(guardados.size(), 1u);
    // A name of 32 characters plus ".jpg"; the files of the other cache have no extension.
    EXPECT_EQ(guardados[0].size(), 32u + 4u);
    EXPECT_TRUE(guardados[0].ends_with(".jpg"));
    // Served again from the file, its use time now, without a request.
    fs::last_write_time(carpeta() / guardados[0], hace(std::chrono::hours(48)));
    EXPECT_EQ(pedir(ruta, "v=2").cuerpo, r.cuerpo);
    EXPECT_EQ(pedidas(), 1u);
    const auto usada = fs::last_write_time(carpeta() / guardados[0]);
    // The date of the file is its last use, not its download: serving it moves the 48 hours back
    // to now. Without this, pruning would remove pictures that are in daily use.
    EXPECT_EQ(usada, hace(std::chrono::seconds(0)));
    // A failure is never remembered: the next request asks again.
    const std::string falla = "/_tienda/cdn1.epicgames.com/falla.png";
    cdn.imagen("/cdn1.epicgames.com/falla.png", apoyo::RespuestaFalsa{404, {}, ""});
    // On the covers route a 404 would be remembered for the run; here the next request goes out
    // again and gets the picture.
    EXPECT_EQ(pedir(falla).estado, 404);
    cdn.imagen("/cdn1.epicgames.com/falla.png", png(10, 10, true), "image/png");
    EXPECT_EQ(pedir(falla).estado, 200);
}

// Pruning starts above 200 MiB and then removes the oldest files until 180 MiB or less remain.
// Exactly 200 MiB is left alone. One byte more removes "a", leaving 160 MiB and a byte. With 30
// MiB more there are 230: without "a" 190 remain, still too many, so "b" goes too and 150 are
// left.
TEST_F(Tarjetas, poda_a_200_y_180_mib) {
    constexpr std::uintmax_t kMiB = 1u << 20;
    struct Caso {
        std::uintmax_t extra;
        std::vector<std::string> quedan;
    } casos[] = {
        {0, {"a", "b", "c", "d", "e"}},
        {1, {"b", "c", "d", "e"}},
        {30 * kMiB, {"c", "d", "e"}},
    };
    for (const auto& c : casos) {
        fs::remove_all(carpeta());
        // 200 MiB in five files, oldest first a .. e (plus the extra byte on the newest).
        archivo("a", 40 * kMiB, 500);
        archivo("b", 40 * kMiB, 400);
        archivo("c", 40 * kMiB, 300);
        archivo("d", 40 * kMiB, 200);
        archivo("e", 40 * kMiB + c.extra, 100);
        fs::create_directories(carpeta() / "carpeta");
        imagenes::podar_tarjetas(carpeta());
        auto quedan = apoyo::entradas(carpeta());
        // A folder among the pictures must not upset the pruning, and it is left out of the
        // comparison.
        std::erase(quedan, "carpeta");
        // Directory entries come in no fixed order.
        std::sort(quedan.begin(), quedan.end());
        EXPECT_EQ(quedan, c.quedan) << c.extra;
    }
}

TEST_F(Tarjetas, la_primera_escritura_poda_y_luego_cada_10_mib) {
    constexpr std::uintmax_t kMiB = 1u << 20;
    // Already 1 MiB over the limit and the oldest file, so any pruning would remove it.
    archivo("viejo", 201 * kMiB, 1000);
    const auto imagen = png(4, 4, true);
    // Each number is a new address, so each call downloads and writes one more picture instead of
    // finding it in the cache.
    auto servir = [&](int n) {
        const std::string camino = "/cdn1.epicgames.com/t" + std::to_string(n) + ".png";
        cdn.imagen(camino, imagen, "image/png");
        return pedir("/_tienda" + camino).estado;
    };
    ASSERT_EQ(servir(1), 200);
    EXPECT_FALSE(fs::exists(carpeta() / "viejo"));
    // Below 10 MiB written since, an overfull folder is left alone.
    archivo("viejo", 201 * kMiB, 1000);
    // The second picture adds a few bytes, far from 10 MiB, so the folder is not measured again
    // although it is over the limit.
    ASSERT_EQ(servir(2), 200);
    EXPECT_TRUE(fs::exists(carpeta() / "viejo"));
}

class Precarga : public Esquema {
protected:
    // The address as the preload receives it; camino gives the same picture as the CDN sees it.
    std::string direccion(int n) const { return "https://cdn.akamai.steamstatic.com/p/" + std::to_string(n) + ".jpg"; }
    std::string camino(int n) const { return "/cdn.akamai.steamstatic.com/p/" + std::to_string(n) + ".jpg"; }
};

TEST_F(Precarga, baja_lo_que_falta_reduce_lo_grande_una_vez_y_limpia) {
    const auto carpeta = datos / "imagenes";
    // Images already cached before the first complete run.
    struct Caso {
        int n;
        std::uint32_t ancho, alto;
        // The size expected after the pass. 2400 x 1000 is scaled by 0.8 to 1920 x 800, 1800 x
        // 1000 already fits and stays, and the upright 800 x 1200 is scaled by 0.75 to 600 x 900.
        std::pair<std::uint32_t, std::uint32_t> queda;
    } casos[] = {
        {1, 2400, 1000, {1920, 800}},
        {2, 1800, 1000, {1800, 1000}},
        {3, 800, 1200, {600, 900}},
    };
    std::vector<std::string> urls;
    for (const auto& c : casos) {
        // Written straight into the cache, so these three need no download and are there just to
        // be reduced.
        apoyo::escribir(carpeta / imagenes::clave(direccion(c.n)), jpeg(c.ancho, c.alto, 85));
        urls.push_back(direccion(c.n));
    }
    // Offered without the query too, so that a request that lost its "?t=9" would succeed and be
    // caught by the list of requests below.
    cdn.imagen(camino(4), jpeg(100, 150, 85));
    urls.push_back(direccion(4) + "?t=9");
    cdn.imagen(camino(4) + "?t=9", jpeg(100, 150, 85));
    // Neither plain http nor a host that is not accepted is downloaded, and neither stops the pass
    // from completing.
    urls.push_back("http://cdn.akamai.steamstatic.com/p/5.jpg");
    urls.push_back("https://example.com/p/6.jpg");
    // Files of the folder no game uses: old, recent, a temporary one of a write in progress, an old one.
    apoyo::escribir(carpeta / "viejo", "x");
    // Unused files go or stay by age: 8 days is removed and 6 days is kept. Temporary files have a
    // much shorter limit, between 30 seconds and 2 minutes, so that a write in progress is not cut
    // off.
    fs::last_write_time(carpeta / "viejo", hace(std::chrono::days(8)));
    apoyo::escribir(carpeta / "reciente", "x");
    fs::last_write_time(carpeta / "reciente", hace(std::chrono::days(6)));
    apoyo::escribir(carpeta / "a.1.1.tmp", "x");
    fs::last_write_time(carpeta / "a.1.1.tmp", hace(std::chrono::seconds(30)));
    apoyo::escribir(carpeta / "b.1.1.tmp", "x");
    fs::last_write_time(carpeta / "b.1.1.tmp", hace(std::chrono::minutes(2)));
    apoyo::escribir(carpeta / ".oculto", "x");

    std::jthread hilo(apoyo::en_este_contexto([&] { imagenes::hilo_portadas(*ejecucion, datos, urls); }));
    // The pass pauses 40 ms after its download. The test waits until it is really sleeping,
    // because advancing the clock too early would leave it waiting for a time that nobody reaches.
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(std::chrono::milliseconds(40)));
    m.reloj().avanzar(std::chrono::milliseconds(40));
    hilo.join();

    for (const auto& c : casos)
        EXPECT_EQ(medidas(apoyo::leer(carpeta / imagenes::clave(direccion(c.n)))), c.queda) << c.n;
    EXPECT_TRUE(fs::exists(carpeta / imagenes::clave(direccion(4) + "?t=9")));
    // The mark of a complete pass; later passes see it and skip the reduction of cached images.
    EXPECT_TRUE(fs::exists(carpeta / ".reducidas1"));
    EXPECT_FALSE(fs::exists(carpeta / "viejo"));
    EXPECT_TRUE(fs::exists(carpeta / "reciente"));
    EXPECT_TRUE(fs::exists(carpeta / "a.1.1.tmp"));
    EXPECT_FALSE(fs::exists(carpeta / "b.1.1.tmp"));
    EXPECT_TRUE(fs::exists(carpeta / ".oculto"));
    // One request in all: three images were cached, two addresses were refused, and the fourth was
    // asked for with its query.
    EXPECT_EQ(cdn.pedidas_imagenes(), (std::vector<std::string>{camino(4) + "?t=9"}));

    // With the mark written, a large image put back is no longer looked at.
    const auto grande = jpeg(2400, 1000, 85);
    apoyo::escribir(carpeta / imagenes::clave(direccion(1)), grande);
    // Called on this thread without moving the clock: its one image is cached, so there is no
    // download and no pause.
    imagenes::hilo_portadas(*ejecucion, datos, {direccion(1)});
    EXPECT_EQ(apoyo::leer(carpeta / imagenes::clave(direccion(1))), grande);
}

TEST_F(Precarga, cinco_fallos_pasajeros_seguidos_paran) {
    std::vector<std::string> urls;
    for (int n = 0; n < 8; ++n) {
        cdn.imagen(camino(n), apoyo::RespuestaFalsa{503, {}, ""});
        urls.push_back(direccion(n));
    }
    apoyo::escribir(datos / "imagenes" / "viejo", "x");
    fs::last_write_time(datos / "imagenes" / "viejo", hace(std::chrono::days(8)));
    std::jthread hilo(apoyo::en_este_contexto([&] { imagenes::hilo_portadas(*ejecucion, datos, urls); }));
    // Four pauses for five failures: the fifth stops the pass at once, without waiting, and the
    // last three addresses are never asked for.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.reloj().aguardar_esperas_de(std::chrono::milliseconds(40)));
        m.reloj().avanzar(std::chrono::milliseconds(40));
    }
    hilo.join();
    EXPECT_EQ(cdn.pedidas_imagenes().size(), 5u);
    // Stopped early: no mark, no clean-up.
    EXPECT_FALSE(fs::exists(datos / "imagenes" / ".reducidas1"));
    // At 8 days old it would have been removed by a complete pass.
    EXPECT_TRUE(fs::exists(datos / "imagenes" / "viejo"));
}

// The name is given without an extension. With both files present the png wins although the gif
// was written first, so the choice follows a fixed order of extensions and not the dates.
TEST(ImagenesGuardadas, primera_extension_que_existe) {
    apoyo::CarpetaTemporal t;
    EXPECT_FALSE(imagenes::buscar_imagen_guardada(t.ruta(), "portada"));
    apoyo::escribir(t.ruta() / "portada.gif", "x");
    apoyo::escribir(t.ruta() / "portada.png", "x");
    EXPECT_EQ(imagenes::buscar_imagen_guardada(t.ruta(), "portada"), t.ruta() / "portada.png");
}

}  // namespace
