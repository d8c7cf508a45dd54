// The end of a transfer between brisk and a program on a socat terminal.
#pragma once

#include <string>

#include "support/child_process.h"
#include "support/socat_peer.h"

namespace brisk::test {

// brisk's run ended with status 0 (else its output is shown), and then the peer (`name` in
// the message) ended with status 0 within 20 s.
void expectDone(const ChildRun& run, SocatPeer& peer, const std::string& name = "the peer");

}  // namespace brisk::test
