// The cloud fake on its own, for looking at the cloud pages in the real program by hand: it
// prints the environment that points the program at it, accepts the code "codigo-manual" from a
// link, and serves until it is stopped; then it lists the requests it was sent on stderr.
//
//   build/debug/kestrun_nube_falsa > /tmp/nube.env &   # then: env $(cat /tmp/nube.env) kestrun
//
// The browser step of a link is played by hand: open the program's redirect address with
// "?code=codigo-manual&state=<the state of the authorisation address>".
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "apoyo/nube_falsa.hpp"

int main() {
    apoyo::NubeFalsa nube;
    for (const char* p : {"google", "onedrive", "dropbox"}) nube.codigo(p, "codigo-manual");
    nube.cuerpo("GET", "/drive/v3/about",
                Json{{"user", {{"displayName", "Ana Pérez"}, {"emailAddress", "ana@gmail.com"}}},
                     {"storageQuota", {{"usage", "5400000000"}, {"limit", "16106127360"}}}});
    for (const auto& [k, v] : nube.variables()) std::printf("%s=%s\n", k.c_str(), v.c_str());
    std::fflush(stdout);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    ::sigprocmask(SIG_BLOCK, &s, nullptr);
    int senal = 0;
    ::sigwait(&s, &senal);
    for (const auto& p : nube.peticiones())
        std::fprintf(stderr, "%s %s (%llu bytes)\n", p.metodo.c_str(), p.objetivo.c_str(), static_cast<unsigned long long>(p.largo));
    return 0;
}
