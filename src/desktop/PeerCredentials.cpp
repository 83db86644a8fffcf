/*
 * Reads the peer's user id from the kernel; a failed call or an answer of unexpected size gives
 * none.
 */
#include "desktop/PeerCredentials.h"

#include <sys/socket.h>

std::optional<uid_t> peerUser(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}
