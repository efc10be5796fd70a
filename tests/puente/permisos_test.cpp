/*
 * Checks which commands a page may call and with what text the others are refused. The first tests
 * read the manifests, then the table resolved from them under keys such as "plugin:window|show",
 * then the decisions that follow for a view and an origin. The last two tests leave those built-in
 * tables aside and use small hand-made ones and the glob matcher alone. Expected counts are
 * written out as numbers, so adding or removing a permission or a grant means changing them here
 * too.
 */
#include "puente/permisos.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {



// The flag marks a page of the application itself. The two origins let the same view and command
// be asked twice with nothing but the origin changed.
const puente::Origen PROPIA{true, "kestrun://localhost/"};
const puente::Origen REMOTA{false, "https://www.twitch.tv/popout/chat"};

// Which view asks: the web view's label and its window's label.
struct Vista {
    // Both labels are plain strings passed on in this order. A swap would compile, and it would go
    // unnoticed for views such as MAIN, whose two labels are equal.
    const char* webview;
    const char* ventana;
};
const Vista MAIN{"main", "main"};
const Vista REPLAY_CHAT{"replay-chat", "replay-chat"};
// The two labels differ here, so a decision that looked at the window label instead of the
// web-view label would give another answer.
const Vista CHATS_BARRA{"chats-barra", "chats"};
const Vista CHATS_FONDO{"chats-fondo", "chats"};
const Vista OPCIONES_CHAT{"opciones-chat", "opciones-chat"};
// This label is in none of the chat grants and its window "chats" is in none either, so plugin
// commands are refused to it while the application's own commands still pass.
const Vista CHAT_SUELTO{"chat-twitch-123", "chats"};

// Folds the result into one string, so a single comparison checks both the outcome and the exact
// refusal text. It asks the overload that takes no table and so uses the built-in one.
std::string decidir(std::string_view comando, Vista v, const puente::Origen& o = PROPIA) {
    auto r = puente::decidir_llamada(comando, v.webview, v.ventana, o);
    return r ? "permitido" : r.mensaje();
}

TEST(Permisos, manifiestos_con_sus_permisos_y_conjuntos_por_defecto) {
    struct Caso {
        const char* nombre;
        std::size_t permisos;
        std::size_t por_defecto;
    };
    // Each row holds the name, the number of permissions and the size of the default set. "core"
    // has no permissions of its own, so its 9 defaults must all be names with a colon; a plain
    // name would fail the lookup below.
    const Caso casos[] = {{"autostart", 6, 3},   {"core", 0, 9},           {"core:app", 32, 8},
                          {"core:event", 8, 4},  {"core:image", 10, 5},    {"core:menu", 44, 22},
                          {"core:path", 16, 8},  {"core:resources", 2, 1}, {"core:tray", 24, 12},
                          {"core:webview", 36, 4}, {"core:window", 158, 28}, {"dialog", 10, 3},
                          {"notification", 34, 17}, {"opener", 7, 3},     {"updater", 8, 4},
                          {"window-state", 6, 3}};
    const auto& m = puente::manifiestos_permisos();
    // There are 16 rows and each is looked up by name below, so an equal size also proves that no
    // further manifest exists.
    EXPECT_EQ(m.size(), 16u);
    std::size_t total = 0;
    for (const Caso& c : casos) {
        auto it = m.find(c.nombre);
        // Has to stop the test, because the iterator is dereferenced on the next lines.
        ASSERT_NE(it, m.end()) << c.nombre;
        EXPECT_EQ(it->second.permisos.size(), c.permisos) << c.nombre;
        EXPECT_EQ(it->second.por_defecto.size(), c.por_defecto) << c.nombre;
        total += it->second.permisos.size();
        // Every default entry names a permission of the manifest or a whole set elsewhere.
        for (const std::string& p : it->second.por_defecto) {
            // A name with a colon refers to another manifest and could not be found in this one's
            // list, so it is not looked up.
            if (p.find(':') != std::string::npos) continue;
            bool existe = false;
            for (const auto& x : it->second.permisos) existe = existe || x.identificador == p;
            EXPECT_TRUE(existe) << c.nombre << " " << p;
        }
    }
    EXPECT_EQ(total, 401u);
}

// Apart from one exception, permissions come in pairs: "allow-x" permits a single command and
// denies none, "deny-x" does the reverse, and each needs the other in the same manifest.
TEST(Permisos, cada_orden_tiene_su_allow_y_su_deny_salvo_las_excepciones) {
    for (const auto& [nombre, m] : puente::manifiestos_permisos()) {
        std::set<std::string> ids;
        for (const auto& p : m.permisos) {
            // insert reports false in second when the identifier was already in the set, which is
            // how a repeated one shows.
            EXPECT_TRUE(ids.insert(p.identificador).second) << nombre << " repeats " << p.identificador;
            // This one carries URL patterns and no command, so the pair rules do not fit it. It is
            // why opener has an odd count: 7 is three pairs plus this entry. Its content is
            // checked at the end of the test.
            if (p.identificador == "allow-default-urls") continue;
            const bool allow = p.identificador.rfind("allow-", 0) == 0;
            EXPECT_EQ((allow ? p.permite : p.niega).size(), 1u) << nombre << " " << p.identificador;
            EXPECT_TRUE((allow ? p.niega : p.permite).empty()) << nombre << " " << p.identificador;
            // Cuts the prefix, 6 characters for "allow-" and 5 for "deny-", and puts the other one
            // in front: "allow-close" becomes "close" and then "deny-close".
            std::string gemelo = (allow ? "deny-" : "allow-") + p.identificador.substr(allow ? 6 : 5);
            EXPECT_TRUE(std::any_of(m.permisos.begin(), m.permisos.end(),
                                    [&](const puente::Permiso& x) { return x.identificador == gemelo; }))
                << nombre << " " << p.identificador;
        }
    }
    const auto& dialogo = puente::manifiestos_permisos().at("dialog");
    // The command cannot be derived from the identifier: all three of these permit the single
    // command "message".
    for (const char* id : {"allow-ask", "allow-confirm", "allow-message"}) {
        auto p = std::find_if(dialogo.permisos.begin(), dialogo.permisos.end(),
                              [&](const puente::Permiso& x) { return x.identificador == id; });
        ASSERT_NE(p, dialogo.permisos.end());
        EXPECT_EQ(p->permite, std::vector<std::string>{"message"}) << id;
    }
    const auto& abridor = puente::manifiestos_permisos().at("opener");
    auto urls = std::find_if(abridor.permisos.begin(), abridor.permisos.end(),
                             [](const puente::Permiso& x) { return x.identificador == "allow-default-urls"; });
    ASSERT_NE(urls, abridor.permisos.end());
    EXPECT_TRUE(urls->permite.empty());
    EXPECT_EQ(urls->ambito_url, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

// Checks the table after the capabilities have been resolved: which keys exist, how they spread
// over the plugins, and which views each grant names.
TEST(Permisos, la_tabla_resuelta_tiene_101_claves_con_sus_concesiones) {
    const auto& t = puente::tablas_permisos();
    EXPECT_TRUE(t.negados.empty());
    EXPECT_EQ(t.permitidos.size(), 101u);

    std::map<std::string, std::size_t> por_plugin;
    for (const auto& [clave, concesiones] : t.permitidos) {
        auto barra = clave.find('|');
        ASSERT_EQ(clave.rfind("plugin:", 0), 0u) << clave;
        // 7 is the length of "plugin:". For "plugin:window|show" the bar is at 13, so 13 - 7 = 6
        // characters give "window". The "core:" of the manifest name is not part of the key.
        por_plugin[clave.substr(7, barra - 7)]++;
        for (const auto& c : concesiones) {
            EXPECT_TRUE(c.local);
            EXPECT_FALSE(c.ambito.has_value());
        }
    }
    // The numbers add up to the 101 keys. They equal the default set sizes in the first test
    // except for window, which has 37 keys against 28 defaults because more window commands are
    // granted than its default set holds.
    const std::map<std::string, std::size_t> esperado = {{"app", 8},   {"event", 4}, {"image", 5},
                                                         {"menu", 22}, {"path", 8},  {"resources", 1},
                                                         {"tray", 12}, {"webview", 4}, {"window", 37}};
    EXPECT_EQ(por_plugin, esperado);

    // Showing, focusing, restoring or making a window fullscreen is left to the main windows, so
    // these keys have one grant where most have two.
    const std::set<std::string> solo_principales = {"plugin:window|set_focus", "plugin:window|set_fullscreen",
                                                     "plugin:window|show", "plugin:window|unminimize"};
    std::size_t con_dos = 0;
    for (const auto& [clave, concesiones] : t.permitidos) {
        if (solo_principales.count(clave)) {
            ASSERT_EQ(concesiones.size(), 1u) << clave;
            EXPECT_EQ(concesiones[0].ventanas, (std::vector<std::string>{"main", "replay-chat"})) << clave;
        } else if (clave == "plugin:window|is_fullscreen") {
            // More than two grants under one key shows that grants for the same command are kept
            // side by side and not merged.
            EXPECT_EQ(concesiones.size(), 3u);
        } else if (clave == "plugin:window|is_maximized") {
            EXPECT_EQ(concesiones.size(), 4u);
        } else {
            ASSERT_EQ(concesiones.size(), 2u) << clave;
            ++con_dos;
            // Chat views first, then the main windows.
            EXPECT_EQ(concesiones[0].webviews,
                      (std::vector<std::string>{"chat-teamspeak", "chats-barra", "chats-fondo", "opciones-chat"}));
            // Chat views are granted by web-view label alone. With a window label here, any web
            // view placed in that window would get the grant as well.
            EXPECT_TRUE(concesiones[0].ventanas.empty());
            EXPECT_EQ(concesiones[1].ventanas, (std::vector<std::string>{"main", "replay-chat"}));
        }
    }
    // 101 keys less the 4 for the main windows and the 2 with more grants. The count also proves
    // that those six keys exist, since a missing one would simply never reach its branch.
    EXPECT_EQ(con_dos, 95u);
}

TEST(Permisos, decisiones_por_vista) {
    struct Caso {
        const char* comando;
        Vista vista;
        bool permitido;
    };
    // MAIN may minimize through its window label and CHATS_BARRA through its web-view label, while
    // CHAT_SUELTO matches neither. Commands refused to MAIN get the same text whether they belong
    // to the window plugin, like set_size, or are invented, like no_existe.
    const Caso casos[] = {
        {"plugin:window|minimize", MAIN, true},
        {"plugin:window|minimize", CHATS_BARRA, true},
        {"plugin:window|minimize", CHAT_SUELTO, false},
        {"plugin:window|show", CHATS_BARRA, false},
        {"plugin:window|set_focus", CHATS_BARRA, false},
        {"plugin:window|show", MAIN, true},
        {"plugin:window|set_focus", REPLAY_CHAT, true},
        {"plugin:window|unminimize", CHATS_FONDO, false},
        {"plugin:window|is_maximized", MAIN, true},
        {"plugin:window|is_fullscreen", OPCIONES_CHAT, true},
        {"plugin:window|start_dragging", OPCIONES_CHAT, true},
        {"plugin:event|listen", CHATS_FONDO, true},
        {"plugin:event|emit", CHAT_SUELTO, false},
        {"plugin:window|set_size", MAIN, false},
        {"plugin:window|hide", MAIN, false},
        {"plugin:webview|create_webview", MAIN, false},
        {"plugin:window|no_existe", MAIN, false},
        // A chat view's grant goes by web-view label: its window label "chats" grants nothing.
        {"plugin:window|close", Vista{"otra", "chats-barra"}, false},
        {"plugin:window|close", Vista{"otra", "main"}, true},
    };
    for (const Caso& c : casos) {
        std::string r = decidir(c.comando, c.vista);
        if (c.permitido)
            EXPECT_EQ(r, "permitido") << c.comando << " from " << c.vista.webview;
        else
            EXPECT_EQ(r, std::string("Command ") + c.comando + " not allowed by ACL")
                << c.comando << " from " << c.vista.webview;
    }
}

// Takes each command that these manifests permit and tries it from all six views. Having a
// manifest grants nothing by itself; a capability must name the permission before the command gets
// a key in the table.
TEST(Permisos, ningun_plugin_propio_se_concede_a_ninguna_vista) {
    for (const char* plugin : {"dialog", "opener", "updater", "autostart", "notification", "window-state"}) {
        const auto& m = puente::manifiestos_permisos().at(plugin);
        for (const auto& p : m.permisos) {
            // Deny permissions and the URL entry of opener have an empty list here, so they add no
            // commands to try.
            for (const auto& c : p.permite) {
                std::string comando = std::string("plugin:") + plugin + "|" + c;
                for (Vista v : {MAIN, REPLAY_CHAT, CHATS_BARRA, CHATS_FONDO, OPCIONES_CHAT, CHAT_SUELTO})
                    EXPECT_EQ(decidir(comando, v), "Command " + comando + " not allowed by ACL") << v.webview;
            }
        }
    }
}

// A command without the "plugin:" prefix is not looked up in the table, so the view does not
// matter and the origin alone decides: even CHAT_SUELTO may call it from an own page, and not even
// MAIN may from a remote one.
TEST(Permisos, ordenes_de_la_aplicacion_pasan_sin_tabla_solo_desde_paginas_propias) {
    EXPECT_EQ(decidir("listar_juegos", MAIN), "permitido");
    EXPECT_EQ(decidir("listar_juegos", CHAT_SUELTO), "permitido");
    EXPECT_EQ(decidir("listar_juegos", CHAT_SUELTO, REMOTA), "Command listar_juegos not allowed by ACL");
    EXPECT_EQ(decidir("listar_juegos", MAIN, REMOTA), "Command listar_juegos not allowed by ACL");
    // A remote page gets nothing of the local grants either.
    EXPECT_EQ(decidir("plugin:window|minimize", MAIN, REMOTA), "Command plugin:window|minimize not allowed by ACL");
    // The shell's own channel fetch is never refused.
    EXPECT_EQ(decidir(puente::COMANDO_CANAL, CHAT_SUELTO, REMOTA), "permitido");
}

TEST(Permisos, resolver_con_negaciones_y_concesiones_remotas) {
    // A table of our own shows the parts this application leaves empty: denials and remote grants.
    std::map<std::string, puente::Manifiesto> m;
    // The first list is the default set. Each permission then gives its identifier, the commands
    // it permits, the commands it denies and its URL patterns, empty here.
    m["core:window"] = {{"allow-close"},
                        {{"allow-close", {"close"}, {}, {}}, {"deny-close", {}, {"close"}, {}},
                         {"allow-show", {"show"}, {}, {}}}};
    // "core:window:default" stands for the default set, here allow-close. "core:window:no-existe"
    // names no permission and is passed over without an error, so capability a yields two keys,
    // close and show, and b yields one denial.
    std::vector<puente::Capacidad> caps = {
        {"a", {"main"}, {}, {"core:window:default", "core:window:allow-show", "core:window:no-existe"}},
        {"b", {"aux*"}, {}, {"core:window:deny-close"}},
    };
    auto t = puente::resolver_permisos(m, caps);
    ASSERT_EQ(t.permitidos.size(), 2u);
    ASSERT_EQ(t.negados.size(), 1u);
    EXPECT_TRUE(puente::decidir_llamada(t, "plugin:window|close", "main", "main", PROPIA).ok());
    // "aux-1" falls under the pattern "aux*" of capability b. A denied command is refused with the
    // same text as one that was never granted.
    auto negado = puente::decidir_llamada(t, "plugin:window|close", "aux-1", "aux-1", PROPIA);
    EXPECT_EQ(negado.mensaje(), "Command plugin:window|close not allowed by ACL");

    puente::TablasResueltas remota;
    // A remote grant: no scope, any label through "*", not local, and a URL pattern that the
    // origin has to match.
    remota.permitidos["plugin:event|listen"].push_back({std::nullopt, {"*"}, {}, false, "https://*.example.com/*"});
    EXPECT_TRUE(puente::decidir_llamada(remota, "plugin:event|listen", "w", "w", puente::Origen{false, "https://a.example.com/x"}).ok());
    EXPECT_FALSE(puente::decidir_llamada(remota, "plugin:event|listen", "w", "w", puente::Origen{false, "https://evil.com/x"}).ok());
    // The grant is for remote pages, so an own page gets nothing from it although the labels
    // match.
    EXPECT_FALSE(puente::decidir_llamada(remota, "plugin:event|listen", "w", "w", PROPIA).ok());
}

// The pattern must cover the whole text and case counts. "*" may stand for nothing and "?" for
// exactly one character. In "*b*c" against "xxbyyc" the stars take "xx" and "yy"; a further "d" is
// left over, so the match fails.
TEST(Permisos, glob) {
    struct Caso {
        const char* patron;
        const char* texto;
        bool coincide;
    } casos[] = {{"main", "main", true},       {"main", "main2", false},      {"main", "Main", false},
                 {"chat-*", "chat-123", true}, {"chat-*", "chat-", true},     {"chat-*", "chats-barra", false},
                 {"*", "", true},              {"a?c", "abc", true},          {"a?c", "ac", false},
                 {"*b*c", "xxbyyc", true},     {"*b*c", "xxbyycd", false},    {"", "", true},
                 {"", "a", false}};
    for (const auto& c : casos)
        EXPECT_EQ(puente::coincide_glob(c.patron, c.texto), c.coincide) << c.patron << " vs " << c.texto;
}

}  // namespace
