// This PC's settings pushed over the cloud's with a three-way merge: keys only the cloud has stay,
// the later writer wins a leaf, the previous version is kept, and a damaged cloud file, a failed
// previous version or a link meanwhile writes nothing.
#include <gtest/gtest.h>

#include "maquina_ajustes.hpp"

namespace prueba_ajustes_nube {
namespace {

using configuracion::juntar_cambios;

// Only a leaf that differs between base and local is written to destino. In the second case a went
// from 1 to 2 here and is pushed, while b is 1 in both, so the cloud's 9 stays. A null base makes
// every local key count as changed. A key missing from local is never removed from destino.
TEST(JuntarCambios, tres_vias) {
    struct Caso {
        const char* que;
        // The order matters when adding a case: the cloud's content, what was last agreed, what
        // this PC has now, and the result. In the pos case the object is replaced whole, so the
        // cloud's y of 9 is lost to 1, whereas opciones_lanzar.json merges game by game.
        const char *destino, *base, *local, *esperado;
    } casos[] = {
        {"primera vez: todo lo local encima, lo que solo tiene la nube se queda",
         R"({"archivos":{"hud.json":{"a":1,"nube":2}},"otra":1})", "null", R"({"archivos":{"hud.json":{"a":5}}})",
         R"({"archivos":{"hud.json":{"a":5,"nube":2}},"otra":1})"},
        {"solo la clave cambiada aquí; la de otro PC queda",
         R"({"archivos":{"hud.json":{"a":1,"b":9}}})", R"({"archivos":{"hud.json":{"a":1,"b":1}}})",
         R"({"archivos":{"hud.json":{"a":2,"b":1}}})", R"({"archivos":{"hud.json":{"a":2,"b":9}}})"},
        {"la misma hoja cambiada en los dos: gana quien sube después",
         R"({"archivos":{"hud.json":{"a":7}}})", R"({"archivos":{"hud.json":{"a":1}}})",
         R"({"archivos":{"hud.json":{"a":2}}})", R"({"archivos":{"hud.json":{"a":2}}})"},
        {"bajo un nivel no fusionable la hoja entera",
         R"({"archivos":{"hud.json":{"pos":{"x":1,"y":9}}}})", R"({"archivos":{"hud.json":{"pos":{"x":1,"y":1}}}})",
         R"({"archivos":{"hud.json":{"pos":{"x":2,"y":1}}}})", R"({"archivos":{"hud.json":{"pos":{"x":2,"y":1}}}})"},
        {"los mapas de juegos, juego a juego",
         R"({"archivos":{"opciones_lanzar.json":{"juegos":{"a":1,"b":1}}}})",
         R"({"archivos":{"opciones_lanzar.json":{"juegos":{"a":1}}}})",
         R"({"archivos":{"opciones_lanzar.json":{"juegos":{"a":1,"c":3}}}})",
         R"({"archivos":{"opciones_lanzar.json":{"juegos":{"a":1,"b":1,"c":3}}}})"},
        {"una clave quitada aquí no se quita de la nube",
         R"({"archivos":{"hud.json":{"a":1,"b":1}}})", R"({"archivos":{"hud.json":{"a":1,"b":1}}})",
         R"({"archivos":{"hud.json":{"a":1}}})", R"({"archivos":{"hud.json":{"a":1,"b":1}}})"},
        {"1 y 1.0 son distintos", R"({"archivos":{"hud.json":{"a":1}}})", R"({"archivos":{"hud.json":{"a":1}}})",
         R"({"archivos":{"hud.json":{"a":1.0}}})", R"({"archivos":{"hud.json":{"a":1.0}}})"},
        {"sin cambios aquí, la nube manda", R"({"archivos":{"hud.json":{"a":3}}})",
         R"({"archivos":{"hud.json":{"a":1}}})", R"({"archivos":{"hud.json":{"a":1}}})",
         R"({"archivos":{"hud.json":{"a":3}}})"},
    };
    for (const auto& c : casos) {
        // The merge works in place, so destino is a fresh copy of the case's text and holds the
        // result afterwards.
        Json destino = j(c.destino);
        juntar_cambios(destino, j(c.base), j(c.local), {});
        EXPECT_EQ(destino, j(c.esperado)) << c.que;
    }
}

// Pushes a hand-made copy straight through sincronizar_con_nube, without the settings thread.
// Unless a test changes the system, this PC counts as Linux, so its machine part goes to
// configuracion-linux.json.
class Empujar : public MaquinaAjustes {
protected:
    // A copy body as archivos_de_copia gives it.
    static Json copia(const char* archivos) {
        Json c = Json::object();
        c["archivos"] = j(archivos);
        // con_windows travels with the machine part, which is why tests look for it in the
        // per-system file and not in the common one.
        c["con_windows"] = false;
        c["interfaz"] = nullptr;
        return c;
    }
};

// One copy is split in two: general.json goes to the common file and hud.json to the Linux one.
// There was nothing in the cloud to preserve, so no previous version appears. Each base records
// just its own part.
TEST_F(Empujar, primera_subida_crea_los_dos_archivos_sin_anterior) {
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1},"hud.json":{"h":1}})"));
    auto comun = de_nube("configuracion.json");
    auto sistema = de_nube("configuracion-linux.json");
    ASSERT_TRUE(comun && sistema);
    EXPECT_EQ((*comun)["archivos"], j(R"({"general.json":{"a":1}})"));
    EXPECT_EQ((*comun)["sistema"], "linux");  // the system that wrote it
    EXPECT_EQ((*sistema)["archivos"], j(R"({"hud.json":{"h":1}})"));
    EXPECT_EQ((*sistema)["con_windows"], false);
    EXPECT_FALSE(de_nube("configuracion.anterior.json"));
    // Pretty, two blanks.
    EXPECT_NE(nube.contenido("onedrive", "configuracion.json")->find("\n  \"version\""), std::string::npos);
    auto e = estado();
    ASSERT_TRUE(e.base_comun && e.base_sistema);
    EXPECT_EQ((*e.base_comun)["archivos"], j(R"({"general.json":{"a":1}})"));
}

// The common file is shared and names the last system that wrote it, while each system touches
// only its own machine file.
TEST_F(Empujar, cada_sistema_sube_su_parte_de_equipo_a_su_propio_archivo) {
    struct Caso {
        const char* sistema;
        const char* suyo;
        const char* ajeno;
    } casos[] = {
        {"windows", "configuracion-windows.json", "configuracion-linux.json"},
        {"linux", "configuracion-linux.json", "configuracion-windows.json"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sistema);
        nube.vaciar();
        // The bases agreed in the windows round would otherwise carry over into the linux one.
        fijar_estado(configuracion::EstadoNube{});
        como_pc_de(c.sistema);
        const std::string ajeno = R"({"archivos":{"hud.json":{"otro":1}},"con_windows":true})";
        nube.poner("onedrive", c.ajeno, ajeno);
        configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1},"hud.json":{"h":1}})"));
        auto suyo = de_nube(c.suyo);
        ASSERT_TRUE(suyo);
        EXPECT_EQ((*suyo)["sistema"], c.sistema);
        EXPECT_EQ((*suyo)["archivos"], j(R"({"hud.json":{"h":1}})"));
        EXPECT_EQ((*de_nube("configuracion.json"))["sistema"], c.sistema);
        // The other system's PCs keep their own paths and start-up setting.
        EXPECT_EQ(nube.contenido("onedrive", c.ajeno), ajeno);
        EXPECT_EQ(subidas(c.ajeno), 0u);
    }
}

TEST_F(Empujar, un_archivo_que_la_nube_no_tiene_recibe_toda_la_parte_aunque_haya_base) {
    // A base agreed with another file (an earlier version pushed Linux's part to Windows's file),
    // and this PC's own file not in the cloud yet: a change sends the whole part, not just itself.
    configuracion::EstadoNube e;
    e.pendiente = false;
    // Against this base only a has changed, from 1 to 2, so a plain three-way merge into a new
    // file would leave paneles.json out. The base has to be ignored while the target file does not
    // exist.
    e.base_sistema = j(R"({"archivos":{"hud.json":{"a":1},"paneles.json":{"p":1}},"con_windows":false})");
    fijar_estado(e);
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"hud.json":{"a":2},"paneles.json":{"p":1}})"));
    auto suyo = de_nube("configuracion-linux.json");
    ASSERT_TRUE(suyo);
    EXPECT_EQ((*suyo)["archivos"], j(R"({"hud.json":{"a":2},"paneles.json":{"p":1}})"));
    EXPECT_EQ((*suyo)["con_windows"], false);
}

// There is no base yet, so a is added beside the cloud's b and chat.json survives. The previous
// version must be the exact text found before the push, not a reformatted one.
TEST_F(Empujar, primera_subida_conserva_lo_que_solo_tiene_la_nube_y_guarda_la_anterior) {
    const std::string antes = R"({"archivos":{"general.json":{"b":2},"chat.json":{"x":1}}})";
    nube.poner("onedrive", "configuracion.json", antes);
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    EXPECT_EQ((*de_nube("configuracion.json"))["archivos"],
              j(R"({"general.json":{"b":2,"a":1},"chat.json":{"x":1}})"));
    EXPECT_EQ(nube.contenido("onedrive", "configuracion.anterior.json"), antes);
}

// When the local part equals its base there is nothing to push, so not even a download is needed.
// This keeps repeated passes of the settings thread silent.
TEST_F(Empujar, sin_cambios_locales_ni_baja_ni_sube_ni_escribe) {
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    const auto escrito = apoyo::leer(datos() / "configuracion_nube.json");
    const auto antes = nube.peticiones().size();
    fs::remove(datos() / "configuracion_nube.json");
    // The state is read back from the text the first push wrote, so the second pass works from
    // bases that have been through a write and a read. The timestamp is taken after this, or the
    // rewrite itself would look like a change.
    fijar_estado(*nucleo::json::registro_de_texto<configuracion::EstadoNube>(escrito));
    const auto ts = fs::last_write_time(datos() / "configuracion_nube.json");
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    EXPECT_EQ(nube.peticiones().size(), antes);
    EXPECT_EQ(fs::last_write_time(datos() / "configuracion_nube.json"), ts);
}

// The first push agrees a as 1 and b as 1. The other PC then makes b 9 in the cloud, and this one
// makes a 2. Only a differs from the base, so the result is a 2 and b 9, although this PC still
// holds 1 for b.
TEST_F(Empujar, la_clave_cambiada_de_otro_pc_sigue_en_la_nube) {
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"hud.json":{"a":1,"b":1}})"));
    // Another PC changes b.
    auto otra = *de_nube("configuracion-linux.json");
    otra["archivos"]["hud.json"]["b"] = 9;
    en_nube("configuracion-linux.json", otra);
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"hud.json":{"a":2,"b":1}})"));
    EXPECT_EQ((*de_nube("configuracion-linux.json"))["archivos"]["hud.json"], j(R"({"a":2,"b":9})"));
}

// Unreadable content cannot be merged, and replacing it would lose whatever it held. It is left as
// it is, with one line in the log, and it is not copied over the previous version either.
TEST_F(Empujar, un_archivo_danado_ni_se_reemplaza_ni_deja_anterior) {
    nube.poner("onedrive", "configuracion.json", "{roto");
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    EXPECT_EQ(nube.contenido("onedrive", "configuracion.json"), "{roto");
    EXPECT_FALSE(nube.contenido("onedrive", "configuracion.anterior.json"));
    EXPECT_EQ(lineas_con("configuracion.json de la nube está dañado: no se sube").size(), 1u);
    // The other target still goes, and only its base is recorded.
    EXPECT_TRUE(de_nube("configuracion-linux.json"));
    auto e = estado();
    // Leaving this base unset means the common part still counts as not pushed, so a later pass
    // can try it again.
    EXPECT_FALSE(e.base_comun);
    EXPECT_TRUE(e.base_sistema);
}

// The previous version is saved before the new one is uploaded. When that first write is answered
// with a 500 the push of this file stops there, so the cloud's only good copy is never overwritten
// without a backup.
TEST_F(Empujar, si_la_anterior_no_se_guarda_no_se_sube_la_nueva) {
    nube.poner("onedrive", "configuracion.json", R"({"archivos":{}})");
    nube.fallar("PUT", "/v1.0/me/drive/special/approot:/Kestrun/configuracion.anterior.json:/content",
                apoyo::RespuestaFalsa{500, {}, "no"});
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    EXPECT_EQ(nube.contenido("onedrive", "configuracion.json"), R"({"archivos":{}})");
    EXPECT_EQ(lineas_con("no se pudo guardar la anterior de configuracion.json").size(), 1u);
    EXPECT_FALSE(estado().base_comun);
}

// While the user has not chosen, a push could overwrite the very settings being offered, so the
// pass ends before making any request.
TEST_F(Empujar, pendiente_no_hace_nada) {
    configuracion::EstadoNube e;
    e.pendiente = true;
    fijar_estado(e);
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    EXPECT_TRUE(nube.peticiones().empty());
}

// Bases describe what was agreed with one account. If another is linked during the pass, recording
// them would make the new account look already in step with this PC, so the pass writes neither
// the state nor the cloud file.
TEST_F(Empujar, una_cuenta_nueva_durante_la_pasada_no_recibe_bases) {
    // The link lands between the download and the upload of the first target.
    nube.interferir("GET", "/v1.0/me/drive/special/approot:/Kestrun/configuracion.json:/content", "onedrive",
                    "configuracion.json",
                    [this, ctx = nucleo::contexto_compartido()](const std::string& c) {
                        // The context is captured when the callback is registered and put in force
                        // while it runs, so that vincular acts on this test's machine.
                        nucleo::Ambito ambito(ctx);
                        vincular(nube::Ranura::principal, token(Proveedor::onedrive, "acceso", "r", ahora() + 3600));
                        // Returning the same text leaves the cloud file unchanged; the new link is
                        // the only thing that interferes.
                        return c;
                    },
                    true);
    nube.poner("onedrive", "configuracion.json", R"({"archivos":{}})");
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"general.json":{"a":1}})"));
    EXPECT_FALSE(hay_dato("configuracion_nube.json"));
    EXPECT_EQ(nube.contenido("onedrive", "configuracion.json"), R"({"archivos":{}})");
}

// The key is removed from both sides of the merge. Filtering only the local copy would upload
// "vieja" again, since keys that only the cloud has are normally kept.
TEST_F(Empujar, ningun_secreto_sale_ni_se_devuelve) {
    // Another (older) PC left a key in the cloud that must never travel.
    nube.poner("onedrive", "configuracion.json", R"({"archivos":{"chat.json":{"ts_clave":"vieja","t":1}}})");
    configuracion::sincronizar_con_nube(*propio, *ajustes, copia(R"({"chat.json":{"ts_clave":"mia","t":2}})"));
    auto c = nube.contenido("onedrive", "configuracion.json");
    ASSERT_TRUE(c);
    // The search runs over the raw text, so the key would be found at any depth and not just
    // inside chat.json.
    EXPECT_EQ(c->find("ts_clave"), std::string::npos) << *c;
    EXPECT_EQ((*de_nube("configuracion.json"))["archivos"]["chat.json"], j(R"({"t":2})"));
}

}  // namespace
}  // namespace prueba_ajustes_nube
