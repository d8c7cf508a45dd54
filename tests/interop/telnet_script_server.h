// A scripted Telnet server of this folder (hostile_telnet_server.py,
// rfc2217_script_server.py) on 127.0.0.1, run by python3 and ended with the object.
#pragma once

#include <string>

#include "support/child_process.h"

namespace brisk::test {

class TelnetScriptServer {
public:
    // Starts `script` in `mode` and waits (up to 5 s) for the port it prints.
    TelnetScriptServer(const std::string& script, const std::string& mode);

    // The port it listens on; -1 when it printed none.
    int port() const { return port_; }

private:
    ChildProcess server_;
    int port_ = -1;
};

}  // namespace brisk::test
