#include "support/peer_transfer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace brisk::test {

void expectDone(const ChildRun& run, SocatPeer& peer, const std::string& name) {
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    const ChildEnd end = peer.finish(std::chrono::seconds(20));
    EXPECT_TRUE(end.exited && end.status == 0) << name << " did not finish";
}

}  // namespace brisk::test
