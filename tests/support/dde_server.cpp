#include "support/dde_server.h"

#include <brisklane/serial.h>
#include <strings.h>

#include <cstring>

namespace brisk::test {
namespace {

constexpr WORD kAckPositive = 0x8000;

// DDE names compare without regard to case.
bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string atomName(ATOM atom) {
    char name[256] = {};
    GlobalGetAtomName(atom, name, sizeof name);
    return name;
}

}  // namespace

DdeServer::DdeServer(const char* application, const char* topic)
    : TestWindow(application), application_(application), topic_(topic) {}

void DdeServer::terminate() {
    terminatePosted_ = true;
    PostMessage(conversation, WM_DDE_TERMINATE, window(), 0);
}

LRESULT DdeServer::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const WORD low = LOWORD(static_cast<DWORD>(lParam));
    const WORD high = HIWORD(static_cast<DWORD>(lParam));
    switch (message) {
        case WM_DDE_INITIATE:
            onInitiate(wParam, low, high);
            return 0;
        case WM_DDE_EXECUTE:
            onExecute(wParam, high);
            return 0;
        case WM_DDE_TERMINATE:
            terminatesFrom.push_back(wParam);
            // A termination the server did not start is answered.
            if (!terminatePosted_) PostMessage(wParam, WM_DDE_TERMINATE, window(), 0);
            terminatePosted_ = false;
            return 0;
        default:
            return DefWindowProc(window(), message, wParam, lParam);
    }
}

void DdeServer::onInitiate(HWND client, ATOM application, ATOM topic) {
    initiatedBy.push_back(client);
    if (answer == Answer::None || !sameName(atomName(application), application_) ||
        !sameName(atomName(topic), topic_)) {
        return;
    }
    conversation = client;
    // The answer carries atoms of the server's own, which the receiver deletes.
    const LPARAM atoms =
        MAKELPARAM(GlobalAddAtom(application_.c_str()), GlobalAddAtom(topic_.c_str()));
    if (answer == Answer::Sent) {
        SendMessage(client, WM_DDE_ACK, window(), atoms);
    } else {
        PostMessage(client, WM_DDE_ACK, window(), atoms);
    }
}

void DdeServer::onExecute(HWND client, HGLOBAL block) {
    Execute execute;
    execute.blockSize = GlobalSize(block);
    // The command is copied out before it runs: the block goes back with the acknowledgement.
    if (const auto* text = static_cast<const char*>(GlobalLock(block))) {
        execute.command.assign(text, strnlen(text, execute.blockSize));
        GlobalUnlock(block);
    }
    executes.push_back(execute);
    const size_t index = executes.size() - 1;
    if (run == Run::ReceiveAll) {
        char portText[8];
        std::vector<uint8_t> buffer(static_cast<uint16_t>(receiveCount));
        int16_t count;
        do {
            count = SERIALRECEIVE(portText, buffer.data(), receiveCount);
            executes[index].portTexts.push_back(portText);
            executes[index].results.push_back(count);
            received.insert(received.end(), buffer.begin(), buffer.begin() + count);
        } while (count > 0);
    }
    if (acknowledge) {
        PostMessage(client, WM_DDE_ACK, window(),
                    MAKELPARAM(positiveAck ? kAckPositive : 0, block));
    }
}

}  // namespace brisk::test
