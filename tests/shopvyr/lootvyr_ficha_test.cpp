// The card step of a feed entry against loopback fakes: the Steam store (card, requirements,
// searches) over http and an image host over https with the test's own authority. Two scaled
// images from one cover, the Steam images of an app id, the failures that leave no image, the
// addresses never asked for, redirects, and a card kept incomplete until its requirements come.
#include "shopvyr/lootvyr_ficha.hpp"

#include <algorithm>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/host_imagenes.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "biblioteca/imagenes.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "fichas/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/steam.hpp"

namespace prueba_lootvyr_ficha {

namespace fs = std::filesystem;
using apoyo_imagenes::jpeg;
using apoyo_imagenes::medidas;
using apoyo_imagenes::png;

using apoyo::HostImagenes;

// Each test builds an entry, runs paso_ficha and then reads what it left on disk and what the two
// fakes were asked. The fakes are members, so their request counts start from zero in each test.
class PasoFicha : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::TiendaSteamFalsa steam;
    HostImagenes host;
    fichas::Estado fichas;
    tiendas::Estado tiendas;
    lootvyr::Servicios servicios{fichas, tiendas, prueba_tls::autoridad().pem};
    fs::path gratis = *lootvyr::carpeta_gratis();

    PasoFicha() {
        // By default that signal ends the process, which would take the whole test run with it.
        std::signal(SIGPIPE, SIG_IGN);  // the host writes to clients that stopped reading
        // The three addresses lead to the same fake, so its request count covers the card, the
        // requirements and the searches together.
        m.variable("KESTRUN_TIENDA_STEAM_URL", steam.servidor.base());
        m.variable("KESTRUN_API_STEAM_URL", steam.servidor.base());
        m.variable("KESTRUN_TIENDA_EPIC_URL", steam.servidor.base());
        tiendas::steam::fijar_direcciones(tiendas, {steam.servidor.base(), host.url(""), "steamcache://localhost"});
    }

    static lootvyr::Oferta oferta(std::string id, std::string tienda, std::optional<std::string> portada) {
        lootvyr::Oferta o;
        o.id = std::move(id);
        o.nombre = "Juego de prueba";
        o.tienda = std::move(tienda);
        o.portada = std::move(portada);
        o.fuente = "GamerPower";
        return o;
    }
    fs::path carpeta(const lootvyr::Oferta& o) const { return gratis / lootvyr::carpeta_oferta(o); }
    // Lists everything beside ficha.json, not just the expected names, so a half-written or
    // temporary file left behind also makes a test fail.
    std::vector<std::string> imagenes(const lootvyr::Oferta& o) const {
        std::vector<std::string> r;
        for (const auto& n : apoyo::entradas(carpeta(o)))
            if (n != "ficha.json") r.push_back(n);
        return r;
    }
    // value() throws when there is no card, so each use also checks that the step wrote one.
    lootvyr::Ficha ficha(const lootvyr::Oferta& o) const { return lootvyr::leer_ficha(carpeta(o)).value(); }
};

TEST_F(PasoFicha, una_portada_da_dos_imagenes_a_escala) {
    // Portrait images taller than both boxes: each image is scaled to its own box's height.
    using Medidas = std::pair<std::uint32_t, std::uint32_t>;
    // The boxes are 600 and 900 high, and the width follows in proportion: 480x960 scales by 0.625
    // to 300x600 and by 0.9375 to 450x900; 400x1000 gives 240x600 and 360x900. The format of the
    // original is kept, as the extensions show.
    const struct {
        std::string cuerpo;
        const char* extension;
        Medidas portada, fondo;
    } casos[] = {{jpeg(480, 960, 90), "jpg", {300, 600}, {450, 900}}, {png(400, 1000, true), "png", {240, 600}, {360, 900}}};
    int n = 0;
    for (const auto& c : casos) {
        const auto ruta = "/p" + std::to_string(n) + ".img";
        host.poner(ruta, {200, c.cuerpo, ""});
        // A new id for each case gives it its own folder, so images of the case before cannot pass
        // for its own.
        auto o = oferta("gp:" + std::to_string(n++), "Rara", host.url(ruta));
        EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, servicios));
        const auto p = apoyo::leer(carpeta(o) / (std::string("portada.") + c.extension));
        const auto f = apoyo::leer(carpeta(o) / (std::string("fondo.") + c.extension));
        EXPECT_EQ(medidas(p), c.portada) << c.extension;
        EXPECT_EQ(medidas(f), c.fondo) << c.extension;
        auto fi = ficha(o);
        EXPECT_TRUE(fi.completa);
        EXPECT_EQ(fi.oferta, o);
        EXPECT_EQ(fi.appid, std::nullopt);
    }
    // One request per image; nothing else reached the host.
    EXPECT_EQ(host.pedidas(), (std::vector<std::string>{"/p0.img", "/p0.img", "/p1.img", "/p1.img"}));
}

TEST_F(PasoFicha, lo_que_no_es_una_imagen_no_deja_nada) {
    // The start is a real 2x2 png and the filler adds 9 MiB, so it is the weight of the answer
    // that rules it out, not its first bytes.
    const auto grande = png(2, 2, false) + std::string(9u << 20, 'x');
    const struct {
        const char* ruta;
        HostImagenes::Respuesta r;
    } casos[] = {
        {"/texto", {200, std::string(200, 'a'), ""}},
        {"/grande", {200, grande, ""}},
        {"/error", {500, png(10, 10, false), ""}},
        {"/falta", {404, "", ""}},
        {"/gigante", {200, apoyo_imagenes::png_que_dice(60000, 60000), ""}},
    };
    int n = 0;
    for (const auto& c : casos) {
        // The error case carries a good image under status 500, so the status alone must reject
        // it. The last one declares 60000 by 60000, which is 3600 million pixels to decode,
        // however small the file.
        host.poner(c.ruta, c.r);
        auto o = oferta("gp:" + std::to_string(n++), "Rara", host.url(c.ruta));
        lootvyr::paso_ficha(o, gratis, servicios);
        EXPECT_TRUE(imagenes(o).empty()) << c.ruta;
        // Only that piece is lost: the card does not ask again.
        EXPECT_TRUE(ficha(o).completa) << c.ruta;
    }
}

TEST_F(PasoFicha, sin_red_la_ficha_queda_incompleta_y_sin_nada) {
    std::string cerrado;
    {
        // The server is closed again at the end of this block, which leaves a port where nobody
        // listens: the connection itself fails, unlike the cases above where the host did answer.
        apoyo::ServidorHttp s;
        cerrado = "https://localhost:" + std::to_string(s.puerto()) + "/p.jpg";
    }
    auto o = oferta("gp:1", "Rara", cerrado);
    EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, servicios));
    EXPECT_TRUE(imagenes(o).empty());
    // No answer may be a passing trouble, so the card stays open; a bad answer closes it.
    EXPECT_FALSE(ficha(o).completa);
    // Asked again at the next refresh.
    EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, servicios));
}

TEST_F(PasoFicha, una_portada_http_no_se_pide) {
    // The image does exist at that address, so a step that asked for it would get it, and both
    // checks below would fail.
    steam.imagen("/p.jpg", jpeg(100, 100, 90));
    auto o = oferta("gp:1", "Rara", steam.servidor.url("/p.jpg"));
    lootvyr::paso_ficha(o, gratis, servicios);
    EXPECT_TRUE(steam.pedidas_imagenes().empty());
    EXPECT_TRUE(imagenes(o).empty());
    // An address that is refused stays refused, so there is nothing to try again and the card is
    // closed.
    EXPECT_TRUE(ficha(o).completa);
}

TEST_F(PasoFicha, redirecciones_solo_a_sitios_https_de_fuera) {
    host.poner("/x.jpg", {200, jpeg(100, 100, 90), ""});
    // The port is cut from the host's own address, so this redirect leads to the same running
    // server under a numeric name. The image is there to be had, and only the refusal keeps it
    // out.
    host.poner("/a_local", {302, "", "Location: https://127.0.0.1:" + host.url("").substr(host.url("").rfind(':') + 1) + "/x.jpg\r\n"});
    host.poner("/a_http", {301, "", "Location: http://example.invalid/x.jpg\r\n"});
    host.poner("/misma", {302, "", "Location: /x.jpg\r\n"});
    for (const char* r : {"/a_local", "/a_http"}) {
        // r + 1 skips the leading slash, giving ids such as gp:a_local.
        auto o = oferta(std::string("gp:") + (r + 1), "Rara", host.url(r));
        lootvyr::paso_ficha(o, gratis, servicios);
        EXPECT_TRUE(imagenes(o).empty()) << r;
    }
    const auto pedidas = host.pedidas();
    // Counted before the /misma case, which does ask for /x.jpg. Zero means the target was refused
    // before any request, not downloaded and thrown away.
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "/x.jpg"), 0);

    // A path of the same site is that site.
    auto o = oferta("gp:misma", "Rara", host.url("/misma"));
    lootvyr::paso_ficha(o, gratis, servicios);
    EXPECT_EQ(imagenes(o), (std::vector<std::string>{"fondo.jpg", "portada.jpg"}));

    const std::pair<const char*, bool> destinos[] = {
        {"https://cdn.example.com/a.jpg", true}, {"https://8.8.8.8/a", true},  {"https://[2001:db8::1]/a", true},
        {"https://localhost/a", false},          {"https://LOCALHOST./a", false}, {"https://127.0.0.1/a", false},
        {"https://127.1/a", false},              {"https://2130706433/a", false}, {"https://0x7f000001/a", false},
        {"https://10.1.2.3/a", false},           {"https://172.20.0.1/a", false}, {"https://192.168.1.1/a", false},
        {"https://169.254.169.254/a", false},    {"https://0.0.0.0/a", false},    {"https://[::1]/a", false},
        {"https://[fd00::1]/a", false},          {"https://[fe80::1]/a", false},  {"https://[::ffff:127.0.0.1]/a", false},
        {"https://u@cdn.example.com/a", false},  {"http://cdn.example.com/a", false}, {"https:///a", false},
    };
    for (const auto& [url, admitido] : destinos) EXPECT_EQ(lootvyr::destino_admitido(url), admitido) << url;
}

TEST_F(PasoFicha, un_juego_de_steam_toma_su_ficha_requisitos_e_imagenes) {
    auto datos = apoyo::TiendaSteamFalsa::datos({"Acción", "Rol"}, "Un regalo");
    datos["pc_requirements"] = {{"minimum", "<strong>Minimum:</strong><br><ul class=\"bb_ul\"><li><strong>Memory:</strong> 8 GB RAM<br></li></ul>"}};
    steam.ficha(440, datos);
    host.poner("/steam/apps/440/library_600x900.jpg", {200, jpeg(600, 900, 90), ""});
    host.poner("/steam/apps/440/library_hero.jpg", {200, jpeg(1920, 620, 90), ""});
    // The sign is accepted and the id still reads as 440, while trailing letters, as in steam:44a,
    // make it no number.
    auto o = oferta("steam:+440", "Steam", std::nullopt);

    EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, servicios));
    auto f = ficha(o);
    EXPECT_EQ(f.appid, 440u);
    EXPECT_EQ(f.descripcion, "Un regalo");
    EXPECT_EQ(f.generos, (std::vector<std::string>{"Acción", "Rol"}));
    EXPECT_EQ(f.desarrolladores, (std::vector<std::string>{"Estudio"}));
    ASSERT_TRUE(f.minimo);
    EXPECT_EQ(f.minimo->ram_gb, 8.0f);
    EXPECT_TRUE(f.completa);
    // The 600x900 cover is limited by its height, giving 400x600. The 1920x620 background is
    // limited by its width: 620 * 1280 / 1920 is 413.3, kept as 413.
    EXPECT_EQ(medidas(apoyo::leer(carpeta(o) / "portada.jpg")), (std::pair<std::uint32_t, std::uint32_t>{400, 600}));
    EXPECT_EQ(medidas(apoyo::leer(carpeta(o) / "fondo.jpg")), (std::pair<std::uint32_t, std::uint32_t>{1280, 413}));
    EXPECT_TRUE(steam.terminos().empty());  // a steam id is never looked up by name

    // Complete: the next step only renews the entry inside the card, with no request.
    const auto antes = steam.servidor.cuantas() + host.pedidas().size();
    o.nombre = "Nombre nuevo";
    // False means nothing was left to fetch, yet the card is still rewritten with the new name.
    // The folder does not change with it, since the card is found again under the same id.
    EXPECT_FALSE(lootvyr::paso_ficha(o, gratis, servicios));
    EXPECT_EQ(ficha(o).oferta.nombre, "Nombre nuevo");
    EXPECT_EQ(steam.servidor.cuantas() + host.pedidas().size(), antes);
}

// In English the card and its requirements are one question to the store: asked once per card.
TEST_F(PasoFicha, en_ingles_la_ficha_y_los_requisitos_son_una_peticion) {
    struct Caso {
        const char* idioma;
        std::size_t pedidas;
    };
    // The requirements are read from the English text. In Spanish the card comes in one request
    // and the requirements in another, hence two.
    for (const Caso c : {Caso{"en", 1}, Caso{"es", 2}}) {
        SCOPED_TRACE(c.idioma);
        idioma::poner_idioma(c.idioma);
        auto datos = apoyo::TiendaSteamFalsa::datos({"Action"}, "A gift");
        datos["pc_requirements"] = {{"minimum", "<strong>Minimum:</strong><br><ul class=\"bb_ul\"><li><strong>Memory:</strong> 8 GB RAM<br></li></ul>"}};
        steam.ficha(440, datos);
        steam.servidor.olvidar_peticiones();
        auto o = oferta(std::string("steam:440") + c.idioma, "Steam", std::nullopt);
        o.id = "steam:440";
        o.nombre = c.idioma;
        std::error_code ec;
        // Both rounds use the id steam:440. If the folder were kept, the complete card of the
        // English round would spare the Spanish one its requests; the stored fichas.json goes for
        // the same reason.
        fs::remove_all(carpeta(o), ec);
        fs::remove(*nucleo::carpeta_datos() / "fichas.json", ec);
        (void)lootvyr::paso_ficha(o, gratis, servicios);
        const auto f = ficha(o);
        ASSERT_TRUE(f.minimo);
        EXPECT_EQ(f.minimo->ram_gb, 8.0f);
        std::size_t n = 0;
        // Only the card requests are counted, so other questions to the same fake do not change
        // the result.
        for (const auto& p : steam.servidor.peticiones())
            if (p.camino == "/api/appdetails") ++n;
        EXPECT_EQ(n, c.pedidas);
    }
    idioma::poner_idioma("es");
}

// A Steam id that holds no number leaves the card without an app. It does not fall back to the
// name, which could bring in the card of a different game.
TEST_F(PasoFicha, ids_steam_sin_numero_no_buscan_por_nombre) {
    for (const char* id : {"steam:", "steam:44a"}) {
        auto o = oferta(id, "Steam", std::nullopt);
        lootvyr::paso_ficha(o, gratis, servicios);
        EXPECT_EQ(ficha(o).appid, std::nullopt) << id;
    }
    EXPECT_TRUE(steam.terminos().empty());
    EXPECT_EQ(steam.servidor.cuantas(), 0u);
}

TEST_F(PasoFicha, sin_requisitos_se_repite_pero_las_imagenes_no) {
    // The store knows nothing of 77 (a server error); the images come from the entry's cover.
    host.poner("/p.jpg", {200, jpeg(300, 450, 90), ""});
    auto o = oferta("steam:77", "Steam", host.url("/p.jpg"));
    EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, servicios));
    EXPECT_FALSE(ficha(o).completa);
    EXPECT_EQ(imagenes(o), (std::vector<std::string>{"fondo.jpg", "portada.jpg"}));
    // The two images are already on disk, so the second step may retry the store but must leave
    // this count as it is.
    const auto pedidas = host.pedidas().size();

    EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, servicios));
    EXPECT_FALSE(ficha(o).completa);
    EXPECT_EQ(host.pedidas().size(), pedidas);
}

// The entry's own name matches nothing here. The search term comes from the id: some-game-1a2b3c
// loses its last piece and its hyphens, and becomes "some game".
TEST_F(PasoFicha, una_entrada_de_epic_se_busca_por_su_slug) {
    steam.busqueda("some game", {{"Some Game", 620}});
    steam.ficha(620, apoyo::TiendaSteamFalsa::datos({"Puzles"}));
    auto o = oferta("epic:some-game-1a2b3c", "Epic Games", std::nullopt);
    o.nombre = "Regalo misterioso";
    lootvyr::paso_ficha(o, gratis, servicios);
    EXPECT_EQ(ficha(o).appid, 620u);
    EXPECT_EQ(ficha(o).generos, (std::vector<std::string>{"Puzles"}));
    const auto t = steam.terminos();
    // Looks for the term among all those sent, so the step is free to try others too.
    EXPECT_NE(std::find(t.begin(), t.end(), "some game"), t.end());
}

}  // namespace prueba_lootvyr_ficha
