#pragma once

#include <optional>
#include <sys/types.h>

// The user at the other end of a connected local socket, as the kernel saw it when the
// connection was made (SO_PEERCRED); none when it cannot be told.
std::optional<uid_t> peerUser(int socket);
