// The export of copies and the move of the backups folder.
#include <gtest/gtest.h>

#include "apoyo/despacho.hpp"
#include "juego_apoyo.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/archivos.hpp"
#include "puente/formas_comprobar.hpp"
#include "savevyr/huecos.hpp"

namespace {

using namespace juego_apoyo;

// Runs the page's commands and the folder move over the fixture game, with a second drive as the
// destination. The commands reach the same neighbours the tests change directly, and the "savevyr"
// events are kept as text so that a test can tell one notice from none.
class Traslados : public JuegoPartidas, public apoyo::Despacho {
protected:
    std::shared_ptr<savevyr::VecinosJuego> sv;
    // Another name for the fake's answer to the folder chooser. The base class has already built
    // the fake when this reference is bound.
    std::optional<std::string>& elegida = f->elegida;
    std::vector<std::string> eventos;
    std::optional<nucleo::Suscripcion> sus;
    fs::path usb;

    void SetUp() override {
        JuegoPartidas::SetUp();
        // This pointer shares an empty owner, so it refers to the fixture's own neighbours and
        // never deletes them. The dispatcher base is destroyed before the base that holds them, so
        // they outlast the commands registered on it.
        sv = std::shared_ptr<savevyr::VecinosJuego>(std::shared_ptr<void>(), &vecinos);
        savevyr::registrar_comandos_pagina(d, sv);
        // The handler writes into this object, so the subscription is dropped first in TearDown,
        // before the base is taken apart.
        sus.emplace([this](const std::string& n, const Json& j) {
            if (n == "savevyr") eventos.push_back(j.dump());
        });
        usb = maquina.ruta("D:\\Usb");
        fs::create_directories(usb);
        apoyo::escribir(partidas / "a.sav", "datos");
    }
    void TearDown() override {
        sus.reset();
        JuegoPartidas::TearDown();
    }

    // Makes a copy of the save folder and sets its file time back by the given minutes: 30 dates
    // it half an hour ago. Copies made in the same instant thus get known, distinct ages. A failed
    // copy marks the test as failed and returns an empty name.
    std::string copia(savevyr::MotivoCopia m, int edad_min, const std::string& nombre = "Juego") {
        auto r = savevyr::copias::crear_copia(*estado, raiz, nombre, juego.id, {partidas.string()}, m, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        if (!r.ok()) return {};
        fs::last_write_time(raiz / nombre / r->archivo, fs::file_time_type::clock::now() - std::chrono::minutes(edad_min));
        return r->archivo;
    }
    // The folder name holds the local date and no time, so two exports on one day share a folder.
    fs::path exportada() {
        return usb / ("Vornelle Kestrun - Copias " + nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d"));
    }
};

// Three kinds of folder are laid out: with copies, with slots and with an empty slot folder.
// "Otro" holds a safety copy made under the same game id, yet the export of one game must leave it
// out.
TEST_F(Traslados, exportar_por_modos) {
    const std::string vieja = copia(savevyr::MotivoCopia::manual, 30);
    const std::string nueva = copia(savevyr::MotivoCopia::al_cerrar, 20);
    const std::string seguridad = copia(savevyr::MotivoCopia::antes_de_restaurar, 10);
    const std::string solo_seguridad = copia(savevyr::MotivoCopia::antes_de_restaurar, 10, "Otro");
    fs::create_directories(raiz / "Vacio" / "Huecos");
    apoyo::escribir(raiz / "ConHuecos" / "Huecos" / "Hueco 2.zip", "h2");
    apoyo::escribir(raiz / "ConHuecos" / "Huecos" / "huecos.json", "{}");
    elegida = usb.string();

    struct Caso {
        std::string modo;
        std::vector<std::string> juego;   // files expected in the export's "Juego" folder
        std::vector<std::string> otro;    // ... in "Otro"
        // Worked totals: "ultimas" takes the newest ordinary copy and the slot archive, 2; "todas"
        // takes three copies, one from "Otro" and the slot archive, 5; "juego" takes the three of
        // its own folder. The slots' JSON file is not counted.
        std::uint64_t copias;
    } casos[] = {
        {"ultimas", {nueva}, {}, 2},  // the safety copy is passed over; "Otro" has nothing else
        {"todas", {vieja, nueva, seguridad}, {solo_seguridad}, 5},  // and the one slot archive
        {"juego", {vieja, nueva, seguridad}, {}, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        // The drive is emptied for each mode, as the exports share the day's folder and files of
        // an earlier mode would pass for this one's.
        fs::remove_all(usb);
        fs::create_directories(usb);
        auto r = llamar("savevyr_exportar", {{"modo", c.modo}, {"id", "steam:1"}});
        ASSERT_TRUE(r.exito) << r.error;
        auto j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(j["copias"], c.copias);
        EXPECT_EQ(j["carpeta"], exportada().string());
        auto en = [&](const std::string& n) {
            auto e = apoyo::entradas(exportada() / n);
            std::sort(e.begin(), e.end());
            return e;
        };
        // A directory listing has no promised order, so both sides are sorted before they are
        // compared.
        auto ordenar = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(en("Juego"), ordenar(c.juego));
        EXPECT_EQ(en("Otro"), ordenar(c.otro));
        if (c.modo != "juego") {
            EXPECT_EQ(apoyo::leer(exportada() / "ConHuecos" / "Huecos" / "Hueco 2.zip"), "h2");
            EXPECT_TRUE(fs::is_directory(exportada() / "Vacio")) << "an empty slot folder is still carried";
        }
    }
    // Twice the same day: the same folder, copies replaced.
    EXPECT_TRUE(llamar("savevyr_exportar", {{"modo", "juego"}, {"id", "steam:1"}}).exito);
    EXPECT_EQ(apoyo::entradas(usb).size(), 1u);

    // An absent game and an export with nothing to carry are errors with their own text. A chooser
    // closed without a folder is not an error: the command succeeds and answers null.
    EXPECT_EQ(error("savevyr_exportar", {{"modo", "juego"}, {"id", nullptr}}), "Elige un juego");
    EXPECT_EQ(error("savevyr_exportar", {{"modo", "sueltos"}, {"id", nullptr}}), "No hay copias que llevar");
    elegida.reset();
    EXPECT_EQ(llamar("savevyr_exportar", {{"modo", "todas"}, {"id", nullptr}}).json, "null");
}

// The move has to cross drives and meets a file of the same name at the destination. It must keep
// both files, carry the slots, leave foreign files behind and save the new folder in the settings.
TEST_F(Traslados, mover_por_moviendo_con_nombre_de_choque) {
    const std::string a = copia(savevyr::MotivoCopia::manual, 10);
    apoyo::escribir(raiz / "Juego" / "notas.txt", "mías");
    apoyo::escribir(raiz / "Juego" / "Huecos" / "huecos.json", "{}");
    apoyo::escribir(raiz / "Cosas" / "leeme.txt", "no es de ningún juego");
    const fs::path d = maquina.ruta("D:\\Nuevas\\Vornelle Kestrun");
    apoyo::escribir(d / "Juego" / a, "ya estaba");

    // Another drive: every rename of a copy into place fails, so the copy travels as ".moviendo".
    f->disco = Vecindad::Disco::otra_unidad;
    const auto& renombrados = f->renombrados;
    auto t = savevyr::mover_carpeta_copias(vecinos, d);
    ASSERT_TRUE(t) << t.mensaje();
    // The last four characters, ".zip", are cut and put back after the number: "x manual.zip"
    // becomes "x manual (2).zip".
    const std::string choque = a.substr(0, a.size() - 4) + " (2).zip";
    EXPECT_TRUE(savevyr::es_copia(*estado, d / "Juego" / choque)) << "the copy arrived under the clash name";
    EXPECT_EQ(apoyo::leer(d / "Juego" / a), "ya estaba") << "nothing at the new root is replaced";
    // The fake notes the target name before it decides whether the rename fails, so this shows the
    // attempt. The check of the copy at the new root above shows that it arrived.
    EXPECT_TRUE(std::find(renombrados.begin(), renombrados.end(), choque) != renombrados.end());
    EXPECT_EQ(apoyo::leer(d / "Juego" / "Huecos" / "huecos.json"), "{}");
    EXPECT_FALSE(fs::exists(raiz / "Juego" / a));
    EXPECT_FALSE(fs::exists(d / "Juego" / (choque + ".moviendo")));
    EXPECT_EQ(apoyo::leer(raiz / "Juego" / "notas.txt"), "mías") << "what is not a copy stays";
    EXPECT_TRUE(fs::exists(raiz / "Cosas" / "leeme.txt"));
    EXPECT_FALSE(fs::exists(d / "Cosas"));
    // The note beside the copies is named, while the file in "Cosas" is not, though it stays too:
    // that folder holds no copy.
    EXPECT_EQ(t->quedan, std::vector<std::string>{(raiz / "Juego" / "notas.txt").string()});
    EXPECT_FALSE(t->restaurada);
    EXPECT_EQ(estado->ajustes().carpeta, d.string());
    // The whole move gives one event with an empty body, however many files travelled.
    EXPECT_EQ(eventos, std::vector<std::string>{"{}"});

    eventos.clear();
    EXPECT_TRUE(savevyr::mover_carpeta_copias(vecinos, d));
    EXPECT_TRUE(eventos.empty()) << "the current folder again changes nothing";
}

// The page is told what stayed at the old root and where, not only the log.
TEST_F(Traslados, elegir_carpeta_nombra_lo_que_se_queda_y_donde) {
    copia(savevyr::MotivoCopia::manual, 10);
    apoyo::escribir(raiz / "Juego" / "notas.txt", "mías");
    const fs::path nueva = maquina.ruta("D:\\Nuevas");
    fs::create_directories(nueva);
    elegida = nueva.string();
    auto r = llamar("savevyr_elegir_carpeta");
    ASSERT_TRUE(r.exito) << r.error;
    const Json j = *nucleo::json::analizar(r.json);
    // The chosen folder is a parent: the copies go into a "Vornelle Kestrun" folder inside it, and
    // the answer names that inner path.
    EXPECT_EQ(j, (Json{{"carpeta", (nueva / "Vornelle Kestrun").string()},
                       {"antes", raiz.string()},
                       {"quedan", Json::array({(raiz / "Juego" / "notas.txt").string()})}}));
    // The answer must also match the shape declared for this command, so a renamed or added field
    // shows up here.
    EXPECT_TRUE(puente::formas::comprobar_respuesta("savevyr_elegir_carpeta", j).empty());

    // Everything moved: nothing is named.
    elegida = maquina.ruta("D:\\Otra").string();
    fs::create_directories(*elegida);
    fs::remove(raiz / "Juego" / "notas.txt");
    // This second move starts from the folder the first one filled, where the moved copy lies
    // without the note.
    auto todo = llamar("savevyr_elegir_carpeta");
    ASSERT_TRUE(todo.exito) << todo.error;
    EXPECT_EQ((*nucleo::json::analizar(todo.json))["quedan"], Json::array());
}

TEST_F(Traslados, sin_mover_nada_la_carpeta_vuelve) {
    const std::string a = copia(savevyr::MotivoCopia::manual, 10);
    const fs::path d = maquina.ruta("D:\\Nuevas");
    // Nothing can be written there: the rename fails and so does the copy through ".moviendo".
    f->disco = Vecindad::Disco::solo_lectura;
    auto t = savevyr::mover_carpeta_copias(vecinos, d);
    // A move in which no file could travel is still a successful result. The caller learns of it
    // from the restored flag and from the list of what stayed, here the one copy.
    ASSERT_TRUE(t) << t.mensaje();
    EXPECT_TRUE(t->restaurada);
    EXPECT_EQ(t->quedan.size(), 1u);
    EXPECT_EQ(estado->ajustes().carpeta, raiz.string()) << "the setting goes back to where the copies are";
    EXPECT_TRUE(fs::exists(raiz / "Juego" / a));
    EXPECT_FALSE(fs::exists(d / "Juego" / (a + ".moviendo")));
}

TEST_F(Traslados, sin_guardar_el_ajuste_nada_se_mueve) {
    const std::string a = copia(savevyr::MotivoCopia::manual, 10);
    const fs::path d = maquina.ruta("D:\\Nuevas");
    ASSERT_EQ(estado->ajustes().carpeta, raiz.string());
    // The final rename of savevyr.json meets a folder with something in it: refused even to root.
    const fs::path archivo = *estado->ruta_ajustes();
    std::error_code ec;
    // The error code form does not throw, so the test goes on even if the file cannot be removed.
    fs::remove(archivo, ec);
    apoyo::escribir(archivo / "dentro", "x");
    auto t = savevyr::mover_carpeta_copias(vecinos, d);
    // Saving the new folder in the settings decides the whole move: when it fails, the old value
    // stands, no copy leaves its place and no event is sent.
    EXPECT_FALSE(t);
    EXPECT_EQ(estado->ajustes().carpeta, raiz.string());
    EXPECT_TRUE(fs::exists(raiz / "Juego" / a));
    EXPECT_FALSE(fs::exists(d / "Juego"));
    EXPECT_TRUE(eventos.empty());
}

}  // namespace
