// The review records: the file's form and what a record says about a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>

#include "apoyo/contexto.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/temporal.hpp"
#include "copias_apoyo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/revision.hpp"

namespace {

namespace fs = std::filesystem;

// The keys go in as /b then /a and must come out as /a then /b, so the expected text fixes the key
// order, the field order and the absence of whitespace.
TEST(Revision, registros_ida_y_vuelta_compactos_y_ordenados) {
    apoyo::CarpetaTemporal t;
    savevyr::Revisiones r;
    r["/b/x.zip"] = {10, 20, 30, true};
    r["/a/y.zip"] = {1, 2, 3, false};
    savevyr::guardar_revisiones(t.ruta(), r);
    std::ifstream f(t.ruta() / savevyr::kArchivoRevision);
    // Reads the file byte by byte without skipping whitespace, so even a trailing newline would
    // fail the comparison.
    std::string texto((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(texto,
              R"({"/a/y.zip":{"cuando":1,"tamano":2,"cambiada":3,"danada":false},"/b/x.zip":{"cuando":10,"tamano":20,"cambiada":30,"danada":true}})");
    EXPECT_EQ(savevyr::revisar_copias(t.ruta()), r);
}

TEST(Revision, archivo_ausente_o_roto_no_tiene_registros) {
    apoyo::CarpetaTemporal t;
    EXPECT_TRUE(savevyr::revisar_copias(t.ruta()).empty());
    // No data folder at all reads the same as a folder without the file: an empty set of records,
    // not an error.
    EXPECT_TRUE(savevyr::revisar_copias(std::nullopt).empty());
    // Cut-off JSON, a list where an object belongs, a negative time, and a record that lacks three
    // of its four fields. Each text holds at most one record, so this does not show what happens
    // to good records beside a bad one.
    for (const char* texto : {"{", "[]", R"({"x":{"cuando":-1,"tamano":0,"cambiada":0,"danada":false}})",
                              R"({"x":{"cuando":1}})"})
        EXPECT_TRUE(savevyr::leer_texto_revisiones(texto).empty()) << texto;
}

TEST(Revision, solo_las_copias_de_las_carpetas_de_juego) {
    apoyo::CarpetaTemporal t;
    const fs::path raiz = t.ruta();
    // The parents are made first because an ofstream does not create directories. The temporary
    // stream closes at the end of its statement, so the file is on disk when tocar returns.
    auto tocar = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    };
    tocar(raiz / "suelta.zip");
    tocar(raiz / "Juego" / "a.zip");
    tocar(raiz / "Juego" / "B.ZIP");
    tocar(raiz / "Juego" / "texto.txt");
    tocar(raiz / "Juego" / "Huecos" / "Hueco 2.zip");
    // Of the five files two qualify. suelta.zip lies outside a game folder, texto.txt has another
    // extension and Hueco 2.zip is one folder too deep, while B.ZIP shows that the extension
    // matches in either case.
    auto lista = savevyr::copias_a_revisar(raiz);
    std::vector<std::string> nombres;
    for (const auto& p : lista) nombres.push_back(p.filename().string());
    // Directory order is unspecified, so the names are sorted first. The sort goes by character
    // value, which puts "B.ZIP" before "a.zip".
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"B.ZIP", "a.zip"}));
}

TEST(Revision, una_marca_solo_vale_mientras_la_copia_no_cambia) {
    apoyo::CarpetaTemporal t;
    const fs::path copia = t.ruta() / "Juego" / "c.zip";
    fs::create_directories(copia.parent_path());
    std::ofstream(copia) << "abc";
    // The file's own write time goes into the record below, because the mark counts only while
    // size and time agree with the file.
    auto d = plataforma::archivos::detalles(copia);
    ASSERT_TRUE(d);
    savevyr::Revisiones r;
    // The 3 is the length of "abc". The time is cut from nanoseconds to whole seconds, the unit
    // the records use, and the key is the path in lower case.
    r[nucleo::texto::minusculas(copia.string())] = {1, 3, static_cast<std::uint64_t>(d->escrito_ns / 1'000'000'000), true};
    EXPECT_TRUE(savevyr::marcada_danada(r, copia));
    // The new text has 14 bytes against the 3 recorded, so the mark falls even if both writes land
    // in the same second.
    std::ofstream(copia) << "otro contenido";
    EXPECT_FALSE(savevyr::marcada_danada(r, copia));
}

// ---- the review pass, on the machine's fake clock

using std::chrono::milliseconds;
using namespace std::chrono_literals;
constexpr std::int64_t kDia = 86'400;

// The machine's fake clock with a hook run on every inline wait, before the time moves on: it
// lets a test change a copy between the two damage tests.
class RelojConGancho final : public nucleo::reloj::Fuente {
public:
    RelojConGancho(nucleo::reloj::Falso& base, std::function<void(milliseconds)> gancho)
        : base_(base), gancho_(std::move(gancho)) {}
    nucleo::reloj::Sistema::time_point ahora() override { return base_.ahora(); }
    nucleo::reloj::Mono::time_point monotono() override { return base_.monotono(); }
    // The hook runs before the base clock moves, so whatever it changes or reads belongs to the
    // moment the wait began.
    void dormir(milliseconds d) override {
        gancho_(d);
        base_.dormir(d);
    }
    // A wait that a stop can cut short goes straight to the base clock and does not run the hook.
    bool esperar(std::stop_token parada, milliseconds d) override { return base_.esperar(parada, d); }

private:
    // Held by reference, so the fake clock must outlive this wrapper.
    nucleo::reloj::Falso& base_;
    std::function<void(milliseconds)> gancho_;
};

// Fixture for whole passes over a copies folder. It collects the damage lines and the "savevyr"
// events, makes sound and damaged copies with chosen write times, and runs the pass with
// neighbours that are idle by default.
class RevisionPasada : public copias_apoyo::Base {
protected:
    std::vector<std::string> diag;
    std::vector<std::string> eventos;
    // Guards diag and eventos, which the callbacks fill, possibly on another thread. A test must
    // release it before it runs another pass, or a callback that reports something would block.
    std::mutex mx;
    nucleo::CapturaDiag diag_anterior;
    std::unique_ptr<nucleo::Suscripcion> oyente;

    void SetUp() override {
        Base::SetUp();
        std::string datos;
        // Five thousand different numbers keep the compressed entry long enough for danar to reach
        // 40 bytes into its data.
        for (int i = 0; i < 5000; ++i) datos += std::to_string(i * 7919) + ",";
        apoyo::escribir(partidas / "a.sav", datos);
        diag_anterior = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(mx);
            // Other diagnostic lines are dropped, so a test can count the damage reports without
            // being upset by unrelated output.
            if (l.find("copia dañada al revisarla") != std::string::npos) diag.push_back(l);
        });
        oyente = std::make_unique<nucleo::Suscripcion>([this](const std::string& n, const Json& c) {
            std::lock_guard g(mx);
            if (n == "savevyr") eventos.push_back(nucleo::json::escribir(c));
        });
    }
    void TearDown() override {
        // The listener goes first, so no event reaches it while the rest is taken down. Then the
        // earlier diagnostic capture is put back, since the one from SetUp points into this
        // object.
        oyente.reset();
        nucleo::capturar_diag(diag_anterior);
    }

    std::int64_t ahora() const { return nucleo::reloj::segundos_utc(); }
    // A sound copy written by the engine, kept as bytes.
    std::string bytes_de_copia() {
        // The engine makes a real copy of the saves, and the file is removed once its bytes are
        // read. The game folder then holds just the files a test puts there, under names and times
        // of its choosing.
        auto c = savevyr::copias::crear_copia(*estado, raiz, "Juego", "steam:10", {partidas.string()},
                                              savevyr::MotivoCopia::manual, std::nullopt);
        // EXPECT plus an early return, because the ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(c.ok()) << c.mensaje();
        if (!c.ok()) return {};
        const fs::path p = carpeta_juego() / c->archivo;
        std::string b = apoyo::leer(p);
        fs::remove(p);
        return b;
    }
    static std::string danar(std::string bytes) {
        // Inside the first entry's compressed data: the index still reads, the data does not.
        const auto pos = copias_apoyo::inicio_datos(bytes, "partes/0/a.sav");
        EXPECT_NE(pos, std::string::npos);
        // XOR with a value other than zero always changes the byte and keeps the length, so the
        // damaged copy has the same size as the sound one.
        if (pos != std::string::npos) bytes[pos + 40] ^= 0x5A;
        return bytes;
    }
    static void fijar_escrito(const fs::path& p, std::int64_t segundos) {
        ASSERT_TRUE(plataforma::archivos::fijar_escritura(p, segundos * 1'000'000'000).ok()) << p;
    }
    // The time is set after the write, because writing would replace it with the present.
    fs::path poner(const std::string& nombre, const std::string& bytes, std::int64_t escrito) {
        const fs::path p = carpeta_juego() / nombre;
        apoyo::escribir(p, bytes);
        fijar_escrito(p, escrito);
        return p;
    }
    // Builds the key the records use, the path in lower case, so tests can look up a copy by its
    // path.
    static std::string clave(const fs::path& p) { return nucleo::texto::minusculas(p.string()); }
    // Reads the file again on every call, so tests see what a pass saved and not what it held in
    // memory.
    savevyr::Revisiones registros() { return savevyr::revisar_copias(estado->carpeta_datos()); }
    // Nothing running unless a test says so.
    std::shared_ptr<apoyo::Actividad> actividad = std::make_shared<apoyo::Actividad>();
    // The same activity object fills both neighbour slots, so a pass started this way finds the
    // machine idle unless a test changes actividad.
    bool pasada(std::stop_token parada = {}) { return pasada({actividad, actividad}, parada); }
    bool pasada(const savevyr::VecinosRevision& v, std::stop_token parada = {}) {
        return savevyr::pasada_revision(*estado, v, parada);
    }
    // The hook for one scope; the machine's own clock comes back after it.
    class Gancho {
    public:
        Gancho(nucleo::reloj::Falso& base, std::function<void(milliseconds)> gancho) : base_(base) {
            nucleo::reloj::instalar(std::make_shared<RelojConGancho>(base, std::move(gancho)));
        }
        // The fake clock belongs to the machine, so the shared pointer gets a deleter that does
        // nothing. An ordinary one would delete a clock it does not own.
        ~Gancho() { nucleo::reloj::instalar(std::shared_ptr<nucleo::reloj::Falso>(&base_, [](nucleo::reloj::Falso*) {})); }
        // A copy's destructor would put the plain clock back while the first hook is still meant
        // to be active.
        Gancho(const Gancho&) = delete;
        Gancho& operator=(const Gancho&) = delete;

    private:
        nucleo::reloj::Falso& base_;
    };
};

TEST_F(RevisionPasada, una_copia_se_prueba_a_los_30_dias_de_escrita_o_de_su_ultima_prueba) {
    // If the settings pointed elsewhere, the pass would look in another folder and the rows that
    // expect no test would pass for the wrong reason.
    ASSERT_EQ(savevyr::carpeta_copias(*estado), raiz);
    const std::string bytes = bytes_de_copia();
    const std::int64_t t0 = ahora();
    struct Caso {
        const char* nombre;
        // A negative value places the time in the future: -kDia means written tomorrow.
        std::int64_t escrita_hace;                // seconds before now
        std::optional<std::int64_t> probada_hace;  // a record of a test that long ago
        // When false, the record's size or write time is made one too large, so it no longer
        // describes the file.
        bool mismo_tamano = true, misma_fecha = true;
        bool probada;
    } casos[] = {
        {"nueva, escrita hace 29 días", 29 * kDia, std::nullopt, true, true, false},
        {"escrita hace 30 días", 30 * kDia, std::nullopt, true, true, true},
        {"escrita en el futuro", -kDia, std::nullopt, true, true, false},
        {"probada hace 29 días", 100 * kDia, 29 * kDia, true, true, false},
        {"probada hace 30 días", 100 * kDia, 30 * kDia, true, true, true},
        {"probada ayer, pero su tamaño cambió", 100 * kDia, kDia, false, true, true},
        {"probada ayer, pero se reescribió", 100 * kDia, kDia, true, false, true},
        {"probada en el futuro", 100 * kDia, -kDia, true, true, false},
    };
    savevyr::Revisiones antes;
    std::vector<fs::path> rutas;
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const auto& k = casos[i];
        rutas.push_back(poner("Caso" + std::to_string(i) + ".zip", bytes, t0 - k.escrita_hace));
        // Row 5, for example, gets a test time of t0 - 86,400 and a size of bytes.size() + 1. The
        // record does not fit the file, so yesterday's test does not count and the 100 days since
        // writing make the copy due.
        if (k.probada_hace)
            antes[clave(rutas.back())] = {static_cast<std::uint64_t>(t0 - *k.probada_hace), bytes.size() + (k.mismo_tamano ? 0 : 1),
                                          static_cast<std::uint64_t>(t0 - k.escrita_hace + (k.misma_fecha ? 0 : 1)), false};
    }
    savevyr::guardar_revisiones(estado->carpeta_datos(), antes);

    EXPECT_TRUE(pasada());
    const auto despues = registros();
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const auto& k = casos[i];
        SCOPED_TRACE(k.nombre);
        auto it = despues.find(clave(rutas[i]));
        if (k.probada) {
            ASSERT_NE(it, despues.end());
            // A lower bound, because the clock may move while the pass works through the copies
            // before this one.
            EXPECT_GE(it->second.cuando, static_cast<std::uint64_t>(t0));
            // Size and write time must come from the file as it is now, which matters in the two
            // rows whose old record was off by one.
            EXPECT_EQ(it->second.tamano, bytes.size());
            EXPECT_EQ(it->second.cambiada, static_cast<std::uint64_t>(t0 - k.escrita_hace));
            EXPECT_FALSE(it->second.danada);
        } else if (auto a = antes.find(clave(rutas[i])); a != antes.end()) {
            ASSERT_NE(it, despues.end());
            EXPECT_EQ(it->second, a->second) << "left as it was";
        } else {
            // A copy that is neither due nor recorded must not gain a record just because the pass
            // looked at it.
            EXPECT_EQ(it, despues.end());
        }
    }
    std::lock_guard g(mx);
    EXPECT_TRUE(eventos.empty()) << "sound copies change no mark";
}

TEST_F(RevisionPasada, solo_dos_pruebas_fallidas_5_s_aparte_marcan_una_copia_danada) {
    const std::string sana = bytes_de_copia();
    const std::string rota = danar(sana);
    // The first row swaps the sound bytes in between the tests. With equal sizes and the time put
    // back, the file still counts as the same copy.
    ASSERT_EQ(rota.size(), sana.size());
    struct Caso {
        const char* nombre;
        std::function<void(const fs::path&, std::int64_t escrito)> entre_pruebas;
        bool con_registro;
        bool danada;
    } casos[] = {
        {"falla una vez y la segunda prueba pasa",
         [&](const fs::path& p, std::int64_t escrito) {
             apoyo::escribir(p, sana);  // same size and, once put back, the same time
             fijar_escrito(p, escrito);
         },
         true, false},
        {"falla las dos veces", [](const fs::path&, std::int64_t) {}, true, true},
        {"cambia entre las dos pruebas", [](const fs::path& p, std::int64_t) { std::ofstream(p, std::ios::app) << "x"; }, false,
         false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        // Each row starts with an empty game folder and no records, so a result from the row
        // before cannot decide whether the copy is due. Removing a file that does not exist is no
        // error here.
        fs::remove_all(carpeta_juego());
        fs::remove(*savevyr::ruta_revisiones(estado->carpeta_datos()));
        {
            std::lock_guard g(mx);
            diag.clear();
            eventos.clear();
        }
        // Forty days is past the 30-day limit, so the copy is due on its first pass.
        const std::int64_t escrito = ahora() - 40 * kDia;
        const fs::path copia = poner("rota.zip", rota, escrito);
        std::vector<std::int64_t> segundas;  // when each 5 s wait began
        Gancho gancho(maquina.reloj(), [&](milliseconds d) {
            // The hook sees the other inline waits too, so the length picks out the one between
            // the two tests.
            if (d != std::chrono::seconds(savevyr::revision::kSegundaPrueba)) return;
            segundas.push_back(nucleo::reloj::segundos_utc());
            k.entre_pruebas(copia, escrito);
        });
        EXPECT_TRUE(pasada());
        EXPECT_EQ(segundas.size(), 1u) << "one wait of 5 s, on the clock, before the second test";
        const auto r = registros();
        auto it = r.find(clave(copia));
        // A copy that changed between the tests gets no record at all: the two results would
        // describe different files.
        ASSERT_EQ(it != r.end(), k.con_registro);
        std::lock_guard g(mx);
        if (!k.con_registro) {
            EXPECT_TRUE(diag.empty());
            continue;
        }
        EXPECT_EQ(it->second.danada, k.danada);
        // The hook noted the clock before the 5 s passed, so the sum is the moment of the second
        // test. That is the time the record keeps, not the start of the pass.
        EXPECT_EQ(it->second.cuando, static_cast<std::uint64_t>(segundas[0] + savevyr::revision::kSegundaPrueba));
        EXPECT_EQ(savevyr::copia_danada(estado->carpeta_datos(), copia), k.danada);
        EXPECT_EQ(diag.size(), k.danada ? 1u : 0u);
        if (k.danada) EXPECT_NE(diag[0].find("[savevyr] copia dañada al revisarla: " + copia.string()), std::string::npos) << diag[0];
        // A newly set mark sends one event with an empty object. A copy that passes its second
        // test had no mark before, so nothing changes and nothing is sent.
        EXPECT_EQ(eventos, k.danada ? std::vector<std::string>{"{}"} : std::vector<std::string>{});
    }
}

TEST_F(RevisionPasada, una_copia_danada_se_avisa_una_vez_y_sana_otra_vez_se_anuncia) {
    const std::string sana = bytes_de_copia();
    const std::int64_t escrito = ahora() - 40 * kDia;
    const fs::path copia = poner("rota.zip", danar(sana), escrito);
    EXPECT_TRUE(pasada());
    // Moving on by the full validity period makes the copy due again. A pass run straight away
    // would skip it and prove nothing about repeated reports.
    maquina.reloj().avanzar(std::chrono::seconds(savevyr::revision::kCaducidad));
    EXPECT_TRUE(pasada());
    {
        // The lock lives in its own block so that it is free again before the next pass, whose
        // callbacks take it.
        std::lock_guard g(mx);
        EXPECT_EQ(diag.size(), 1u) << "found damaged again: no new line";
        EXPECT_EQ(eventos.size(), 1u) << "and no new event";
    }
    const auto r = registros();
    ASSERT_TRUE(r.count(clave(copia)));
    EXPECT_TRUE(r.at(clave(copia)).danada);
    // The first pass started at escrito + 40 * kDia, so a time at least kCaducidad later can come
    // only from the second.
    EXPECT_GE(r.at(clave(copia)).cuando, static_cast<std::uint64_t>(escrito + 40 * kDia + savevyr::revision::kCaducidad))
        << "tested again";

    // Mended in place (same size and time, as a disk fault that went away): the mark goes, with an event.
    apoyo::escribir(copia, sana);
    fijar_escrito(copia, escrito);
    maquina.reloj().avanzar(std::chrono::seconds(savevyr::revision::kCaducidad));
    EXPECT_TRUE(pasada());
    EXPECT_FALSE(savevyr::copia_danada(estado->carpeta_datos(), copia));
    std::lock_guard g(mx);
    EXPECT_EQ(diag.size(), 1u);
    // One event when the mark was set and one when it was cleared. The diagnostic count stays at
    // 1, as recovery writes no damage line.
    EXPECT_EQ(eventos.size(), 2u);
}

TEST_F(RevisionPasada, mientras_hay_juego_espera_y_una_parada_la_corta) {
    const std::string bytes = bytes_de_copia();
    struct Caso {
        const char* nombre;
        bool parar;
    } casos[] = {{"el juego termina", false}, {"se para mientras espera", true}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        fs::remove_all(carpeta_juego());
        fs::remove(*savevyr::ruta_revisiones(estado->carpeta_datos()));
        const fs::path copia = poner("c.zip", bytes, ahora() - 40 * kDia);
        auto ocupado = std::make_shared<apoyo::Actividad>();
        ocupado->juego = true;
        savevyr::VecinosRevision v{ocupado, ocupado};
        // v and fuente are declared before the future, so they are destroyed after it. The
        // future's destructor waits for the pass, which uses both by reference.
        std::stop_source fuente;
        // The pass blocks on the fake clock while the game runs, so it needs a thread of its own
        // while this one moves the time.
        auto p = std::async(std::launch::async, apoyo::en_este_contexto([&] { return pasada(v, fuente.get_token()); }));
        const auto espera = std::chrono::seconds(savevyr::revision::kEsperaOcupado);
        // Waits until the pass is really sleeping. If the clock moved earlier, the pass would
        // start its wait after the jump and not wake from it.
        EXPECT_TRUE(maquina.reloj().aguardar_esperas_de(espera));
        maquina.reloj().avanzar(espera);
        EXPECT_TRUE(maquina.reloj().aguardar_esperas_de(espera)) << "still busy: it looks again 60 s later";
        EXPECT_TRUE(registros().empty()) << "nothing tested while busy";
        if (k.parar) {
            // The clock is not moved here, so it is the stop itself that ends the wait. The pass
            // then reports false.
            fuente.request_stop();
            EXPECT_FALSE(p.get());
            EXPECT_TRUE(registros().empty());
        } else {
            ocupado->juego = false;
            maquina.reloj().avanzar(espera);
            EXPECT_TRUE(p.get());
            EXPECT_TRUE(registros().count(clave(copia)));
        }
    }
    // A stop asked for before the pass: nothing is tested.
    std::stop_source parada;
    parada.request_stop();
    fs::remove(*savevyr::ruta_revisiones(estado->carpeta_datos()));
    // The copy from the last row is still there, 40 days old and without a record, so it is the
    // stop that keeps it from being tested.
    EXPECT_FALSE(pasada(parada.get_token()));
    EXPECT_TRUE(registros().empty());
}

TEST_F(RevisionPasada, los_registros_quedan_en_el_archivo_y_se_van_con_su_copia) {
    const std::string bytes = bytes_de_copia();
    const std::int64_t escrito = ahora() - 40 * kDia;
    const fs::path copia = poner("Mayúsculas.ZIP", bytes, escrito);
    // Seeds a record for a path that does not exist, to show that the pass drops it while adding
    // the real one.
    savevyr::guardar_revisiones(estado->carpeta_datos(), {{"/no/existe/x.zip", {1, 2, 3, true}}});
    EXPECT_TRUE(pasada());
    // The clock has moved on by kTrasCopia since the test, the pause that follows a tested copy,
    // so that much is taken off to get the recorded time.
    const std::int64_t probada = ahora() - savevyr::revision::kTrasCopia;
    const std::string texto = apoyo::leer(*savevyr::ruta_revisiones(estado->carpeta_datos()));
    Json esperado = Json::object();
    esperado[clave(copia)] = savevyr::Revisada{static_cast<std::uint64_t>(probada), bytes.size(), static_cast<std::uint64_t>(escrito), false};
    // Comparing the whole text shows both that the stale record is gone and that nothing else was
    // added.
    EXPECT_EQ(texto, nucleo::json::escribir(esperado, nucleo::json::Formato::compacto))
        << "the record of a file that is gone is dropped; the key is the path in lower case";

    fs::remove(copia);
    EXPECT_TRUE(pasada());
    EXPECT_TRUE(registros().empty()) << "a deleted copy loses its record at the next pass";
}

}  // namespace
