#include "xmodem_through_ser2net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/peer_transfer.h"
#include "support/scratch_dir.h"
#include "support/socat_peer.h"

namespace brisk::test {

using namespace std::chrono_literals;

void expectXmodemBothWaysThroughSer2net(const std::string& data, Ser2netServer::Accepter accepter) {
    for (const bool sending : {true, false}) {
        ScratchDir dir;
        const std::string file = dir.write("in.bin", data);
        ScratchDir peerDir;
        if (!sending) peerDir.write("peer.bin", data);
        SocatPeer peer(peerDir.file("line"),
                       sending ? "sleep 0.5 && rx -c out.bin" : "sx -q peer.bin", peerDir.file(""));
        ASSERT_TRUE(peer.started());
        Ser2netServer server(peer.line(), peerDir.file(""), accepter);
        ASSERT_TRUE(server.started());
        const std::string saved = dir.file("received.bin");
        const ChildRun run =
            runBrisk(sending ? std::vector<std::string>{"send", server.route(), file}
                             : std::vector<std::string>{"receive", server.route(), saved},
                     60s);
        expectDone(run, peer, sending ? "rx" : "sx");
        const std::string arrived = sending ? peerDir.read("out.bin") : dir.read("received.bin");
        EXPECT_EQ(arrived.substr(0, data.size()), data) << (sending ? "sent" : "received");
    }
}

}  // namespace brisk::test
