// nube.json: the account state read, written back, cached and set aside.
#include <sys/stat.h>

#include <regex>

#include "configuracion/copia.hpp"
#include "nucleo/hex.hpp"
#include "maquina.hpp"
#include "supabase/supabase.hpp"

namespace prueba_nube {
namespace {

using namespace std::chrono_literals;

using Local = Maquina;

// These tests drive the cloud state in nube.json from both sides: they read and change it through
// nube::local and nube::bloquear_local, then compare the record in memory with the bytes on disk.
// State reaches disk when a guard calls guardar, or when a read creates or rewrites the file.
// Calling otro_proceso drops what memory held but leaves the temporary folder alone, so whatever
// survives it came from disk. Token cases also swap or break the protection that seals tokens. The
// later tests treat the settings side likewise: what a settings copy may contain, and the state
// kept in configuracion_nube.json.
bool id_valido(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{16}")); }

TEST_F(Local, sin_archivo_se_crea_entero_y_el_equipo_conserva_su_id_en_otra_ejecucion) {
    auto l = nube::local(*propio);
    EXPECT_TRUE(id_valido(l.equipo_id)) << l.equipo_id;
    auto texto = apoyo::leer(ruta_nube());
    // The whole text is compared, so key order, the lack of blanks and the nulls for unset values
    // are part of what is checked. The id differs on each creation and is therefore taken from the
    // record.
    EXPECT_EQ(texto, "{\"token\":null,\"cuenta\":null,\"token_clips\":null,\"cuenta_clips\":null,\"clips_subir\":true,"
                     "\"sincronizar\":true,\"equipo_id\":\"" +
                         l.equipo_id + "\",\"pendientes\":[],\"caducada\":false,\"caducada_clips\":false}");

    // Without this the second read could be answered from the cached record and would prove
    // nothing about the id on disk.
    otro_proceso();
    EXPECT_EQ(nube::local(*propio).equipo_id, l.equipo_id);
    EXPECT_EQ(apoyo::leer(ruta_nube()), texto);
}

// What a file holds and what the record read from it (and written back) is.
TEST_F(Local, contenidos_del_archivo) {
    // Seals a token under another account's protection and returns it in hex, the form a sealed
    // token has in the file. The fixture's own protection cannot open it.
    auto protegido = [](std::string_view cuenta, const Token& t) {
        plataforma::prueba::ProteccionFalsa otra{std::string(cuenta)};
        Json j = t;
        return nucleo::a_hex(*otra.proteger(nucleo::json::escribir(j)));
    };
    const Token t{Proveedor::dropbox, "acc", "ren", 1'760'000'000};
    Json plano = t;
    struct Caso {
        const char* nombre;
        std::string texto;
        // When true, the file must be set aside and comprobar stays null, since the loop calls it
        // only for files that are accepted.
        bool danado;
        std::function<void(const nube::Local&, const Json& reescrito)> comprobar;
    };
    const std::vector<Caso> casos = {
        {"solo un interruptor", R"({"sincronizar": false})", false,
         [](const nube::Local& l, const Json& j) {
             EXPECT_FALSE(l.sincronizar);
             EXPECT_TRUE(l.clips_subir);
             EXPECT_TRUE(id_valido(l.equipo_id));
             // The file came with one key and goes back with all ten, so missing values are filled
             // in and saved by the read itself.
             EXPECT_EQ(j.size(), 10u);
             EXPECT_EQ(j["equipo_id"], l.equipo_id);
             EXPECT_EQ(j["sincronizar"], false);
         }},
        {"token de otro usuario de Windows",
         R"({"token":")" + protegido("otro", t) + R"(","equipo_id":"00112233aabbccdd","caducada":true})", false,
         [](const nube::Local& l, const Json& j) {
             // A token that cannot be opened costs only the token: the file is not counted as
             // damaged, the id and the expired flag stay, and the field is written back as null.
             EXPECT_FALSE(l.token);
             EXPECT_TRUE(l.caducada);
             EXPECT_EQ(l.equipo_id, "00112233aabbccdd");
             EXPECT_TRUE(j["token"].is_null());
         }},
        {"token guardado en claro",
         R"({"token":)" + nucleo::json::escribir(plano) + R"(,"equipo_id":"00112233aabbccdd"})", false,
         [&](const nube::Local& l, const Json& j) {
             ASSERT_TRUE(l.token);
             EXPECT_EQ(l.token->acceso, "acc");
             // A token found in clear is accepted, but the same read writes it back sealed. The
             // type is asserted first because token_guardado gives nothing for a field that isn't
             // a string, and its result is dereferenced next.
             ASSERT_TRUE(j["token"].is_string()) << j.dump();
             EXPECT_EQ(token_guardado(j["token"])->renovar, "ren");
         }},
        {"token de un tipo ajeno", R"({"token":12,"token_clips":"no es hex","equipo_id":"00112233aabbccdd"})", false,
         [](const nube::Local& l, const Json& j) {
             // Token fields are more lenient than the rest: a number or a string that isn't hex
             // just means no token, whereas a number in caducada, further down, gets the whole
             // file set aside.
             EXPECT_FALSE(l.token);
             EXPECT_FALSE(l.token_clips);
             EXPECT_TRUE(j["token"].is_null());
             EXPECT_EQ(l.equipo_id, "00112233aabbccdd");
         }},
        {"pendientes y cuenta como listas",
         R"({"cuenta":["ana",1,2],"pendientes":[["j","c","a"]],"equipo_id":"00112233aabbccdd","otra":1})", false,
         [](const nube::Local& l, const Json& j) {
             ASSERT_TRUE(l.cuenta);
             // Records may also come as lists, read by position: "ana" lands in nombre, and
             // ["j","c","a"] becomes juego_id, carpeta and archivo. They are written back as
             // objects with named keys, and the unknown key "otra" is lost.
             EXPECT_EQ(l.cuenta->nombre, "ana");
             ASSERT_EQ(l.pendientes.size(), 1u);
             EXPECT_EQ(l.pendientes[0].archivo, "a");
             EXPECT_EQ(j["pendientes"], Json::parse(R"([{"juego_id":"j","carpeta":"c","archivo":"a"}])"));
             EXPECT_FALSE(j.contains("otra"));
         }},
        {"clave repetida", R"({"sincronizar":false,"sincronizar":true})", true, nullptr},
        {"tipo erróneo", R"({"caducada":1})", true, nullptr},
        {"cuenta sin un campo", R"({"cuenta":{"nombre":"ana","usado":1}})", true, nullptr},
        {"texto tras el objeto", R"({} x)", true, nullptr},
        {"no es un objeto", R"([true])", true, nullptr},
        {"token con JSON roto", R"({"token":{"proveedor":})", true, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        otro_proceso();
        // Empties the folder so that a file set aside by the previous case can't be mistaken for
        // this one's.
        fs::remove_all(datos());
        apoyo::escribir(ruta_nube(), c.texto);
        // The result is dropped on purpose: the names taken after the read must come from this
        // case alone.
        nucleo::tomar_danados();
        auto l = nube::local(*propio);
        auto apartados = nucleo::tomar_danados();
        if (c.danado) {
            EXPECT_EQ(apartados, std::vector<std::string>{"nube.json"});
            bool apartado = false;
            for (const auto& e : apoyo::entradas(datos()))
                if (e.rfind("nube.json.dañado-", 0) == 0) apartado = apoyo::leer(datos() / e) == c.texto;
            EXPECT_TRUE(apartado) << "the damaged file is kept aside as it was";
            // After damage the state starts afresh with a new id, and that id must already be in
            // the replacement file, or the next run would get a different one.
            EXPECT_TRUE(id_valido(l.equipo_id));
            EXPECT_EQ(archivo_nube()["equipo_id"], l.equipo_id);
        } else {
            EXPECT_TRUE(apartados.empty());
            c.comprobar(l, archivo_nube());
        }
    }
}

// A file that exists but cannot be read is never replaced: no defaults written, none kept, the
// machine's identity untouched; the next access reads it again.
TEST_F(Local, archivo_ilegible_no_se_sustituye_ni_se_recuerda) {
    fs::create_directories(ruta_nube());  // reading a folder fails, and not as "missing"
    // Waits are counted on the fake clock, so the retries add up to 3 x 150 = 450 ms without the
    // test really sleeping.
    auto antes = reloj->dormido();
    auto a = nube::local(*propio);
    EXPECT_EQ(reloj->dormido() - antes, 450ms) << "three more reads, 150 ms apart";
    EXPECT_FALSE(lineas_con("no se puede leer").empty());
    {
        // Even an explicit save must leave the path alone, because the record being saved was
        // never read from the file.
        auto b = nube::bloquear_local(*propio);
        b->sincronizar = false;
        b.guardar();
    }
    EXPECT_TRUE(fs::is_directory(ruta_nube()));

    fs::remove(ruta_nube());
    apoyo::escribir(ruta_nube(), R"({"equipo_id":"0123456789abcdef","sincronizar":false})");
    // No otro_proceso comes before this read: the same run has to notice the file, which shows
    // that the defaults handed out earlier were not cached.
    auto l = nube::local(*propio);
    EXPECT_EQ(l.equipo_id, "0123456789abcdef");
    EXPECT_FALSE(l.sincronizar);
    // The id given while the file was unreadable was a passing one; the id in the file wins as
    // soon as it can be read.
    EXPECT_NE(a.equipo_id, l.equipo_id);
}

TEST_F(Local, solo_el_usuario_puede_leer_el_archivo) {
    apoyo::escribir(ruta_nube(), R"({"equipo_id":"0123456789abcdef"})");
    ::chmod(ruta_nube().c_str(), 0644);
    (void)nube::local(*propio);
    struct stat st {};
    ASSERT_EQ(::stat(ruta_nube().c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type that st_mode also carries.
    // Reading a file left at 0644 is enough to bring it to 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::remove(ruta_nube());
    // Forgets the cached record, so this read meets a missing file and has to create it with the
    // narrow mode from the start.
    otro_proceso();
    (void)nube::local(*propio);
    ASSERT_EQ(::stat(ruta_nube().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Local, un_token_que_no_se_puede_cifrar_vive_solo_esta_ejecucion_con_un_aviso_en_todo_el_proceso) {
    proteccion->fallar_con("sin llavero");
    const Token t{Proveedor::google, "secreto-acceso", "secreto-renovar", 1'760'000'000};
    // Three failing saves, each with a different account figure, so that one warning for all of
    // them is a real result and not the effect of saving once.
    for (int i = 0; i < 3; ++i) {
        auto b = nube::bloquear_local(*propio);
        b->token = t;
        b->cuenta = supabase::Cuenta{"ana", static_cast<std::uint64_t>(i), 9};
        b.guardar();
    }
    auto texto = apoyo::leer(ruta_nube());
    // Both token strings contain "secreto", so one search covers the access and the renewal parts.
    EXPECT_EQ(texto.find("secreto"), std::string::npos) << texto;
    EXPECT_TRUE(archivo_nube()["token"].is_null());
    // The file holds null, yet this run still has the token: the copy in memory must not be
    // replaced by what was written.
    ASSERT_TRUE(nube::local(*propio).token);
    EXPECT_EQ(nube::local(*propio).token->acceso, "secreto-acceso");
    EXPECT_EQ(lineas_con("[nube]").size(), 1u);
    for (const auto& l : lineas) EXPECT_EQ(l.find("secreto"), std::string::npos) << l;
    // Besides the log line, one failure with the reason given by the protection is left pending in
    // the data folder.
    auto fallos = supabase::leer_fallos_pendientes(datos());
    ASSERT_EQ(fallos.size(), 1u);
    EXPECT_NE(fallos[0].mensaje.find("sin llavero"), std::string::npos);

    otro_proceso();
    EXPECT_FALSE(nube::local(*propio).token) << "the next run signs in again";
}

TEST_F(Local, nube_json_nunca_entra_en_una_copia_de_ajustes) {
    const Token t{Proveedor::onedrive, "acceso-secreto", "renovar-secreto", 1'760'000'000};
    {
        auto b = nube::bloquear_local(*propio);
        b->token = t;
        b.guardar();
    }
    apoyo::escribir(datos() / "general.json", R"({"bandeja":true})");
    auto copia = configuracion::archivos_de_copia([] { return 8u; });
    ASSERT_TRUE(copia);
    auto texto = nucleo::json::escribir(*copia);
    EXPECT_EQ(texto.find("nube.json"), std::string::npos);
    // The id is searched for as well as the file name, in case the contents got into the copy
    // under another key.
    EXPECT_EQ(texto.find(nube::local(*propio).equipo_id), std::string::npos);
    EXPECT_FALSE(configuracion::archivo_de_la_copia("nube.json"));
}

TEST_F(Local, configuracion_nube_se_escribe_compacta_y_se_lee_igual) {
    configuracion::EstadoNube e;
    e.pendiente = true;
    // base_sistema is left unset to show that it is written as null and comes back empty.
    e.base_comun = Json{{"archivos", Json::object()}};
    ASSERT_TRUE(nube::guardar_configuracion_nube(*propio->ajustes, e));
    EXPECT_EQ(apoyo::leer(datos() / "configuracion_nube.json"),
              R"({"pendiente":true,"base_comun":{"archivos":{}},"base_sistema":null})");
    auto leido = configuracion::leer_estado_nube(*propio->ajustes, *ajustes, false);
    EXPECT_TRUE(leido.pendiente);
    EXPECT_EQ(leido.base_comun, e.base_comun);
    EXPECT_FALSE(leido.base_sistema);
}

// The state is kept between reads; each write here is seen by the next read, even two writes of
// the same size in the same instant (only the fingerprint could miss those).
TEST_F(Local, configuracion_nube_guardada_se_lee_nueva_aunque_se_guarde_lo_leido) {
    configuracion::EstadoNube e;
    // The third round writes the same contents as the first, after something different in between,
    // so an answer kept from an earlier round would show up as a wrong value.
    for (bool pendiente : {true, false, true}) {
        e.pendiente = pendiente;
        e.base_comun = Json{{"archivos", Json{{"hud.json", Json{{"escala", pendiente ? 2 : 3}}}}}};
        ASSERT_TRUE(nube::guardar_configuracion_nube(*propio->ajustes, e));
        EXPECT_EQ(configuracion::estado_nube(*propio->ajustes, *ajustes, false)->pendiente, pendiente);
        EXPECT_EQ(configuracion::estado_nube(*propio->ajustes, *ajustes, false)->base_comun, e.base_comun);
    }
    EXPECT_EQ(configuracion::estado_nube(*propio->ajustes, *ajustes, false), configuracion::estado_nube(*propio->ajustes, *ajustes, false)) << "an unchanged file is parsed once";
}

TEST_F(Local, olvidar_la_sincronizacion_de_ajustes_vacia_el_recuerdo) {
    {
        // The inner block releases this guard before the call that clears the same record.
        auto g = nube::bloquear_sincronizacion_ajustes(*propio);
        g->documento = Json{{"a", 1}};
        g->bajado = 5;
        g->subido = 6;
    }
    nube::olvidar_sincronizacion_ajustes(*propio);
    auto g = nube::bloquear_sincronizacion_ajustes(*propio);
    EXPECT_FALSE(g->documento);
    EXPECT_EQ(g->bajado, 0u);
    EXPECT_EQ(g->subido, 0u);
}

// The key that seals the tokens cannot be used for one start (made readable by others, moved
// away): the link is neither dropped nor rewritten, the user hears of it, and the next start with
// the key back has the account again.
TEST_F(Local, una_clave_inutilizable_no_borra_la_conexion) {
    const fs::path clave = tmp / "local" / "clave_proteccion";
    // Starts a run with the key file protection in place of the double. The events are cleared by
    // hand because otro_proceso keeps those already captured, and each case counts only its own.
    auto arrancar = [&] {
        otro_proceso();
        eventos.clear();
        plataforma::fijar_proteccion(plataforma::proteccion_con_clave(clave));
    };
    arrancar();
    {
        auto b = nube::bloquear_local(*propio);
        b->token = token(Proveedor::dropbox, "acc", "ren", 1'760'000'000);
        b->cuenta = supabase::Cuenta{"ana@ejemplo.es", 1, 2};
        b.guardar();
    }
    // Everything below relies on a sealed token being on disk; with a null there, nothing would be
    // left to lose.
    ASSERT_TRUE(archivo_nube()["token"].is_string());

    struct Caso {
        const char* nombre;
        // The repair has to undo the damage completely, since the next case starts from the same
        // key file.
        std::function<void()> estropear, arreglar;
    };
    const Caso casos[] = {
        {"legible por otros", [&] { fs::permissions(clave, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add); },
         [&] { fs::permissions(clave, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace); }},
        {"movida a otro sitio", [&] { fs::rename(clave, tmp / "apartada"); }, [&] { fs::rename(tmp / "apartada", clave); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every run that reads the link writes it back sealed afresh: the bytes of this moment.
        const std::string guardado = apoyo::leer(ruta_nube());
        // The key is spoiled before the start, so the new run never gets to use it.
        c.estropear();
        arrancar();
        EXPECT_FALSE(nube::local(*propio).token);
        // A change made in this run is not saved over the file either.
        {
            auto b = nube::bloquear_local(*propio);
            b->sincronizar = false;
            b.guardar();
        }
        // Byte for byte the same file, unlike a token sealed by another user, which is written
        // back as null. Here the key may return, so neither the read nor the save may touch the
        // link.
        EXPECT_EQ(apoyo::leer(ruta_nube()), guardado);
        const auto ev = eventos_nube();
        // One event for the run, although it both read the state and tried to save it.
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0]["error"], "No se puede usar la clave que protege tu cuenta de la nube. La conexión se conserva y "
                                  "se vuelve a probar al abrir Kestrun de nuevo.");

        c.arreglar();
        arrancar();
        const auto l = nube::local(*propio);
        ASSERT_TRUE(l.token);
        EXPECT_EQ(l.token->acceso, "acc");
        EXPECT_EQ(l.cuenta->nombre, "ana@ejemplo.es");
        EXPECT_TRUE(eventos_nube().empty());
    }
}

}  // namespace
}  // namespace prueba_nube
