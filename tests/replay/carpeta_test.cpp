/*
 * Checks which folders may receive recordings and how a game's name becomes part of a file name,
 * using tables of inputs and expected results. The folder answers depend on environment variables,
 * so each folder test that asks for a verdict first installs its own environment and then calls
 * the rule. A chosen folder that is refused does not raise an error: the recordings folder falls
 * back to Videos, or to the temporary folder when there is no Videos. Names go through two limits,
 * first 80 characters when cleaned and then 255 bytes once the date is added. The path
 * expectations assume a POSIX host.
 */
#include <gtest/gtest.h>

#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/ajustes.hpp"
#include "replay/carpeta.hpp"

namespace {

namespace fs = std::filesystem;

// Installs an environment of only these variables for the scope.
class EntornoDe {
public:
    explicit EntornoDe(std::map<std::string, std::string> v) {
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(std::move(v)));
    }
    // Installs nullptr, not the environment that was there before, so two of these scopes must not
    // nest: the end of the inner one would also take away the outer one's variables.
    ~EntornoDe() { plataforma::fijar_entorno(nullptr); }
};

struct CasoCarpeta {
    const char* ruta;
    bool permitida;
};

// regla_carpeta judges Windows paths as text, so this runs on a host that has no such folders. The
// variables supply the protected places, and the profile also protects its parents and some of its
// subfolders.
TEST(CarpetaReplay, la_regla_con_las_carpetas_de_windows) {
    EntornoDe entorno({{"USERPROFILE", "C:\\Users\\Ana"},
                       {"SystemRoot", "C:\\WINDOWS"},
                       {"WINDIR", "C:\\WINDOWS"},
                       {"ProgramFiles", "C:\\Program Files"},
                       {"ProgramW6432", "C:\\Program Files"},
                       {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                       {"ProgramData", "C:\\ProgramData"}});
    // Spelling must not open a way round the rule: "c:/users/ana/.SSH." counts as the profile's
    // .ssh folder despite its slashes, case and final dot. A ".." is refused wherever it leads,
    // while a "." is skipped. A bare share such as \\servidor\compartido is treated like a drive
    // root, so only a folder below it is accepted, with or without the \\?\UNC prefix.
    const CasoCarpeta casos[] = {
        {"C:\\", false},
        {"D:\\", false},
        {"D:\\Clips", true},
        {"C:\\Users\\Ana", false},
        {"C:\\Users", false},
        {"C:\\Users\\Ana\\Videos\\Capturas", true},
        {"C:\\Users\\Bob", true},
        {"C:\\Users\\Ana\\AppData\\Local\\Temp\\x", false},
        {"C:\\Users\\Ana\\.ssh", false},
        {"c:/users/ana/.SSH.", false},
        {"C:\\Users\\Ana\\.config\\x", false},
        {"C:\\Users\\Ana\\.local", false},
        {"C:\\Users\\Ana\\.steam", false},
        {"C:\\Users\\Ana\\.var\\app", false},
        {"C:\\Windows\\Temp", false},
        {"C:\\Program Files\\Juego", false},
        {"C:\\Program Files (x86)", false},
        {"C:\\ProgramData\\x", false},
        {"C:\\Programas", true},
        {"Clips", false},
        {"C:Clips", false},
        {"\\Clips", false},
        {"D:\\a\\..\\b", false},
        {"D:\\.\\b", true},
        {"\\\\servidor\\compartido", false},
        {"\\\\servidor\\compartido\\clips", true},
        {"\\\\?\\D:\\Clips", true},
        {"\\\\?\\C:\\Windows\\x", false},
        {"\\\\?\\UNC\\servidor\\compartido", false},
        {"\\\\?\\UNC\\servidor\\compartido\\clips", true},
        {"", false},
    };
    // The path is added to the message because a failed comparison of two booleans would not tell
    // which row broke. EXPECT lets the remaining rows run.
    for (const auto& c : casos) EXPECT_EQ(replay::regla_carpeta(c.ruta), c.permitida) << c.ruta;
}

// This host reads none of these as an absolute path: each would become a folder of that name
// below wherever the program was started.
TEST(CarpetaReplay, en_este_equipo_una_ruta_de_windows_no_es_carpeta) {
    EntornoDe entorno({{"HOME", "/home/ana"}});
    // A backslash is an ordinary character in a Linux file name, so the last row is a single
    // folder called "a\b" below /media/disco and is accepted.
    const CasoCarpeta casos[] = {
        {"C:\\Windows\\System32", false},
        {"C:\\Users\\Ana\\Videos", false},
        {"D:\\Clips", false},
        {"D:/Clips", false},
        {"\\\\servidor\\compartido\\clips", false},
        {"\\\\?\\D:\\Clips", false},
        {"\\Clips", false},
        {"/media/disco/clips", true},
        {"/media/disco/a\\b", true},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::carpeta_permitida(c.ruta), c.permitida) << c.ruta;
}

// The same variables also work with host paths: /usr is refused here through SystemRoot and /opt
// through ProgramFiles. /etc, /boot, /proc, /sys and /dev are in no variable and must be refused
// all the same.
TEST(CarpetaReplay, la_regla_con_las_rutas_del_anfitrion) {
    EntornoDe entorno({{"USERPROFILE", "/home/ana"},
                       {"SystemRoot", "/usr"},
                       {"ProgramFiles", "/opt"},
                       {"ProgramData", "/var/lib"}});
    // "/home/ana/../bob" is refused although /home/bob itself is accepted, since the ".." is not
    // resolved first.
    const CasoCarpeta casos[] = {
        {"/", false},
        {"/usr", false},
        {"/usr/local/clips", false},
        {"/etc", false},
        {"/etc/replayvyr", false},
        {"/var/tmp/x", false},
        {"/opt/juego", false},
        {"/boot/x", false},
        {"/proc/1", false},
        {"/sys/x", false},
        {"/dev/shm/x", false},
        {"/home/ana", false},
        {"/home/ana/", false},
        {"/home", false},
        {"/home/ana/.ssh", false},
        {"/home/ana/.config/replayvyr", false},
        {"/home/ana/.local/share/x", false},
        {"/home/ana/Videos/Replayvyr", true},
        {"/home/ana/Vídeos", true},
        {"/home/bob", true},
        {"/media/disco/clips", true},
        {"/home/ana/../bob", false},
        {"home/ana/Videos", false},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::carpeta_permitida(c.ruta), c.permitida) << c.ruta;
}

// On Linux nothing sets USERPROFILE: the home folder is the profile, and the folders where a file
// starts a program, or that another account can write into, never take recordings.
TEST(CarpetaReplay, en_linux_las_carpetas_que_ejecutan_y_las_compartidas_no_valen) {
    EntornoDe entorno({{"HOME", "/home/ana"}, {"APPDATA", "/home/ana/.config"}});
    // Names are compared as whole parts, not as text prefixes: /home/ana/bin is refused but
    // /home/ana/binarios is accepted.
    const CasoCarpeta casos[] = {
        {"/home/ana/.config/autostart", false},
        {"/home/ana/.config/systemd/user", false},
        {"/home/ana/.config/environment.d", false},
        {"/home/ana/.local/bin", false},
        {"/home/ana/.ssh", false},
        {"/home/ana/bin", false},
        {"/home/ana", false},
        {"/tmp", false},
        {"/tmp/clips", false},
        {"/var/tmp", false},
        {"/dev/shm/clips", false},
        {"/home/ana/Videos/Replayvyr", true},
        {"/home/ana/binarios", true},
        {"/media/disco/clips", true},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::carpeta_permitida(c.ruta), c.permitida) << c.ruta;
}

// The profile takes precedence over the refusal of /tmp, but only for what lies inside it: the
// sibling /tmp/sesion/otro stays refused, and so does the profile's own .config.
TEST(CarpetaReplay, un_perfil_dentro_de_tmp_sigue_siendo_del_usuario) {
    EntornoDe entorno(std::map<std::string, std::string>{{"HOME", "/tmp/sesion/ana"}});
    EXPECT_TRUE(replay::carpeta_permitida("/tmp/sesion/ana/Videos"));
    EXPECT_FALSE(replay::carpeta_permitida("/tmp/sesion/ana/.config/autostart"));
    EXPECT_FALSE(replay::carpeta_permitida("/tmp/sesion/otro"));
}

// With no variables there is nothing to compare against, so even C:\Windows passes. A drive root
// is still refused, because that depends on the path alone.
TEST(CarpetaReplay, sin_perfil_no_hay_padres_ni_subcarpetas_que_proteger) {
    EntornoDe entorno({});
    EXPECT_TRUE(replay::regla_carpeta("C:\\Users\\Ana\\.ssh"));
    EXPECT_TRUE(replay::regla_carpeta("C:\\Windows"));
    EXPECT_FALSE(replay::regla_carpeta("C:\\"));
    // The host's own system folders stay refused.
    EXPECT_FALSE(replay::carpeta_permitida("/etc/x"));
}

// The parts are the root, then "/" for an absolute path, then the names in lower case without
// trailing dots and blanks. A POSIX path has "/" as its root, so "/home/ÁNA/./x//y" gives "/",
// "home", "ána", "x", "y": case folding reaches beyond ASCII, and "." and empty parts vanish. A
// ".." yields no parts at all.
TEST(CarpetaReplay, partes_comparables) {
    struct Caso {
        const char* ruta;
        std::optional<std::vector<std::string>> partes;
    };
    const Caso casos[] = {
        {"C:\\Users\\Ana. .", std::vector<std::string>{"c:", "/", "users", "ana"}},
        {"\\\\?\\C:\\X", std::vector<std::string>{"c:", "/", "x"}},
        {"\\\\Srv\\Comp\\A", std::vector<std::string>{"//srv/comp", "/", "a"}},
        {"\\\\?\\UNC\\Srv\\Comp\\A", std::vector<std::string>{"//srv/comp", "/", "a"}},
        {"\\\\.\\PIPE\\x", std::vector<std::string>{"pipe", "/", "x"}},
        {"/home/ÁNA/./x//y", std::vector<std::string>{"/", "home", "ána", "x", "y"}},
        {"a\\..\\b", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::partes_de_ruta(c.ruta), c.partes) << c.ruta;
}

TEST(CarpetaReplay, la_carpeta_de_grabaciones_cae_en_videos_si_la_elegida_no_vale) {
    plataforma::prueba::Maquina maquina;
    const fs::path videos = maquina.carpeta(plataforma::Carpeta::videos) / "Replayvyr";
    struct Caso {
        std::optional<std::string> carpeta;
        std::optional<fs::path> esperada;  // none: Videos
    };
    // Unset, empty, blank and refused values all end in Videos. The chosen text is not trimmed,
    // which is why " /srv/clips" does not count as /srv/clips.
    const Caso casos[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/usr/clips", std::nullopt},
        {"/", std::nullopt},
        {"/srv/clips", fs::path("/srv/clips")},
        {" /srv/clips", std::nullopt},  // relative: refused
        {"C:\\Windows\\System32", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.carpeta.value_or("(none)"));
        replay::Ajustes a;
        a.carpeta = c.carpeta;
        EXPECT_EQ(replay::carpeta_grabaciones(a), c.esperada.value_or(videos));
        // Asking for the folder only computes a path; it must not create anything on disk.
        EXPECT_FALSE(fs::exists(videos));
    }
}

TEST(CarpetaReplay, sin_carpeta_de_videos_va_a_la_temporal) {
    plataforma::prueba::Maquina maquina;
    // An empty path stands for a system that has no Videos folder.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::videos, fs::path());
    EXPECT_EQ(replay::carpeta_grabaciones(replay::Ajustes{}),
              maquina.entorno().carpeta(plataforma::Carpeta::temporal).value() / "Replayvyr");
}

// The order of the steps matters. Refused characters become blanks one for one, the text is cut to
// 80 characters, and the ends are trimmed again, because a cut can expose blanks or dots. Only
// then can the empty and reserved cases be decided: "COM1", 80 blanks and "x" is cut to "COM1"
// plus blanks, trimmed to "COM1" and marked "COM1_". The mark goes before the first dot, as
// Windows reserves a device name whatever its extension, and it counts towards the 80, so "CON."
// with 76 b's loses one b.
TEST(NombreSeguro, un_nombre_de_juego_como_parte_de_un_archivo) {
    const std::string largo(90, 'a');
    // Some literals are split, as in "\x7F" "c", because a hex escape takes in every hex digit
    // that follows and would swallow the letter.
    const struct {
        const char* que;
        std::string entrada;
        std::string salida;
    } casos[] = {
        {"kept as it is", "Half-Life 2", "Half-Life 2"},
        {"the nine refused characters", "a<b>c:d\"e/f\\g|h?i*j", "a b c d e f g h i j"},
        {"control characters and C1", "a\tb\x7F" "c\xC2\x85" "d", "a b c d"},
        {"blanks and trailing dots go", "  Juego...  ", "Juego"},
        {"dots then blanks then dots", "Ys. .  .", "Ys"},
        {"a leading dot stays", ".hack", ".hack"},
        {"nothing left", " ?*. ", "Juego"},
        {"empty", "", "Juego"},
        {"80 characters, not bytes", std::string(79, 'a') + "ñb", std::string(79, 'a') + "ñ"},
        {"a cut that ends on a blank", std::string(79, 'a') + " bbbb", std::string(79, 'a')},
        {"longer than 80", largo, std::string(80, 'a')},
        {"reserved device name", "CON", "CON_"},
        {"reserved in lower case", "nul", "nul_"},
        {"reserved before a dot", "Aux.v2", "Aux_.v2"},
        {"reserved ports", "COM1", "COM1_"},
        {"not reserved: COM0 and longer names", "COM0", "COM0"},
        {"not reserved inside a name", "CONTROL", "CONTROL"},
        {"LPT9 after trimming", " LPT9. ", "LPT9_"},
        {"reserved once the cut took the rest", "COM1" + std::string(80, ' ') + "x", "COM1_"},
        {"the mark within the 80", "CON." + std::string(76, 'b'), "CON_." + std::string(75, 'b')},
        {"invalid UTF-8 replaced", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"nothing left once cut", "." + std::string(79, '?') + "x", "Juego"},
        {"nothing left once cut, blanks and dots", ".. " + std::string(77, ' ') + "x", "Juego"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(replay::limpiar_nombre(c.entrada), c.salida);
    }
}

// The blank and date take 20 bytes and the longest ending 14, leaving 221 of the 255 for the name.
// Eighty characters can exceed that: 80 of three bytes make 240, so at most 73 whole ones fit (219
// bytes), and of four-byte ones at most 55 (220).
TEST(NombreSeguro, el_nombre_de_archivo_cabe_en_255_bytes_y_se_corta_entre_caracteres) {
    const std::string fecha = "2026-12-16 11-30-05";
    std::string cjk;
    for (int i = 0; i < 80; ++i) cjk += "\xE6\xB8\xB8";  // 游, three bytes
    std::string emoji;
    for (int i = 0; i < 80; ++i) emoji += "\xF0\x9F\x8E\xAE";  // 🎮, four bytes
    const struct {
        const char* que;
        std::string nombre;
        std::string esperado;  // empty: only the limits are checked
    } casos[] = {
        {"a short name stays whole", "Half-Life 2", "Half-Life 2 " + fecha},
        {"80 CJK characters", replay::limpiar_nombre(cjk), ""},
        {"80 four-byte characters", emoji, ""},
        {"a cut before a blank leaves none", std::string(220, 'a') + "  " + std::string(40, 'b'), std::string(220, 'a') + " " + fecha},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const std::string n = replay::nombre_con_fecha(c.nombre, fecha);
        if (!c.esperado.empty()) EXPECT_EQ(n, c.esperado);
        EXPECT_TRUE(n.ends_with(" " + fecha));
        // With the largest number and the markers' ending.
        EXPECT_LE(n.size() + std::string(" (9999).marcas").size(), 255u) << n.size();
        // Takes off the date and its joining blank to recover the part of the name that survived.
        const std::string nombre = n.substr(0, n.size() - fecha.size() - 1);
        EXPECT_TRUE(c.nombre.starts_with(nombre));
        // Substitution changes only invalid UTF-8, so an unchanged result shows that no character
        // was split.
        EXPECT_EQ(nucleo::utf8::con_sustitucion(nombre), nombre) << "cut inside a character";
        // The upper limit alone would accept a name cut to almost nothing; this bound catches
        // that.
        if (c.esperado.empty()) EXPECT_GT(nombre.size(), 200u) << "cut no more than needed";
    }
}

}  // namespace

