// brisk send and brisk receive by XMODEM through ser2net, with lrzsz's rx and then its sx
// on a socat pseudo-terminal behind it.
#pragma once

#include <string>

#include "support/ser2net_server.h"

namespace brisk::test {

// Sends `data` to rx and receives it from sx, each through a server of its own that
// accepts as `accepter` says; both files begin with `data` (XMODEM pads the last block).
void expectXmodemBothWaysThroughSer2net(const std::string& data, Ser2netServer::Accepter accepter);

}  // namespace brisk::test
