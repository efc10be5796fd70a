// The custom schemes: Steam's image cache, the trusted-window rule, the providers and byte ranges.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fmt/format.h>
#include <mutex>

#include "apoyo/respuestas.hpp"
#include "apoyo/temporal.hpp"
#include "app/esquemas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/http.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app::esquemas;

// A JPEG opening (FF D8 FF E0) followed by plain text. The bytes need not decode as a picture,
// only be recognisable by how they start, because the expected Content-Type follows the content
// and not the file name.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "hero de 440";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "capsula";

// A Steam folder whose library cache holds app 440's hero directly and app 620's cover one
// folder deeper, stored as PNG under its .jpg name.
struct Steam {
    // Must stay declared before carpeta, whose initialiser reads it: members are initialised in
    // declaration order.
    apoyo::CarpetaTemporal tmp;
    fs::path carpeta = tmp / "Steam";
    Steam() {
        auto cache = carpeta / "appcache" / "librarycache";
        fs::create_directories(cache / "440");
        fs::create_directories(cache / "620" / "abc123");
        apoyo::escribir(cache / "440" / "library_hero.jpg", kJpeg);
        // This file exists on purpose. The 404 expected for library_capsule.jpg then comes from
        // the refused name and not from a missing file.
        apoyo::escribir(cache / "440" / "library_capsule.jpg", kJpeg);
        apoyo::escribir(cache / "620" / "abc123" / "library_600x900.jpg", kPng);
    }
};

// The default sender is a trusted window, so a test that names no webview exercises only the path.
Peticion peticion(std::string ruta, std::string webview = "main") {
    Peticion p;
    p.webview = std::move(webview);
    p.ruta = std::move(ruta);
    return p;
}

TEST(Esquemas, steamcache_responde_la_imagen_de_la_cache) {
    Steam s;
    auto r = responder_steamcache(peticion("/440/library_hero.jpg"), s.carpeta);
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, kJpeg);
    // Header names are looked up without regard to case: this asks for "content-type", and the PNG
    // check below asks for "Content-Type".
    EXPECT_EQ(r.cabecera("content-type"), "image/jpeg");
    EXPECT_EQ(r.cabecera("Cache-Control"), "max-age=86400");

    // The request names only the id and the file name, although the image lies in 620/abc123, so
    // the responder has to search below the id's folder. The sender here is a second trusted
    // window.
    auto png = responder_steamcache(peticion("/620/library_600x900.jpg", "chats-fondo"), s.carpeta);
    EXPECT_EQ(png.estado, 200);
    EXPECT_EQ(png.cabecera("Content-Type"), "image/png") << "PNG bytes under a .jpg name";
}

TEST(Esquemas, steamcache_404_sin_cabeceras_ni_cuerpo) {
    Steam s;
    struct Caso {
        const char* ruta;
        const char* webview;
    };
    // The first two rows ask for the very path that succeeds in the test above, so only the sender
    // can cause their 404. The others come from "main", which leaves the path as the only cause.
    const Caso casos[] = {
        {"/440/library_hero.jpg", "ventana-extraña"},  // untrusted sender
        {"/440/library_hero.jpg", ""},
        {"/440/library_capsule.jpg", "main"},          // only the two names
        {"/44a/library_hero.jpg", "main"},             // a letter in the id
        {"//library_hero.jpg", "main"},                // no id once the slashes are dropped
        {"/440", "main"},                              // no slash after the id
        {"/440/library_hero.jpg/x", "main"},
        {"/440/../440/library_hero.jpg", "main"},
        {"/999/library_hero.jpg", "main"},             // nothing cached
    };
    for (const auto& c : casos) {
        auto r = responder_steamcache(peticion(c.ruta, c.webview), s.carpeta);
        EXPECT_EQ(r.estado, 404) << c.ruta << " from " << c.webview;
        // A refusal carries neither headers nor body, so a page cannot tell an untrusted sender
        // from a bad path or an image that is not cached.
        EXPECT_TRUE(r.cabeceras.empty()) << c.ruta;
        EXPECT_TRUE(r.cuerpo.empty()) << c.ruta;
    }
    // Leading slashes are dropped before the id.
    EXPECT_EQ(responder_steamcache(peticion("///440/library_hero.jpg"), s.carpeta).estado, 200);
}

TEST(Esquemas, steamcache_solo_sirve_archivos_que_estan_dentro_de_la_cache) {
    Steam s;
    auto cache = s.carpeta / "appcache" / "librarycache";
    apoyo::escribir(s.tmp / "secreto.txt", "fuera de la cache");
    fs::create_directories(s.tmp / "otra");
    // The outside file bears one of the accepted names, so /20/library_hero.jpg leads to a file
    // that exists and only the containment check can refuse it.
    apoyo::escribir(s.tmp / "otra" / "library_hero.jpg", "tampoco");
    fs::create_directories(cache / "10");
    fs::create_symlink(s.tmp / "secreto.txt", cache / "10" / "library_hero.jpg");           // a file link out
    // Here the id's folder is the link and the file inside it is an ordinary one. Checking only
    // whether the last path component is a link would miss this case.
    fs::create_directory_symlink(s.tmp / "otra", cache / "20");                             // a folder link out
    fs::create_directories(cache / "30" / "x");
    fs::create_symlink("../../secreto.txt", cache / "30" / "x" / "library_hero.jpg");        // relative, climbing
    fs::create_directories(cache / "40");
    // Links are not refused as such. What counts is where the resolved file lies, and this one
    // resolves to cache/440.
    fs::create_symlink(cache / "440" / "library_hero.jpg", cache / "40" / "library_hero.jpg");  // stays inside
    struct Caso {
        const char* ruta;
        int estado;
    };
    const Caso casos[] = {
        {"/10/library_hero.jpg", 404},
        {"/20/library_hero.jpg", 404},
        {"/30/library_hero.jpg", 404},
        {"/40/library_hero.jpg", 200},
    };
    for (const auto& c : casos) {
        auto r = responder_steamcache(peticion(c.ruta), s.carpeta);
        EXPECT_EQ(r.estado, c.estado) << c.ruta;
        // The body is checked as well as the status, so the text of an outside file cannot slip
        // out under a 404.
        EXPECT_EQ(r.cuerpo, c.estado == 404 ? "" : kJpeg) << c.ruta;
    }

    // A cache folder that is itself a link is where the cache is.
    apoyo::CarpetaTemporal otro;
    fs::create_directories(otro / "Steam" / "appcache");
    // Both sides of the containment check have to be resolved. If only the image's path were,
    // 440's hero would resolve into the first cache, seem to lie outside this one and be refused.
    // The link out of folder 10 must still give 404 by this route.
    fs::create_directory_symlink(cache, otro / "Steam" / "appcache" / "librarycache");
    EXPECT_EQ(responder_steamcache(peticion("/440/library_hero.jpg"), otro / "Steam").estado, 200);
    EXPECT_EQ(responder_steamcache(peticion("/10/library_hero.jpg"), otro / "Steam").estado, 404);
}

TEST(Esquemas, steamcache_por_el_registro_y_sin_steam) {
    prueba::Maquina maquina;
    Peticion p = peticion("/440/library_hero.jpg");
    auto antes = apoyo::entradas(maquina.unidad('C'));
    RespuestaEsquema r;
    // The lambda fills a local that is read on the next line, so this test relies on
    // atender_steamcache answering before it returns.
    atender_steamcache(p, [&](RespuestaEsquema x) { r = std::move(x); });
    EXPECT_EQ(r.estado, 404) << "no Steam on this machine";
    EXPECT_EQ(apoyo::entradas(maquina.unidad('C')), antes) << "nothing written";

    auto steam = maquina.unidad('C') / "Steam";
    fs::create_directories(steam / "appcache" / "librarycache" / "440");
    apoyo::escribir(steam / "appcache" / "librarycache" / "440" / "library_hero.jpg", kJpeg);
    // The registry holds a Windows path, while the files were created in the folder that plays
    // drive C, so the lookup has to translate one into the other. The same request got a 404
    // moments ago, so that earlier miss must not be remembered.
    maquina.registro("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    atender_steamcache(p, [&](RespuestaEsquema x) { r = std::move(x); });
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, kJpeg);
}

TEST(Esquemas, ventanas_de_confianza) {
    for (const char* e : {"main", "chats-barra", "chats-fondo", "replay-chat", "opciones-chat", "chat-teamspeak"})
        EXPECT_TRUE(origen_permitido(e)) << e;
    // The match is exact: a different case, a trailing space or a mere prefix such as "chats" is
    // refused.
    for (const char* e : {"", "Main", "main ", "chats", "opciones"}) EXPECT_FALSE(origen_permitido(e)) << e;
}

// Waits (bounded) for a responder called from the task runtime.
struct Espera {
    // Guards r and llamadas, which the responder writes from a task's thread while the test waits.
    std::mutex m;
    std::condition_variable cv;
    std::optional<RespuestaEsquema> r;
    // Counts every call, including those after the first, so a repeated answer can be noticed.
    int llamadas = 0;
    // The returned function keeps a raw pointer to this object, so the Espera must outlive every
    // call made through it.
    Responder responder() {
        return [this](RespuestaEsquema x) {
            std::lock_guard g(m);
            ++llamadas;
            r = std::move(x);
            // Notifying with the lock still held keeps esperar from returning, and the test from
            // destroying cv, before notify_all has finished.
            cv.notify_all();
        };
    }
    RespuestaEsquema esperar() {
        std::unique_lock l(m);
        // The predicate also covers an answer that arrived before the wait began. On a timeout the
        // failure is recorded and a default answer is returned, so the test goes on to its other
        // checks.
        EXPECT_TRUE(cv.wait_for(l, std::chrono::seconds(120), [&] { return r.has_value(); }));
        return r.value_or(RespuestaEsquema{});
    }
};

// One application's schemes, working for the test's own context.
std::shared_ptr<Esquemas> esquemas_de_prueba() { return std::make_shared<Esquemas>(nucleo::contexto_compartido()); }

TEST(Esquemas, imagenes_y_clips_pasan_a_su_proveedor_solo_desde_ventanas_permitidas) {
    auto esquemas = esquemas_de_prueba();
    // The provider echoes the path and the query, which shows that both reach it unchanged. The
    // "?" is added here; consulta does not include it.
    esquemas->fijar_proveedor_imagenes([](std::optional<fs::path>, Peticion p, Responder r) {
        RespuestaEsquema x;
        x.cuerpo = "imagen " + p.ruta + "?" + p.consulta;
        r(std::move(x));
    });
    esquemas->fijar_proveedor_clips([](Peticion p, Responder r) { r(responder_bytes(p, "clip", "video/mp4")); });

    struct Caso {
        const char* esquema;
        const char* webview;
        int estado;
    };
    // Clips have a narrower rule than images: "chats-fondo" gets images but no clips, and
    // "replay-chat" is refused clips although origen_permitido accepts it.
    const Caso casos[] = {
        {"imagenes", "main", 200},       {"imagenes", "chats-fondo", 200}, {"imagenes", "otra", 404},
        {"clips", "main", 200},          {"clips", "chats-fondo", 404},    {"clips", "replay-chat", 404},
        {"steamcache", "otra", 404},
    };
    for (const auto& c : casos) {
        // A fresh Espera for each case: r keeps its first answer, so a reused one would return at
        // once with the previous case's result.
        Espera e;
        Peticion p = peticion("/portada/10", c.webview);
        p.consulta = "w=300";
        esquemas->manejador(c.esquema)(p, e.responder());
        auto r = e.esperar();
        EXPECT_EQ(r.estado, c.estado) << c.esquema << " from " << c.webview;
        if (c.estado == 404) {
            EXPECT_TRUE(r.cuerpo.empty() && r.cabeceras.empty());
        }
    }
    Espera e;
    Peticion p = peticion("/portada/10");
    p.consulta = "w=300";
    esquemas->atender_imagenes(p, e.responder());
    EXPECT_EQ(e.esperar().cuerpo, "imagen /portada/10?w=300");
}

TEST(Esquemas, sin_proveedor_o_sin_aplicacion_se_responde_404) {
    auto esquemas = esquemas_de_prueba();
    for (const char* esquema : {"imagenes", "clips"}) {
        Espera e;
        esquemas->manejador(esquema)(peticion("/algo"), e.responder());
        EXPECT_EQ(e.esperar().estado, 404) << esquema;
    }
    // An unknown scheme yields an empty handler, not one that answers 404, so the caller has to
    // test it before calling.
    EXPECT_FALSE(esquemas->manejador("otro"));

    // The shell keeps its handlers after the application that gave them is gone.
    esquemas->fijar_proveedor_clips([](Peticion p, Responder r) { r(responder_bytes(p, "clip", "video/mp4")); });
    // The provider set above would answer 200. A handler that kept the Esquemas object alive would
    // therefore be caught here: it may only refer to it weakly, and it must still answer once the
    // object is gone.
    auto clips = esquemas->manejador("clips");
    esquemas.reset();
    Espera e;
    clips(peticion("/algo"), e.responder());
    EXPECT_EQ(e.esperar().estado, 404);

    // And schemes whose application's running state has ended serve nothing.
    auto sin_contexto = std::make_shared<Esquemas>(std::weak_ptr<nucleo::Contexto>());
    sin_contexto->fijar_proveedor_clips([](Peticion p, Responder r) { r(responder_bytes(p, "clip", "video/mp4")); });
    Espera f;
    sin_contexto->atender_clips(peticion("/algo"), f.responder());
    EXPECT_EQ(f.esperar().estado, 404);
}

TEST(Esquemas, cada_peticion_se_responde_una_sola_vez) {
    auto esquemas = esquemas_de_prueba();
    Espera e;
    // A provider that answers twice: the second answer is dropped.
    esquemas->fijar_proveedor_clips([](Peticion p, Responder r) {
        r(responder_bytes(p, "uno", "text/plain"));
        r(responder_bytes(p, "dos", "text/plain"));
    });
    esquemas->atender_clips(peticion("/a"), e.responder());
    EXPECT_EQ(e.esperar().cuerpo, "uno");
    // esperar returns on the first answer, perhaps before the provider makes its second call. Only
    // when the tasks have drained is the count final, and only then can it be read without the
    // lock.
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_EQ(e.llamadas, 1);

    // A provider that forgets to answer: the request still gets its 404.
    Espera olvido;
    // The provider returns and its Responder is destroyed uncalled. The 404 has to come from the
    // scheme itself, or esperar would run into its time limit.
    esquemas->fijar_proveedor_clips([](Peticion, Responder) {});
    esquemas->atender_clips(peticion("/b"), olvido.responder());
    EXPECT_EQ(olvido.esperar().estado, 404);
}

TEST(Esquemas, tabla_de_rangos) {
    struct Caso {
        std::optional<std::string> cabecera;
        std::uint64_t tamano;
        Pedido esperado;
    };
    // Both ends of a range are inclusive, so "bytes=-500" of 1000 is 1000 - 500 = 500 up to 999. A
    // header that cannot be understood, including a number too large for 64 bits, is ignored and
    // gives the whole resource. One that is well formed but covers no byte is Insatisfacible, as
    // is any start in an empty resource.
    const Caso casos[] = {
        {std::nullopt, 1000, Completo{}},
        {"bytes=0-99", 1000, Rango{0, 99}},
        {"bytes=900-", 1000, Rango{900, 999}},
        {"bytes=900-5000", 1000, Rango{900, 999}},
        {"bytes=-500", 1000, Rango{500, 999}},       // the last 500 bytes
        {"bytes=-5000", 1000, Rango{0, 999}},        // more than there is: all of it
        {"bytes=-0", 1000, Insatisfacible{}},
        {"bytes=1000-", 1000, Insatisfacible{}},
        {"bytes=0-", 0, Insatisfacible{}},
        {"Bytes= 10 - 20 ", 1000, Rango{10, 20}},
        {"bytes=0-1,5-9", 1000, Completo{}},         // several ranges: the whole resource
        {"bytes=20-10", 1000, Completo{}},
        {"items=0-1", 1000, Completo{}},
        {"bytes=abc", 1000, Completo{}},
        {"bytes=-", 1000, Completo{}},
        {"bytes=99999999999999999999-", 1000, Completo{}},
    };
    for (const auto& c : casos) {
        auto r = leer_rango(c.cabecera, c.tamano);
        EXPECT_EQ(r.index(), c.esperado.index()) << c.cabecera.value_or("(none)");
        // Only a Rango carries values to compare; for the other two outcomes the matching index
        // says everything.
        if (auto* a = std::get_if<Rango>(&r)) {
            EXPECT_EQ(*a, std::get<Rango>(c.esperado)) << *c.cabecera;
        }
    }
}

TEST(Esquemas, archivo_con_rangos_206_416_y_completo) {
    apoyo::CarpetaTemporal tmp;
    std::string datos;
    // The repeating alphabet makes a misplaced slice visible. Byte 500 is 'g' (500 % 26 = 6), so a
    // range that is off by one starts with another letter.
    for (int i = 0; i < 1000; ++i) datos += static_cast<char>('a' + i % 26);
    apoyo::escribir(tmp / "clip.webm", datos);

    Peticion p = peticion("/clip.webm");
    auto completo = responder_archivo(p, tmp / "clip.webm", "video/webm");
    EXPECT_EQ(completo.estado, 200);
    EXPECT_TRUE(completo.cuerpo.empty()) << "the file is never read into the answer";
    EXPECT_EQ(apoyo::cuerpo(completo), datos);
    EXPECT_EQ(completo.cabecera("Accept-Ranges"), "bytes");
    EXPECT_EQ(completo.cabecera("Content-Length"), "1000");

    // The request header is given in lower case here and capitalised below; both have to be
    // recognised. The length expected for the answer is 999 - 500 + 1 = 500.
    p.cabeceras = {{"range", "bytes=-500"}};
    auto cola = responder_archivo(p, tmp / "clip.webm", "video/webm");
    EXPECT_EQ(cola.estado, 206);
    EXPECT_EQ(apoyo::cuerpo(cola), datos.substr(500));
    EXPECT_EQ(cola.cabecera("Content-Range"), "bytes 500-999/1000");
    EXPECT_EQ(cola.cabecera("Content-Length"), "500");
    EXPECT_EQ(cola.cabecera("Accept-Ranges"), "bytes");
    EXPECT_EQ(cola.cabecera("Content-Type"), "video/webm");

    // Bytes 10 to 19 inclusive are ten bytes, hence substr(10, 10).
    p.cabeceras = {{"Range", "bytes=10-19"}};
    auto trozo = responder_archivo(p, tmp / "clip.webm", "video/webm", "no-store");
    EXPECT_EQ(apoyo::cuerpo(trozo), datos.substr(10, 10));
    EXPECT_EQ(trozo.cabecera("Cache-Control"), "no-store");

    p.cabeceras = {{"Range", "bytes=1000-"}};
    auto fuera = responder_archivo(p, tmp / "clip.webm", "video/webm");
    EXPECT_EQ(fuera.estado, 416);
    // With no range to report, the header has "*" in its place and still gives the total size,
    // from which a client can work out a valid request.
    EXPECT_EQ(fuera.cabecera("Content-Range"), "bytes */1000");
    EXPECT_TRUE(fuera.cuerpo.empty() && !fuera.tramo);

    // p still asks for bytes past the end, so this also shows that a missing file is a 404 before
    // its range is considered.
    EXPECT_EQ(responder_archivo(p, tmp / "no-existe.webm", "video/webm").estado, 404);
    // A folder or a pipe is not a clip: nothing blocks on reading it.
    EXPECT_EQ(responder_archivo(peticion("/x"), tmp.ruta(), "video/webm").estado, 404);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a responder that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo((tmp / "tubo").c_str(), 0600), 0);
    EXPECT_EQ(responder_archivo(peticion("/x"), tmp / "tubo", "video/webm").estado, 404);
}

TEST(Esquemas, un_archivo_que_encoge_tras_la_respuesta_corta_la_lectura) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "clip.webm", std::string(100, 'x'));
    auto r = responder_archivo(peticion("/clip.webm"), tmp / "clip.webm", "video/webm");
    ASSERT_TRUE(r.tramo);
    // The answer has already promised 100 bytes when the file shrinks, and nothing has been read
    // from it yet.
    fs::resize_file(tmp / "clip.webm", 40);
    char b[64];
    // The buffer is larger than what is left, so the first read returns the 40 remaining bytes.
    // The second must report nullopt rather than a count, so that a cut file is not taken for a
    // normal end.
    EXPECT_EQ(r.tramo->leer(b, sizeof b), 40u);
    EXPECT_EQ(r.tramo->leer(b, sizeof b), std::nullopt) << "60 bytes promised are gone";
}

TEST(Esquemas, parametro_de_la_consulta_decodificado) {
    struct Caso {
        const char* consulta;
        std::optional<std::string> esperado;
    };
    // A parameter that is present without a value gives an empty string, while an absent, repeated
    // or badly encoded one gives nullopt. "%00" decodes to a single zero byte; refusing it is left
    // to confinar, whose table has such a path.
    const Caso casos[] = {
        {"p=%2Fclips%2Fpartida%201.mp4", "/clips/partida 1.mp4"},
        {"t=3&p=/clips/%C3%B1.mkv&x", "/clips/ñ.mkv"},
        {"p=a+b", "a+b"},  // percent-encoding, not a form: "+" is a plus
        {"%70=x", "x"},    // an encoded name is still the name
        {"p=", ""},
        {"p", ""},
        {"pp=1&xp=2", std::nullopt},
        {"", std::nullopt},
        {"p=%2", std::nullopt},
        {"p=%zz", std::nullopt},
        {"p=%", std::nullopt},
        {"p=1&p=2", std::nullopt},  // which one would be served is not for us to guess
        {"p=%00", std::string(1, '\0')},
    };
    for (const auto& c : casos) EXPECT_EQ(parametro(c.consulta, "p"), c.esperado) << c.consulta;
}

TEST(Esquemas, confinar_una_ruta_a_sus_carpetas) {
    apoyo::CarpetaTemporal tmp;
    const fs::path clips = tmp / "clips", otros = tmp / "otros";
    fs::create_directories(clips / "sub");
    fs::create_directories(otros);
    fs::create_directories(tmp / "clips2");
    for (auto f : {clips / "a.mp4", clips / "sub" / "b.mp4", otros / "c.mp4", tmp / "fuera.mp4", tmp / "clips2" / "d.mp4"})
        apoyo::escribir(f, "x");
    fs::create_symlink(tmp / "fuera.mp4", clips / "enlace.mp4");
    // A link inside clips that leads back up to its parent. A path through it starts with the text
    // of an allowed folder but ends outside, so comparing text is not enough.
    fs::create_symlink(tmp.ruta(), clips / "arriba");
    fs::create_symlink(clips / "sub", tmp / "atajo");
    // A listed folder that does not exist must neither fail the call nor hide the folders that do.
    const std::vector<fs::path> carpetas = {clips, otros, tmp / "no-existe"};

    struct Caso {
        std::string ruta;
        std::optional<fs::path> esperado;
    };
    // The expected paths are built on the canonical folder because confinar returns paths with
    // links resolved, and the temporary folder may itself lie behind a link.
    const fs::path real = fs::canonical(tmp.ruta());
    // The resolved location decides: "sub/../a.mp4" is accepted and "../fuera.mp4" is not.
    // Relative paths are refused, and so is an allowed folder itself. In the last row a zero byte
    // hides ".txt": system calls stop at that byte and would open a.mp4, so the whole string is
    // refused.
    const Caso casos[] = {
        {(clips / "a.mp4").string(), real / "clips" / "a.mp4"},
        {(clips / "sub" / "b.mp4").string(), real / "clips" / "sub" / "b.mp4"},
        {(otros / "c.mp4").string(), real / "otros" / "c.mp4"},
        {(clips / "sub" / ".." / "a.mp4").string(), real / "clips" / "a.mp4"},
        {(tmp / "atajo" / "b.mp4").string(), real / "clips" / "sub" / "b.mp4"},  // a link into a folder
        {(clips / ".." / "fuera.mp4").string(), std::nullopt},
        {(clips / "enlace.mp4").string(), std::nullopt},  // a link out of it
        {(clips / "arriba" / "fuera.mp4").string(), std::nullopt},
        {(tmp / "clips2" / "d.mp4").string(), std::nullopt},  // a name that only starts the same
        {clips.string(), std::nullopt},
        {(clips / "no.mp4").string(), std::nullopt},
        {"a.mp4", std::nullopt},
        {"clips/a.mp4", std::nullopt},
        {"", std::nullopt},
        {(clips / "a.mp4").string() + std::string(1, '\0') + ".txt", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(confinar(c.ruta, carpetas), c.esperado) << c.ruta;
    // An empty list of folders allows nothing; it does not mean "no restriction".
    EXPECT_EQ(confinar((clips / "a.mp4").string(), {}), std::nullopt);

    // What a provider does with "?p=...": decode, then confine.
    auto pedida = parametro("p=" + nucleo::http::codificar((clips / ".." / "fuera.mp4").string(), "/"), "p");
    // Decoding succeeds and brings the ".." back intact. parametro does not judge paths, so its
    // result must go through confinar before any file is opened.
    ASSERT_TRUE(pedida);
    EXPECT_EQ(confinar(*pedida, carpetas), std::nullopt);
    pedida = parametro("p=" + nucleo::http::codificar((clips / "sub" / "b.mp4").string()), "p");
    ASSERT_TRUE(pedida);
    EXPECT_EQ(confinar(*pedida, carpetas), real / "clips" / "sub" / "b.mp4");
}

}  // namespace
