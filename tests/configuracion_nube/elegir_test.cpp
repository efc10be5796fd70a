// The offer of what the cloud holds, the three choices and the welcome's recovery.
#include <gtest/gtest.h>

#include <mutex>

#include "maquina_ajustes.hpp"

namespace prueba_ajustes_nube {
namespace {

// Each test starts on a Windows PC with the welcome done and a choice still pending, the state in
// which pendiente_nube has something to answer. Tests then plant cloud files, ask for the offer or
// make a choice, and look at three places: the local data files, the cloud, and the recorded
// state.
class Elegir : public MaquinaAjustes {
protected:
    void SetUp() override {
        // GoogleTest calls just the most derived SetUp, so the base one has to be called by hand,
        // and before the steps that adjust its machine.
        MaquinaAjustes::SetUp();
        // The cloud below is a Windows PC's; this PC is one too unless a test says otherwise.
        como_pc_de("windows");
        bienvenida_hecha();
        pendiente();
    }
    // Writes a whole new state, so bases recorded by an earlier choice are dropped as well.
    // subir_y_horas relies on this to start its second half without bases.
    void pendiente() {
        configuracion::EstadoNube e;
        e.pendiente = true;
        fijar_estado(e);
    }
    // Has three outcomes: an error, a success holding no offer, and a success holding one. Tests
    // therefore check o first and *o second, and **o reaches the offer itself.
    nucleo::Resultado<std::optional<configuracion::OfertaNube>> oferta() { return configuracion::pendiente_nube(servicios); }
    // The list a has two different empty forms: nullopt brings every section, while an empty list
    // brings none.
    nucleo::Resultado<std::optional<configuracion::Aplicada>> elegir(std::string_view o,
                                                             std::optional<std::vector<std::string>> a = std::nullopt) {
        // The cloud lock is held by the caller here, for the whole of elegir_nube. pendiente_nube
        // and recuperar_de_nube are called without it.
        std::lock_guard g(configuracion::bloqueo_nube(*propio->ajustes));
        return configuracion::elegir_nube(servicios, o, a);
    }
    // A cloud with both settings files written on another PC.
    void nube_completa() {
        // savevyr.json is split on purpose: al_cerrar sits in the common file and carpeta in the
        // Windows one. The hud section is spread too, with mirilla.json common and hud.json and
        // paneles.json belonging to the machine. Tests can so tell which of the two files a value
        // came from.
        en_nube("configuracion.json", j(R"({"version":1,"equipo":"SOBREMESA","sistema":"windows","fecha":1700000000,
            "archivos":{"general.json":{"bandeja":false},"chat.json":{"tema":"azul"},"savevyr.json":{"al_cerrar":true},
                "mirilla.json":{"m":1}},
            "interfaz":{"tema":"oscuro"}})"));
        en_nube("configuracion-windows.json", j(R"({"version":1,"equipo":"SOBREMESA","sistema":"windows","fecha":1700000000,
            "archivos":{"hud.json":{"h":1},"paneles.json":{"p":1},"savevyr.json":{"carpeta":"/x"}},
            "con_windows":true})"));
    }
};

using configuracion::OfertaNube;

// With both files present, one offer describes them together. otra_grafica is null because neither
// file holds graficos_juegos.json.
TEST_F(Elegir, oferta_de_una_nube_completa) {
    nube_completa();
    auto o = oferta();
    ASSERT_TRUE(o) << o.mensaje();
    ASSERT_TRUE(*o);
    EXPECT_EQ(Json(**o), j(R"({"equipo":"SOBREMESA","sistema":"windows","fecha":1700000000,"mismo_sistema":true,
        "apartados":["opciones","hud","savevyr"],"otra_grafica":null})"));
    // Closing without a choice changes nothing.
    EXPECT_TRUE(estado().pendiente);
}

// The offer must cope with partial headers. A Windows file without "sistema" is still reported as
// windows, a missing "equipo" becomes empty text, and a date that is negative, fractional or text
// becomes 0, while a plain 5 stays 5. A section is listed even when its files are empty objects.
TEST_F(Elegir, oferta_con_solo_configuracion_windows_o_de_linux) {
    struct Caso {
        const char* que;
        const char* archivo;
        const char* contenido;
        const char* esperado;
    } casos[] = {
        {"solo windows", "configuracion-windows.json",
         R"({"equipo":"PORTATIL","fecha":5,"archivos":{"hud.json":{},"perfiles_juego.json":{}},"con_windows":false})",
         R"({"equipo":"PORTATIL","sistema":"windows","fecha":5,"mismo_sistema":true,"apartados":["opciones","hud"],"otra_grafica":null})"},
        {"de linux", "configuracion.json", R"({"equipo":"TUX","sistema":"linux","fecha":-3,"archivos":{"hud.json":{}}})",
         R"({"equipo":"TUX","sistema":"linux","fecha":0,"mismo_sistema":false,"apartados":[],"otra_grafica":null})"},
        {"fecha con decimales", "configuracion.json", R"({"sistema":"linux","fecha":5.5,"archivos":{}})",
         R"({"equipo":"","sistema":"linux","fecha":0,"mismo_sistema":false,"apartados":[],"otra_grafica":null})"},
        {"fecha de texto", "configuracion.json", R"({"sistema":"linux","fecha":"5","archivos":{}})",
         R"({"equipo":"","sistema":"linux","fecha":0,"mismo_sistema":false,"apartados":[],"otra_grafica":null})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Without this the Windows file planted by the first case would still be there and add its
        // sections to the later offers.
        nube.vaciar();
        en_nube(c.archivo, j(c.contenido));
        auto o = oferta();
        ASSERT_TRUE(o && *o) << o.mensaje();
        EXPECT_EQ(Json(**o), j(c.esperado));
    }
}

// otra_grafica is a pair, the cloud's model and then this PC's, and is given only when both are
// known and differ. In the first case A and B have two games each and the tie goes to B, giving
// ["B","C"]. An empty gpu names no model, so the last case gives null.
TEST_F(Elegir, la_grafica_de_la_nube_es_la_mas_contada) {
    struct Caso {
        const char* que;
        const char* juegos;
        std::string aqui;
        Json esperado;
    } casos[] = {
        {"dos B, dos A: gana la que va detrás", R"({"1":{"gpu":"A"},"2":{"gpu":"B"},"3":{"gpu":"A"},"4":{"gpu":"B"},"5":{"gpu":""},"6":{"gpu":7}})",
         "C", j(R"(["B","C"])")},
        {"la misma que aquí", R"({"1":{"gpu":"C"}})", "C", Json(nullptr)},
        {"sin perfil aquí", R"({"1":{"gpu":"A"}})", "", Json(nullptr)},
        {"ninguna contada", R"({"1":{"gpu":""}})", "C", Json(nullptr)},
    };
    // The cloud needs no emptying between cases, since each one overwrites the same file, and an
    // offer that was made leaves the state pending for the next round.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        grafica->modelo = c.aqui;
        Json w = j(R"({"equipo":"X","archivos":{}})");
        w["archivos"]["graficos_juegos.json"] = j(c.juegos);
        en_nube("configuracion-windows.json", w);
        auto o = oferta();
        ASSERT_TRUE(o && *o) << o.mensaje();
        EXPECT_EQ(Json(**o)["otra_grafica"], c.esperado);
    }
}

// Asking for the offer has side effects when the cloud is empty: there is nothing to choose, so
// this PC's settings are pushed and the pending mark is cleared in the same call.
TEST_F(Elegir, oferta_con_la_nube_vacia_sube_lo_de_aqui_y_deja_de_estar_pendiente) {
    dato("general.json", j(R"({"bienvenida":true,"bandeja":false})"));
    auto o = oferta();
    ASSERT_TRUE(o) << o.mensaje();
    EXPECT_FALSE(*o);
    EXPECT_FALSE(estado().pendiente);
    auto c = de_nube("configuracion.json");
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)["archivos"]["general.json"]["bandeja"], false);
}

TEST_F(Elegir, sin_pendiente_o_sin_nube_no_hay_oferta) {
    nube_completa();
    // A default state is not pending, and that is enough to answer without contacting the cloud.
    // Planting files with nube_completa does not count as a request, so the list must be empty.
    fijar_estado(configuracion::EstadoNube{});
    auto o = oferta();
    ASSERT_TRUE(o);
    EXPECT_FALSE(*o);
    EXPECT_TRUE(nube.peticiones().empty());
}

// The text is not valid JSON. Both the offer and the choice report it with the same message, and
// the state stays pending so that the question can be asked again later.
TEST_F(Elegir, una_nube_danada_hace_fallar_y_la_oferta_vuelve) {
    nube.poner("onedrive", "configuracion.json", "{roto");
    EXPECT_EQ(oferta().mensaje(), "La configuración guardada en tu nube está dañada");
    EXPECT_EQ(elegir("traer").mensaje(), "La configuración guardada en tu nube está dañada");
    EXPECT_TRUE(estado().pendiente);
}

TEST_F(Elegir, una_opcion_desconocida_no_cambia_nada) {
    nube_completa();
    // Options are matched by exact case, so "Traer" is not "traer". It is turned down before any
    // file is brought, any history uploaded or the pending mark cleared.
    auto r = elegir("Traer");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "opción desconocida: Traer");
    EXPECT_TRUE(estado().pendiente);
    EXPECT_FALSE(hay_dato("hud.json"));
    EXPECT_EQ(subidas("historial.json"), 0u);
}

// One section takes files from both cloud parts: mirilla.json from the common one, hud.json and
// paneles.json from the Windows one. general.json is outside it, so bandeja stays true here
// although the cloud says false, and the interface is not handed back.
TEST_F(Elegir, traer_solo_hud) {
    nube_completa();
    dato("general.json", j(R"({"bienvenida":true,"bandeja":true})"));
    auto r = elegir("traer", std::vector<std::string>{"hud"});
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(*r);
    EXPECT_EQ(leer_dato("hud.json"), j(R"({"h":1})"));
    EXPECT_EQ(leer_dato("mirilla.json"), j(R"({"m":1})"));
    EXPECT_EQ(leer_dato("paneles.json"), j(R"({"p":1})"));
    EXPECT_TRUE(leer_dato("general.json")["bandeja"].get<bool>());
    EXPECT_TRUE((*r)->interfaz.is_null());
    EXPECT_EQ((*r)->equipo, "SOBREMESA");
    auto e = estado();
    EXPECT_FALSE(e.pendiente);
    ASSERT_TRUE(e.base_sistema && e.base_comun);
    // The brought names keep the cloud's version in the base; the others take this PC's.
    EXPECT_EQ((*e.base_sistema)["archivos"]["hud.json"], j(R"({"h":1})"));
    // Base and local are both true, so a later three-way push sees no change here and leaves the
    // cloud's false alone. Recording the cloud's value instead would make the untouched setting
    // look like a local edit.
    EXPECT_EQ((*e.base_comun)["archivos"]["general.json"]["bandeja"], true);
    // The play history was joined with a forced sync.
    bool historial = false;
    // The cloud has no historial.json in this test, so the attempt to download it is the evidence
    // looked for.
    for (const auto& p : nube.peticiones())
        if (p.metodo == "GET" && p.camino.find("historial.json") != std::string::npos) historial = true;
    EXPECT_TRUE(historial);
}

// The interface settings are returned in the result, and only when "opciones" is among the
// sections. chat.json belongs to the same section and is written to disk.
TEST_F(Elegir, traer_opciones_trae_la_interfaz) {
    nube_completa();
    auto r = elegir("traer", std::vector<std::string>{"opciones"});
    ASSERT_TRUE(r && *r) << r.mensaje();
    EXPECT_EQ((*r)->interfaz, j(R"({"tema":"oscuro"})"));
    EXPECT_EQ(leer_dato("chat.json")["tema"], "azul");
    EXPECT_FALSE(hay_dato("hud.json"));
}

TEST_F(Elegir, traer_con_apartados_nulos_o_vacios) {
    nube_completa();
    auto todo = elegir("traer", std::nullopt);
    ASSERT_TRUE(todo && *todo) << todo.mensaje();
    EXPECT_TRUE(hay_dato("hud.json"));
    EXPECT_EQ(leer_dato("chat.json")["tema"], "azul");

    // Another PC, same cloud, none ticked: nothing brought, history joined, bases are this PC's.
    fs::remove_all(datos());
    // SetUp ran once, for the first PC, so the account, the welcome and the pending state have to
    // be put in place again for the second.
    otro_proceso();
    vincular(nube::Ranura::principal, token(Proveedor::onedrive, "acceso", "r", ahora() + 3600));
    bienvenida_hecha();
    pendiente();
    dato("hud.json", j(R"({"mio":1})"));
    auto nada = elegir("traer", std::vector<std::string>{});
    ASSERT_TRUE(nada && *nada) << nada.mensaje();
    EXPECT_EQ(leer_dato("hud.json"), j(R"({"mio":1})"));
    EXPECT_FALSE(hay_dato("chat.json"));
    auto e = estado();
    ASSERT_TRUE(e.base_sistema);
    // The base holds mio and not the cloud's h, so the difference between the two is not taken for
    // a change made here.
    EXPECT_EQ((*e.base_sistema)["archivos"]["hud.json"], j(R"({"mio":1})"));
}

TEST_F(Elegir, subir_y_horas) {
    nube_completa();
    dato("hud.json", j(R"({"mio":1})"));
    ASSERT_TRUE(elegir("subir"));
    // A first push goes key by key: the cloud-only keys and files survive.
    EXPECT_EQ((*de_nube("configuracion-windows.json"))["archivos"]["hud.json"], j(R"({"h":1,"mio":1})"));
    EXPECT_EQ((*de_nube("configuracion-windows.json"))["archivos"]["paneles.json"], j(R"({"p":1})"));
    EXPECT_FALSE(estado().pendiente);

    pendiente();
    // Puts the cloud back as it was, because the first half left hud.json with both h and mio.
    nube_completa();
    // The first half already uploaded this file, so the check compares with the count at this
    // point and not with zero.
    const auto antes = subidas("configuracion-windows.json");
    ASSERT_TRUE(elegir("horas"));
    // Both cloud parts existed: each base is this PC's own part, nothing pushed.
    EXPECT_EQ(subidas("configuracion-windows.json"), antes);
    EXPECT_EQ((*de_nube("configuracion-windows.json"))["archivos"]["hud.json"], j(R"({"h":1})"));
    auto e = estado();
    ASSERT_TRUE(e.base_sistema);
    EXPECT_EQ((*e.base_sistema)["archivos"]["hud.json"], j(R"({"mio":1})"));
}

// The hud section is still offered because mirilla.json is in the common file, but hud.json and
// paneles.json stay behind. savevyr.json arrives without carpeta, which only the Windows file has.
TEST_F(Elegir, en_linux_de_la_copia_de_windows_solo_se_trae_lo_comun) {
    como_pc_de("linux");
    nube_completa();
    auto o = oferta();
    ASSERT_TRUE(o && *o) << o.mensaje();
    // The header still names the Windows PC; its machine part is not this PC's.
    EXPECT_EQ(Json(**o), j(R"({"equipo":"SOBREMESA","sistema":"windows","fecha":1700000000,"mismo_sistema":false,
        "apartados":["opciones","hud","savevyr"],"otra_grafica":null})"));

    auto r = elegir("traer");
    ASSERT_TRUE(r && *r) << r.mensaje();
    EXPECT_EQ(leer_dato("chat.json")["tema"], "azul");
    EXPECT_EQ(leer_dato("mirilla.json"), j(R"({"m":1})"));
    EXPECT_FALSE(hay_dato("hud.json"));
    EXPECT_FALSE(hay_dato("paneles.json"));
    EXPECT_FALSE(leer_dato("savevyr.json").contains("carpeta"));
    // The cloud has no configuracion-linux.json, so no machine base is agreed, and a later push
    // will treat that part as a first one.
    EXPECT_FALSE(estado().base_sistema);
}

TEST_F(Elegir, en_linux_la_parte_de_equipo_sale_de_configuracion_linux) {
    como_pc_de("linux");
    nube_completa();
    // The value 2 differs from the Windows file's 1, so the hud.json that arrives shows which file
    // was read. This file's presence also turns mismo_sistema true, while equipo still comes from
    // the common header.
    en_nube("configuracion-linux.json", j(R"({"equipo":"TUX","sistema":"linux","fecha":1,
        "archivos":{"hud.json":{"h":2}},"con_windows":false})"));
    auto o = oferta();
    ASSERT_TRUE(o && *o) << o.mensaje();
    EXPECT_TRUE((**o).mismo_sistema);
    EXPECT_EQ((**o).equipo, "SOBREMESA");

    ASSERT_TRUE(elegir("traer"));
    EXPECT_EQ(leer_dato("hud.json"), j(R"({"h":2})"));
    EXPECT_FALSE(hay_dato("paneles.json"));
    // Bringing from Linux's file wrote nothing into the Windows PCs' one.
    EXPECT_EQ(subidas("configuracion-windows.json"), 0u);
}

// The history alone is enough to recover something. With no settings files the PC's name is taken
// from the history's header, and both bases stay empty because no settings were agreed.
TEST_F(Elegir, recuperar_solo_el_historial) {
    en_nube("historial.json", j(R"({"equipo":"VIEJO","fecha":9,"archivos":{"horas.json":{"juego":{"segundos":77,"ultima_vez":1,"sesiones":1}}}})"));
    auto r = configuracion::recuperar_de_nube(servicios);
    ASSERT_TRUE(r && *r) << r.mensaje();
    EXPECT_EQ((*r)->equipo, "VIEJO");
    EXPECT_EQ(leer_dato("horas.json")["juego"]["segundos"], 77);
    auto e = estado();
    EXPECT_FALSE(e.pendiente);
    EXPECT_FALSE(e.base_comun);
    EXPECT_FALSE(e.base_sistema);
}

// Finding nothing is a success without a value, not an error. The state is still written, with
// pendiente false and null for each missing base, so ordinary syncs are no longer held back.
TEST_F(Elegir, recuperar_de_una_nube_vacia) {
    auto r = configuracion::recuperar_de_nube(servicios);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*r);
    EXPECT_EQ(leer_dato("configuracion_nube.json"), j(R"({"pendiente":false,"base_comun":null,"base_sistema":null})"));
}

// Recovery takes no list of sections: it brings everything, as "traer" does with nullopt, and the
// bases record the cloud's version of what was brought.
TEST_F(Elegir, recuperar_todo) {
    nube_completa();
    auto r = configuracion::recuperar_de_nube(servicios);
    ASSERT_TRUE(r && *r) << r.mensaje();
    EXPECT_TRUE(hay_dato("hud.json"));
    EXPECT_EQ((*r)->interfaz, j(R"({"tema":"oscuro"})"));
    auto e = estado();
    ASSERT_TRUE(e.base_comun && e.base_sistema);
    EXPECT_EQ((*e.base_sistema)["archivos"]["hud.json"], j(R"({"h":1})"));
}

}  // namespace
}  // namespace prueba_ajustes_nube
