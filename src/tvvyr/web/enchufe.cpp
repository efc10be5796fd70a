#include "tvvyr/web/enchufe.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvvyr::web {

std::optional<Oyente> escuchar_en(std::uint16_t primero, int puertos, int cola) {
    for (int i = 0; i < puertos; ++i) {
        const auto p = static_cast<std::uint16_t>(primero + i);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        // Linux still refuses a second listener on a port in use.
        int uno = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(p);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, cola) != 0) {
            ::close(fd);
            continue;
        }
        return Oyente{fd, p};
    }
    return std::nullopt;
}

}  // namespace tvvyr::web
