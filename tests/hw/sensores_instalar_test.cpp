/*
 * Tests how the sensor service is reported, installed and removed. A reading becomes a status and
 * then JSON, while activar and quitar pass a fixed shell script through an elevation step that the
 * fixture can answer or run for real. The simple tests return a chosen exit code and check the
 * message. Those that need root run the script in a private mount namespace where the system
 * folders are fixture folders, then inspect what was left there. Without root or unshare they are
 * skipped.
 */
#include "hw/sensores_instalar.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/servicios_falsos.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace si = sensores_instalar;

TEST(SensoresEstado, estado_de_una_lectura) {
    auto datos = [](const char* texto) { return *sensores::leer_datos(texto); };
    // A fragment with no outer braces, appended to each opened object below just before its
    // closing brace.
    const char* placa = R"("placa":{"chip":"nct6798","control":true})";
    struct Caso {
        const char* que;
        std::optional<sensores::Datos> d;
        const char* json;
    };
    // With 17 as the carried version, 12 and 13 ask for an update and 17 does not. Fan control
    // needs more than a driven board: of these rows only version 13 has it, while version 12, a
    // block or a missing driver turns it off. With no answer at all the version is null and no
    // update is offered.
    const Caso casos[] = {
        {"no answer", std::nullopt,
         R"({"tienda":false,"compatible":true,"activo":false,"pawnio":false,"version":null,"incluida":17,)"
         R"("actualizar":false,"bloqueado":null,"cpu":null,"ventiladores":false})"},
        {"version 12 with a driven board", datos((std::string(R"({"version":12,"pawnio":true,)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":true,"version":12,"incluida":17,)"
         R"("actualizar":true,"bloqueado":null,"cpu":null,"ventiladores":false})"},
        {"version 13 with a driven board", datos((std::string(R"({"version":13,"pawnio":true,)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":true,"version":13,"incluida":17,)"
         R"("actualizar":true,"bloqueado":null,"cpu":null,"ventiladores":true})"},
        {"paused by an anti-cheat",
         datos((std::string(R"({"version":17,"pawnio":true,"bloqueado":"antitrampas",)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":true,"version":17,"incluida":17,)"
         R"("actualizar":false,"bloqueado":"antitrampas","cpu":null,"ventiladores":false})"},
        {"no sensor driver", datos((std::string(R"({"version":17,"pawnio":false,)") + placa + "}").c_str()),
         R"({"tienda":false,"compatible":true,"activo":true,"pawnio":false,"version":17,"incluida":17,)"
         R"("actualizar":false,"bloqueado":null,"cpu":null,"ventiladores":false})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // The whole text is compared, so key order and explicit nulls are part of what is checked.
        EXPECT_EQ(nucleo::json::escribir(si::a_json(si::de_datos(c.d, false))), c.json);
    }
    EXPECT_EQ(si::a_json(si::de_datos(std::nullopt, true))["tienda"], true);
}

// Answers from plain fields, so a test can change what the application sees between two calls.
class EntornoFalso final : public si::Entorno {
public:
    bool es_tienda = false;
    bool a_la_vista = true;
    si::Imagen img;
    bool tienda() override { return es_tienda; }
    bool principal_a_la_vista() override { return a_la_vista; }
    si::Imagen imagen() override { return img; }
};

// Member order matters. The context and the folder paths are built from tmp, and the two
// references point into maquina, so both must be declared first. Destruction runs backwards, so
// the scope ends before the context and the folder goes after both.
struct Montaje {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<nucleo::Contexto> ctx = nucleo::Contexto::crear(tmp.ruta());
    nucleo::Ambito ambito{ctx};
    nucleo::reloj::Falso& reloj = maquina.reloj();
    plataforma::prueba::ElevacionFalsa& elevacion = maquina.elevacion();
    EntornoFalso entorno;
    si::Guardado guardado;
    gpu_extra::Memoria lecturas;
    // The system folders the administrator's run sees, each a fixture folder of root's.
    fs::path systemd = tmp / "sistema" / "systemd";
    fs::path polkit = tmp / "sistema" / "polkit-1";
    fs::path lib = tmp / "sistema" / "lib";

    Montaje() {
        // The socket path points into the new temporary folder, where these tests start no
        // service, so a status request finds no one to answer.
        maquina.variable("KESTRUN_SENSORES_SOCKET", (tmp / "s.sock").string());
        // The user's copy of the program, and the digest the application carries.
        entorno.img.ruta = tmp / "copia" / "vornelle-sensores";
        fs::create_directories(entorno.img.ruta.parent_path());
        fs::copy_file(fs::path(apoyo::carpeta_binarios()) / "vornelle-sensores", entorno.img.ruta);
        // The digest is taken from the untouched copy. A test that alters the file afterwards gets
        // a mismatch.
        entorno.img.sha256 = *nucleo::http::sha256_archivo(entorno.img.ruta);
        for (const auto& c : {systemd / "system", polkit, lib}) fs::create_directories(c);
        // Walks from the unit folder up to and including the temporary folder, giving each mode
        // 0755 whatever the umask was. The installer refuses folders that others control, so a
        // looser mode on the way could fail the install for the wrong reason.
        for (fs::path c = systemd / "system"; c != tmp.ruta().parent_path(); c = c.parent_path())
            fs::permissions(c, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    // These three are the places as seen from outside the namespace: what the script writes under
    // /etc/systemd, for example, turns up under the systemd fixture folder.
    fs::path unidad() const { return systemd / "system/vornelle-sensores.service"; }
    fs::path regla() const { return polkit / "rules.d/50-vornelle-sensores.rules"; }
    fs::path instalado() const { return lib / "vornelle-kestrun/vornelle-sensores"; }

    // The administrator's side for real, without the prompt: the shell and the script as given,
    // run as root in a mount namespace of its own whose system folders are this fixture's.
    bool como_administrador() {
        // Mounting and changing owners need root. On false no responder is set, and the calling
        // test must skip.
        if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) return false;
        // The lambda keeps a pointer to this fixture, so it must not outlive it.
        elevacion.responder = [this](const fs::path& programa, const std::vector<std::string>& args) -> nucleo::Resultado<int> {
            auto p = plataforma::procesos_del_sistema();
            plataforma::Orden o;
            o.programa = "/usr/bin/unshare";
            // Private propagation keeps the bind mounts from reaching the host. The "sh" after the
            // script is its $0, the three folders are $1 to $3, and after the shift "$@" is the
            // elevated program with its arguments, which exec runs in place of the shell.
            o.argumentos = {"-m", "--propagation", "private", "/bin/sh", "-c",
                            "mount --bind \"$1\" /etc/systemd && mount --bind \"$2\" /etc/polkit-1 && "
                            "mount --bind \"$3\" /usr/local/lib && shift 3 && exec \"$@\"",
                            "sh", systemd.string(), polkit.string(), lib.string(), programa.string()};
            // The arguments are added as separate items, so spaces or quotes in them are not read
            // again by a shell.
            o.argumentos.insert(o.argumentos.end(), args.begin(), args.end());
            auto pid = p->iniciar(o);
            if (!pid) return pid.error();
            auto e = p->esperar(*pid, 60s);
            // A process that gives no exit code within the minute counts as a failure with code 1.
            return e.codigo.value_or(1);
        };
        return true;
    }
};

TEST(SensoresInstalar, el_permiso_recibe_el_guion_fijo_y_sus_argumentos_aparte) {
    Montaje m;
    // Reports success without running anything, so the test sees just the request that was made.
    m.elevacion.responder = [](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> { return 0; };
    auto r = si::activar(m.entorno, m.guardado, m.lecturas);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(m.elevacion.llamadas.size(), 1u);
    // The script text is the same for any path: the program, its digest and the action travel as
    // arguments after $0 and are not pasted into it. That puts the action at index 6, which the
    // removal check below relies on.
    EXPECT_EQ(m.elevacion.llamadas[0], (std::vector<std::string>{"/bin/sh", "-c", si::guion_elevado(), "sh",
                                                                 m.entorno.img.ruta.string(), m.entorno.img.sha256,
                                                                 "--instalar"}));
    // The service never answered: after 20 tries, 250 ms apart, the status says not active.
    EXPECT_FALSE(r->activo);
    // 20 tries of 250 ms make 5 s, counted on the fake clock. The install itself still succeeds: a
    // service that does not answer shows up in the status, not as an error.
    EXPECT_GE(m.reloj.dormido(), 20 * 250ms);
    auto q = si::quitar(m.entorno, m.guardado, m.lecturas);
    ASSERT_TRUE(q);
    EXPECT_EQ(m.elevacion.llamadas.back()[6], "--desinstalar");
}

// The same exit code can mean different things on each system: 127 is a plain numbered failure on
// one and a refused permission on the other. Codes with no phrase of their own get the general
// sentence with the number in brackets.
TEST(SensoresInstalar, codigos_del_permiso_y_del_instalador) {
    struct Caso {
        const char* sistema;
        int codigo;
        const char* frase;
    };
    const Caso casos[] = {
        {"windows", 126, "Cancelado: sin tu contraseña de administrador no se puede instalar."},
        {"windows", 127, "No se ha podido instalar el servicio de sensores (127)."},
        {"windows", 2, "No se ha podido copiar el servicio de sensores a su carpeta. Prueba otra vez."},
        {"windows", 3, "La copia del servicio de sensores no es la esperada y no se ha instalado. Prueba otra vez."},
        {"windows", 4, "No se ha podido instalar PawnIO."},
        {"windows", 5, "No se ha podido instalar el servicio de sensores (5)."},
        {"windows", 7, "PawnIO se ha instalado: reinicia el PC para terminar."},
        // Linux's installer and pkexec say what went wrong with their own codes.
        {"linux", 126, "Cancelado: sin tu contraseña de administrador no se puede instalar."},
        {"linux", 127, "El sistema no ha dado el permiso de administrador: la contraseña no era correcta o tu usuario "
                       "no puede instalar programas."},
        {"linux", 5, "No se ha podido instalar el servicio de sensores: alguna de las carpetas del sistema donde va (/usr/local/lib, /etc/systemd/system, /etc/polkit-1/rules.d) no es solo del administrador o no se puede escribir."},
        {"linux", 6, "El servicio de sensores está copiado, pero systemd no ha podido recargar su configuración. "
                     "Prueba otra vez o reinicia el PC."},
        {"linux", 9, "No se ha podido instalar el servicio de sensores (9)."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.sistema) + " " + std::to_string(c.codigo));
        // A fresh fixture per row keeps saved state and recorded calls from carrying over to the
        // next code.
        Montaje m;
        m.maquina.entorno().fijar_sistema(c.sistema);
        m.elevacion.responder = [&](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> {
            return c.codigo;
        };
        auto r = si::activar(m.entorno, m.guardado, m.lecturas);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.frase);
        // Removal must fail on the same codes too. Its wording is not checked here.
        EXPECT_FALSE(si::quitar(m.entorno, m.guardado, m.lecturas));
    }
}

TEST(SensoresInstalar, en_un_paquete_cerrado_no_se_pide_permiso) {
    Montaje m;
    m.entorno.es_tienda = true;
    // Both calls run while the list is built, before the loop body sees the first result.
    for (auto r : {si::activar(m.entorno, m.guardado, m.lecturas), si::quitar(m.entorno, m.guardado, m.lecturas)}) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "En la versión de la Microsoft Store no se pueden instalar los sensores avanzados: usa HWiNFO.");
    }
    // The refusal has to come before the elevation step, so the user is not shown a password
    // prompt for something that cannot be done.
    EXPECT_TRUE(m.elevacion.llamadas.empty());
    // A missing program is not handed to the administrator either.
    m.entorno.es_tienda = false;
    // With the store flag off again, the missing file is the sole reason left to refuse.
    fs::remove(m.entorno.img.ruta);
    auto r = si::activar(m.entorno, m.guardado, m.lecturas);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido preparar el instalador de los sensores. Prueba otra vez.");
    EXPECT_TRUE(m.elevacion.llamadas.empty());
}

TEST(SensoresInstalar, el_guion_instala_en_las_carpetas_del_sistema_y_lo_quita) {
    Montaje m;
    if (!m.como_administrador()) GTEST_SKIP() << "needs root and unshare";
    auto r = si::activar(m.entorno, m.guardado, m.lecturas);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(fs::exists(m.instalado()));
    EXPECT_EQ(*nucleo::http::sha256_archivo(m.instalado()), m.entorno.img.sha256);
    // The program must be alone in its folder, so a temporary file left by the copy would fail
    // here.
    EXPECT_EQ(apoyo::entradas(m.instalado().parent_path()), std::vector<std::string>{"vornelle-sensores"});
    const std::string unidad = apoyo::leer(m.unidad());
    // The unit names the real system path, not the fixture's, because inside the namespace the
    // script sees the ordinary folders.
    EXPECT_NE(unidad.find("ExecStart=/usr/local/lib/vornelle-kestrun/vornelle-sensores --servicio"), std::string::npos)
        << unidad;
    EXPECT_TRUE(fs::exists(m.regla()));
    struct stat st {};
    ASSERT_EQ(::stat(m.unidad().c_str(), &st), 0);
    // The mask 07777 takes in the set-user, set-group and sticky bits as well, so the mode must be
    // exactly 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    auto q = si::quitar(m.entorno, m.guardado, m.lecturas);
    ASSERT_TRUE(q) << q.mensaje();
    EXPECT_FALSE(fs::exists(m.instalado()));
    // Removal takes away the program's own folder too, not just the file in it.
    EXPECT_FALSE(fs::exists(m.instalado().parent_path()));
    EXPECT_FALSE(fs::exists(m.unidad()));
    EXPECT_FALSE(fs::exists(m.regla()));
}

// Another user prepares a folder whose systemd folder is a link to the real one (here a fixture
// of root's) and gets the user's environment to name it as the install root.
TEST(SensoresInstalar, una_raiz_preparada_por_otro_usuario_no_recibe_nada) {
    Montaje m;
    if (!m.como_administrador()) GTEST_SKIP() << "needs root and unshare";
    const fs::path real = m.tmp / "etc_real";
    fs::create_directories(real);
    const fs::path preparada = m.tmp / "preparada";
    fs::create_directories(preparada / "etc/systemd");
    fs::create_directory_symlink(real, preparada / "etc/systemd/system");
    // User 4242 stands for someone other than root and needs no account. The link's target stays
    // root's, so an owner check on the target alone would not notice whose link led there.
    for (const auto& c : {preparada, preparada / "etc", preparada / "etc/systemd"})
        ASSERT_EQ(::lchown(c.c_str(), 4242, 4242), 0);
    m.maquina.variable("KESTRUN_SENSORES_RAIZ", preparada.string());
    auto r = si::activar(m.entorno, m.guardado, m.lecturas);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(apoyo::entradas(real).empty()) << "root wrote through the other user's link";
    EXPECT_FALSE(fs::exists(preparada / "usr"));
    // The install succeeds in the usual folder, which shows that the variable did not redirect it.
    // The two checks above show that nothing reached the prepared tree.
    EXPECT_TRUE(fs::exists(m.unidad()));
}

// A system folder on the way that is a link or someone else's stops the install before anything
// is written through it.
TEST(SensoresInstalar, una_carpeta_del_sistema_que_no_es_solo_de_root_detiene_la_instalacion) {
    struct Caso {
        const char* que;
        // It returns void because the ASSERT macros inside need that. A failed one leaves just the
        // lambda, not the whole test.
        std::function<void(Montaje&, const fs::path& fuera)> preparar;
    };
    const Caso casos[] = {
        {"the unit folder is a link",
         [](Montaje& m, const fs::path& fuera) {
             // fs::remove deletes a folder only if it is empty, which holds here because nothing
             // has been installed yet. The link then takes its name.
             fs::remove(m.systemd / "system");
             fs::create_directory_symlink(fuera, m.systemd / "system");
         }},
        {"the unit folder is another user's",
         [](Montaje& m, const fs::path&) { ASSERT_EQ(::chown((m.systemd / "system").c_str(), 4242, 4242), 0); }},
        {"the rules folder is a link",
         [](Montaje& m, const fs::path& fuera) { fs::create_directory_symlink(fuera, m.polkit / "rules.d"); }},
        {"the program folder is another user's",
         [](Montaje& m, const fs::path&) {
             // The folder exists before the install, so the script has to judge one it did not
             // create itself.
             fs::create_directory(m.lib / "vornelle-kestrun");
             ASSERT_EQ(::chown((m.lib / "vornelle-kestrun").c_str(), 4242, 4242), 0);
         }},
        {"the program folder is a link",
         [](Montaje& m, const fs::path& fuera) { fs::create_directory_symlink(fuera, m.lib / "vornelle-kestrun"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Montaje m;
        // The skip leaves the whole test, not just this row, and comes before preparar, whose
        // chown calls need root.
        if (!m.como_administrador()) GTEST_SKIP() << "needs root and unshare";
        const fs::path fuera = m.tmp / "fuera";
        fs::create_directories(fuera);
        c.preparar(m, fuera);
        auto r = si::activar(m.entorno, m.guardado, m.lecturas);
        ASSERT_FALSE(r);
        // This is the phrase listed above for exit code 5 on Linux, so the refusal comes from the
        // script's own folder check and not from the permission step.
        EXPECT_EQ(r.mensaje(), "No se ha podido instalar el servicio de sensores: alguna de las carpetas del sistema donde va (/usr/local/lib, /etc/systemd/system, /etc/polkit-1/rules.d) no es solo del administrador o no se puede escribir.");
        // For the rows with a link this shows that nothing was written through it. In the rows
        // about ownership nothing points to this folder, and the message is the real check.
        EXPECT_TRUE(apoyo::entradas(fuera).empty());
    }
}

TEST(SensoresInstalar, una_copia_cambiada_termina_con_3_y_no_instala_nada) {
    Montaje m;
    if (!m.como_administrador()) GTEST_SKIP() << "needs root and unshare";
    {
        // One byte is added after the digest was taken, so the copy no longer matches. The braces
        // close the stream, which flushes the byte to disk before activar runs.
        std::ofstream f(m.entorno.img.ruta, std::ios::app | std::ios::binary);
        f << 'x';
    }
    auto r = si::activar(m.entorno, m.guardado, m.lecturas);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La copia del servicio de sensores no es la esperada y no se ha instalado. Prueba otra vez.");
    // Not even the program's folder may be left behind: a rejected copy has to leave the three
    // system folders as they were.
    EXPECT_FALSE(fs::exists(m.lib / "vornelle-kestrun"));
    EXPECT_FALSE(fs::exists(m.unidad()));
    EXPECT_FALSE(fs::exists(m.regla()));
}

}  // namespace
