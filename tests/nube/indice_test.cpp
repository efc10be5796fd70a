// The shared sync index: its file form, the versioned read with recovery, the update cycle with
// conflicts from another machine (scripted in the fake, and two real threads), machine
// registration and pins.
#include <thread>

#include "maquina.hpp"
#include "nube/indice.hpp"
#include "nucleo/http.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;
using nucleo::Resultado;

// The name by which the fake knows each provider's account. The return after the switch covers a
// value outside the three listed.
const char* clave_de(Proveedor p) {
    switch (p) {
        case Proveedor::google: return "google";
        case Proveedor::onedrive: return "onedrive";
        case Proveedor::dropbox: return "dropbox";
    }
    return "";
}

// Another machine's change: a pin of its own added to whatever the file holds now. With
// `sin`, that machine had read the file before this one's write, which it then overwrites.
std::function<std::string(const std::string&)> otro_fija(std::string archivo, std::string sin = {}) {
    // Captured by value because the function runs later, from inside the fake, when the arguments
    // of otro_fija are gone.
    return [archivo, sin](const std::string& actual) {
        // Empty text means that there is no file yet, so the other machine starts from an empty
        // index.
        auto i = actual.empty() ? pv::Indice{} : *nube::analizar_indice(actual);
        if (!sin.empty()) std::erase(i.fijadas["juego"], sin);
        // Added without looking for a repeat, so running it again with the same name still changes
        // the file and causes a new conflict.
        i.fijadas["juego"].push_back(archivo);
        return *nube::serializar_indice(i);
    };
}

// Inside these tests plain Indice is the fixture itself, which is why the index type is written
// pv::Indice.
class Indice : public Maquina {
protected:
    pv::Sesion sesion(Proveedor p, const std::string& acceso = "acceso") {
        auto actuales = nube.accesos(clave_de(p));
        // The account is set up only if this access is not there yet, so a second session for it
        // leaves the existing account as it was.
        if (std::find(actuales.begin(), actuales.end(), acceso) == actuales.end()) nube.cuenta(clave_de(p), acceso, "r");
        pv::Sesion s;
        s.token = token(p, acceso, "r", static_cast<std::uint64_t>(ahora() + 3600));
        return s;
    }
    // Returns the index the cloud holds, and fails the test if it is missing or damaged. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value; the
    // empty index lets the test run on to its other checks.
    pv::Indice remoto(Proveedor p) {
        auto t = nube.contenido(clave_de(p), "sincronizacion.json");
        EXPECT_TRUE(t);
        auto i = nube::analizar_indice(t.value_or(""));
        EXPECT_TRUE(i) << i.mensaje();
        return i ? *i : pv::Indice{};
    }
    // The conditional write's route for a provider, where another machine is made to cut in.
    std::pair<std::string, std::string> escritura(Proveedor p) {
        switch (p) {
            case Proveedor::onedrive:
                return {"PUT", "/v1.0/me/drive/special/approot:/Kestrun/sincronizacion.json:/content"};
            // Right after this machine's read (the plain upload of the previous version shares
            // the write's route).
            case Proveedor::dropbox: return {"POST", "/2/files/download"};
            case Proveedor::google: break;
        }
        // Drive's write goes to the file's id, not to a path, so the file must already exist when
        // this is called; otherwise the pair comes back empty.
        for (auto& i : nube.drive_items())
            if (i.nombre == "sincronizacion.json") return {"PATCH", "/upload/drive/v3/files/" + i.id};
        return {};
    }
};

// ---- the file ---------------------------------------------------------------------------------

TEST_F(Indice, el_archivo_se_escribe_en_su_forma_y_se_lee_igual) {
    pv::Indice i;
    // Inserted in reverse on purpose: the text below lists aaaa first, as machines are written in
    // order of their id.
    i.equipos["bbbb"] = {"Portátil", 20};
    i.equipos["aaaa"] = {"Sobremesa", 10};
    i.juegos["g1"] = {"2024-03-01 10-00-00.zip", "Juego", 30, "aaaa", "Sobremesa", 99};
    i.huecos["g1"] = {"Juego", {{2, "Final", 40, 5, "bbbb", "Portátil"}}, {{3, 50}}};
    i.fijadas["g1"] = {"a.zip"};
    auto texto = nube::serializar_indice(i);
    ASSERT_TRUE(texto);
    // Compared character by character, with the order of the keys and the indentation, and with no
    // line break at the end. A deletion mark is written as a pair, slot and time, not as an
    // object.
    EXPECT_EQ(*texto, R"({
  "version": 1,
  "equipos": {
    "aaaa": {
      "nombre": "Sobremesa",
      "visto": 10
    },
    "bbbb": {
      "nombre": "Portátil",
      "visto": 20
    }
  },
  "juegos": {
    "g1": {
      "archivo": "2024-03-01 10-00-00.zip",
      "carpeta": "Juego",
      "fecha": 30,
      "equipo": "aaaa",
      "equipo_nombre": "Sobremesa",
      "tamano": 99
    }
  },
  "huecos": {
    "g1": {
      "carpeta": "Juego",
      "lista": [
        {
          "n": 2,
          "nombre": "Final",
          "fecha": 40,
          "tamano": 5,
          "equipo": "bbbb",
          "equipo_nombre": "Portátil"
        }
      ],
      "borrados": [
        [
          3,
          50
        ]
      ]
    }
  },
  "fijadas": {
    "g1": [
      "a.zip"
    ]
  }
})");
    auto leido = nube::analizar_indice(*texto);
    ASSERT_TRUE(leido) << leido.mensaje();
    // Writing it again and comparing the text covers each written field at once, so one lost in
    // reading would show.
    EXPECT_EQ(*nube::serializar_indice(*leido), *texto);
    // Empty sections are still written, and a new index carries version 1.
    EXPECT_EQ(*nube::serializar_indice(pv::Indice{}),
              "{\n  \"version\": 1,\n  \"equipos\": {},\n  \"juegos\": {},\n  \"huecos\": {},\n  \"fijadas\": {}\n}");
}

TEST_F(Indice, lo_que_no_cumple_la_forma_es_un_archivo_danado) {
    struct Caso {
        const char* texto;
        bool vale;
    };
    // Unknown keys and trailing blanks are accepted, so a file with extra sections can still be
    // read. A wrong type, text after the object or a repeated key is damage. 4294967296 is one
    // more than 32 unsigned bits can hold, and [1] is a deletion mark without its time.
    for (const auto& c : std::vector<Caso>{
             {"{}", true},
             {"{\"otra\": [1, {}], \"version\": 7}  \n", true},
             {"", false},
             {"{} x", false},
             {"[]", false},
             {"{\"version\": -1}", false},
             {"{\"version\": 4294967296}", false},
             {"{\"equipos\": {\"a\": {\"nombre\": 5}}}", false},
             {"{\"huecos\": {\"g\": {\"lista\": [{\"n\": 1, \"n\": 2}]}}}", false},
             {"{\"huecos\": {\"g\": {\"borrados\": [[1]]}}}", false},
             {"{\"fijadas\": {\"g\": [1]}}", false},
             {"{\"juegos\": {\"g\": {\"fecha\": 1.5}}}", false},
         }) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(static_cast<bool>(nube::analizar_indice(c.texto)), c.vale);
    }
    // A file without a version reads as 0, unlike a new index, which is written with 1.
    EXPECT_EQ(nube::analizar_indice("{}")->version, 0u);
}

// A hostile index of 200,000 machines, or one larger than any real index, is damaged: it is
// refused before it is held whole, and the previous version is used instead.
TEST_F(Indice, un_indice_desmesurado_es_un_archivo_danado) {
    // Builds the text by hand with n different ids of 16 hexadecimal digits, so sizes beyond the
    // limit can be made without going through the index type.
    auto con_equipos = [](std::size_t n) {
        std::string t = "{\"equipos\": {";
        for (std::size_t k = 0; k < n; ++k) t += fmt::format("{}\"{:016x}\": {{\"nombre\": \"E\", \"visto\": 1}}", k ? "," : "", k);
        return t + "}}";
    };
    EXPECT_TRUE(nube::analizar_indice(con_equipos(1'000)));
    // The limit lies exactly here: 1,000 machines are read and one more is refused.
    EXPECT_FALSE(nube::analizar_indice(con_equipos(1'001)));
    const std::string enorme = con_equipos(200'000);
    EXPECT_FALSE(nube::analizar_indice(enorme));
    // 9 shifted by 20 is 9,437,184 bytes, all under a key that would otherwise be ignored, so the
    // refusal comes from the size of the text and not from a count.
    EXPECT_FALSE(nube::analizar_indice("{\"otra\": \"" + std::string(std::size_t{9} << 20, 'x') + "\"}"));

    auto s = sesion(Proveedor::dropbox);
    pv::Indice bueno;
    bueno.fijadas["g"] = {"viejo.zip"};
    nube.poner("dropbox", "sincronizacion.json", enorme);
    nube.poner("dropbox", "sincronizacion.anterior.json", *nube::serializar_indice(bueno));
    // A plain read recovers too: the oversized file is treated like any damaged one and the
    // previous version answers.
    auto r = nube::leer_indice(s);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fijadas["g"], std::vector<std::string>{"viejo.zip"});
}

// ---- the versioned read and the cycle -----------------------------------------------------------

TEST_F(Indice, la_nube_vacia_crea_el_indice_sin_version_anterior) {
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave_de(p));
        auto s = sesion(p);
        // With no file in the cloud the function receives an empty index; what it leaves there is
        // what gets written.
        auto r = nube::actualizar_indice(s, [](pv::Indice& i) -> Resultado<bool> {
            i.fijadas["g"] = {"a.zip"};
            return true;
        });
        ASSERT_TRUE(r) << r.mensaje();
        auto i = remoto(p);
        EXPECT_EQ(i.version, 1u);
        EXPECT_EQ(i.fijadas["g"], std::vector<std::string>{"a.zip"});
        // There was nothing to keep, and an empty previous version would later pass for a good one
        // to recover from.
        EXPECT_FALSE(nube.contenido(clave_de(p), "sincronizacion.anterior.json"));
    }
    // OneDrive is asked to create the file only if it is still absent.
    auto puts = nube.peticiones("/v1.0/me/drive/special/approot:/Kestrun/sincronizacion.json:/content");
    ASSERT_EQ(puts.size(), 1u);
    // Without it, a file created by another machine between the read and this write would be
    // replaced and its changes lost.
    EXPECT_NE(puts[0].consulta.find("conflictBehavior=fail"), std::string::npos);
}

TEST_F(Indice, un_indice_vacio_se_lee_como_version_0_y_se_guarda_la_anterior) {
    auto s = sesion(Proveedor::dropbox);
    // A valid index with nothing in it, not a damaged one, so no recovery takes place.
    nube.poner("dropbox", "sincronizacion.json", "{}");
    ASSERT_TRUE(nube::fijar_en_indice(s, "g", "a.zip", true));
    // The version read is the version written: changing the index does not raise it.
    EXPECT_EQ(remoto(Proveedor::dropbox).version, 0u);
    auto anterior = nube.contenido("dropbox", "sincronizacion.anterior.json");
    ASSERT_TRUE(anterior);
    // The copy kept is the index as read and written again, with its empty sections, and not the
    // original two characters.
    EXPECT_EQ(*anterior, *nube::serializar_indice(*nube::analizar_indice("{}")));
}

TEST_F(Indice, un_indice_danado_se_recupera_de_la_version_anterior_sin_tocarla) {
    auto s = sesion(Proveedor::onedrive);
    pv::Indice bueno;
    bueno.fijadas["g"] = {"viejo.zip"};
    auto texto_bueno = *nube::serializar_indice(bueno);
    nube.poner("onedrive", "sincronizacion.json", "esto no es json");
    nube.poner("onedrive", "sincronizacion.anterior.json", texto_bueno);
    // The change is made on top of the previous version, so the new pin joins the old one and the
    // main file becomes good again.
    auto r = nube::fijar_en_indice(s, "g", "nuevo.zip", true);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(remoto(Proveedor::onedrive).fijadas["g"], (std::vector<std::string>{"viejo.zip", "nuevo.zip"}));
    // Normally a write first keeps the file it replaces. Here that would put the damaged text over
    // the only good copy.
    EXPECT_EQ(nube.contenido("onedrive", "sincronizacion.anterior.json"), texto_bueno);
    EXPECT_EQ(lineas_con("sincronizacion.json dañado: se usa sincronizacion.anterior.json").size(), 1u);
}

TEST_F(Indice, sin_version_anterior_buena_falla_con_el_mensaje_y_no_escribe_nada) {
    const std::string mensaje =
        "El archivo sincronizacion.json de tu nube está dañado: no se ha subido nada para no perder lo que apunta. "
        "Bórralo de la carpeta de Kestrun en tu nube y se creará de nuevo.";
    // Without a previous version, and with one that is damaged as well: both must end in the same
    // message.
    for (std::optional<std::string> anterior : {std::optional<std::string>(), std::optional<std::string>("{roto")}) {
        nube.vaciar();
        auto s = sesion(Proveedor::onedrive);
        // The repeated key is what makes it damaged. A reader that took the last value would
        // accept it and write over it.
        nube.poner("onedrive", "sincronizacion.json", "{\"version\": 1, \"version\": 2}");
        if (anterior) nube.poner("onedrive", "sincronizacion.anterior.json", *anterior);
        auto r = nube::fijar_en_indice(s, "g", "a.zip", true);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), mensaje);
        // Left byte for byte as it was, so whatever it still holds can be recovered by hand.
        EXPECT_EQ(nube.contenido("onedrive", "sincronizacion.json"), "{\"version\": 1, \"version\": 2}");
        EXPECT_EQ(nube.peticiones("/v1.0/me/drive/special/approot:/Kestrun/sincronizacion.json:/content").size(), 1u)
            << "one read, no write";
    }
}

TEST_F(Indice, cuatro_conflictos_y_al_quinto_escribe_sin_perder_el_cambio_del_otro) {
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave_de(p));
        nube.vaciar();
        auto s = sesion(p);
        // The file has to exist first: this is the update of a known version, not the creation,
        // and Drive's route needs its id.
        nube.poner(clave_de(p), "sincronizacion.json", *nube::serializar_indice(pv::Indice{}));
        auto [metodo, camino] = escritura(p);
        // Drive cannot refuse a write: the other machine, which read before ours, lands right
        // after it.
        const bool google = p == Proveedor::google;
        // One change for each of the first four attempts, which leaves the fifth free. On Drive
        // our write succeeds and is then overwritten without mio.zip, so the loss can be noticed
        // only by reading the file again afterwards.
        for (int n = 0; n < 4; ++n)
            nube.interferir(metodo, camino, clave_de(p), "sincronizacion.json",
                            otro_fija("otro" + std::to_string(n) + ".zip", google ? "mio.zip" : ""),
                            google || p == Proveedor::dropbox);
        // The clock adds up all the time slept, so the wait of this round is the difference.
        auto antes = reloj->dormido();
        auto r = nube::fijar_en_indice(s, "juego", "mio.zip", true);
        ASSERT_TRUE(r) << r.mensaje();
        auto fijadas = remoto(p).fijadas["juego"];
        // The order of the pins depends on which write landed first, which is not what is being
        // checked.
        std::sort(fijadas.begin(), fijadas.end());
        EXPECT_EQ(fijadas, (std::vector<std::string>{"mio.zip", "otro0.zip", "otro1.zip", "otro2.zip", "otro3.zip"}));
        auto espera = reloj->dormido() - antes;
        // The wait after failed attempt n lies between 400n and 400n + 799 ms: 400 to 1199, 800 to
        // 1599, 1200 to 1999 and 1600 to 2399. The four together make 4000 to 7196. The varying
        // part keeps two machines from colliding again in step.
        EXPECT_GE(espera, std::chrono::milliseconds{400 + 800 + 1200 + 1600});
        EXPECT_LE(espera, std::chrono::milliseconds{1199 + 1599 + 1999 + 2399});
    }
}

TEST_F(Indice, cinco_conflictos_dan_el_mensaje_sin_una_sexta_lectura) {
    auto s = sesion(Proveedor::onedrive);
    nube.poner("onedrive", "sincronizacion.json", *nube::serializar_indice(pv::Indice{}));
    auto [metodo, camino] = escritura(Proveedor::onedrive);
    // Six conflicts for five attempts, so a further attempt would also collide instead of passing
    // unnoticed.
    nube.interferir(metodo, camino, "onedrive", "sincronizacion.json", otro_fija("otro.zip"), false, 6);
    auto r = nube::fijar_en_indice(s, "juego", "mio.zip", true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Otro equipo está cambiando tu nube a la vez: se volverá a intentar más tarde.");
    int lecturas = 0;
    // Only the GETs are added up, as the refused writes share this start of the path. Five means
    // that the last refusal ends the cycle without reading again.
    for (auto& p : nube.peticiones("/v1.0/me/drive/special/approot:/Kestrun/sincronizacion.json:"))
        lecturas += p.metodo == "GET";
    EXPECT_EQ(lecturas, 5);
}

TEST_F(Indice, dos_equipos_a_la_vez_no_pierden_ningun_cambio) {
    // Drive is left out because it cannot refuse a write made from an old read, so two real
    // writers could still overwrite each other there.
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox}) {
        SCOPED_TRACE(clave_de(p));
        nube.vaciar();
        // Set up before the threads start, so neither finds the account missing.
        nube.cuenta(clave_de(p), "acceso", "r");
        auto trabajo = [&](std::string equipo) {
            // One session per thread: the cloud's file is what the two are meant to compete for,
            // not a shared session.
            pv::Sesion s;
            s.token = token(p, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
            for (int n = 0; n < 6; ++n) {
                auto archivo = equipo + std::to_string(n) + ".zip";
                // A caller whose five attempts all collided tries again later, as the save flows do.
                bool hecho = false;
                // Each call already makes up to five attempts of its own; this loop stands for the
                // later tries, and its limit keeps a real fault from hanging the test.
                for (int vez = 0; vez < 50 && !hecho; ++vez) hecho = nube::fijar_en_indice(s, "juego", archivo, true).ok();
                EXPECT_TRUE(hecho) << archivo;
            }
        };
        std::thread a(apoyo::en_este_contexto(trabajo), "a"), b(apoyo::en_este_contexto(trabajo), "b");
        a.join();
        b.join();
        // Six files from each machine, a0 to a5 and b0 to b5. Fewer would mean that one write had
        // replaced the other's.
        EXPECT_EQ(remoto(p).fijadas["juego"].size(), 12u);
    }
}

// ---- machines and pins ---------------------------------------------------------------------------

TEST_F(Indice, el_equipo_numero_100_se_rechaza_con_los_nombres_de_los_demas) {
    pv::Indice i;
    // Inserted from 99 down to 1. The ids are padded to 16 digits, so their order as text is that
    // of the numbers and the message begins with E1, E2, E3.
    for (int n = 0; n < 99; ++n) i.equipos[fmt::format("{:016x}", 99 - n)] = {"E" + std::to_string(99 - n), 1};
    auto r = nube::registrar_equipo(i, "ffffffffffffffff", 99, 500);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.mensaje().starts_with("Kestrun sincroniza hasta 99 equipos y ya están E1, E2, E3,")) << r.mensaje();
    EXPECT_TRUE(r.mensaje().ends_with("E99. Quita uno en Savevyr → Nube para usar este.")) << r.mensaje();
    // The refused machine must not be left in the index, or the next try would find it there and
    // let it in.
    EXPECT_EQ(i.equipos.size(), 99u);

    // A machine already there is refreshed, not refused.
    fijar_variables({{"COMPUTERNAME", "  Sobremesa  "}});
    // Id 5 is already registered, so the full list does not matter: its name and the time it was
    // last seen are renewed and the count stays at 99.
    ASSERT_TRUE(nube::registrar_equipo(i, fmt::format("{:016x}", 5), 99, 500));
    EXPECT_EQ(i.equipos[fmt::format("{:016x}", 5)].nombre, "Sobremesa");
    EXPECT_EQ(i.equipos[fmt::format("{:016x}", 5)].visto, 500u);
}

TEST_F(Indice, un_nombre_de_equipo_en_blanco_es_este_equipo) {
    // Trimming leaves nothing, which is treated as having no name, so the list of machines never
    // shows a blank one.
    fijar_variables({{"COMPUTERNAME", "   "}});
    EXPECT_EQ(nube::nombre_equipo(), "Este equipo");
}

TEST_F(Indice, fijar_dos_veces_o_quitar_lo_que_no_esta_no_escribe) {
    auto s = sesion(Proveedor::dropbox);
    ASSERT_TRUE(nube::fijar_en_indice(s, "g", "a.zip", true));
    // Counts each upload, the kept previous version included, so it stays still only if the whole
    // cycle wrote nothing.
    auto escrituras = [&] { return nube.peticiones("/2/files/upload").size(); };
    auto tras_primera = escrituras();
    // Pinned already; then a machine that was never registered, and an unpin in a game without
    // pins. Each call succeeds, because the index already is as asked.
    ASSERT_TRUE(nube::fijar_en_indice(s, "g", "a.zip", true));
    ASSERT_TRUE(nube::quitar_equipo_de_indice(s, "0123456789abcdef"));
    ASSERT_TRUE(nube::fijar_en_indice(s, "otro", "a.zip", false));
    EXPECT_EQ(escrituras(), tras_primera);
    auto r = nube::fijar_en_indice(s, "g", "a.zip", false);
    ASSERT_TRUE(r);
    // Removing the last pin removes the game's key too, so no empty list stays behind. The index
    // returned and the one in the cloud must agree on that.
    EXPECT_FALSE(r->fijadas.count("g"));
    EXPECT_FALSE(remoto(Proveedor::dropbox).fijadas.count("g"));
}

}  // namespace
}  // namespace prueba_nube
