// A client's DDE server, written as a client program would write it with the platform's API:
// it answers the INITIATE broadcast for its application and topic, runs each EXECUTE by
// calling SERIALRECEIVE until it returns 0, acknowledges the EXECUTE, and answers a
// termination.
#pragma once

#include <brisklane/platform.h>

#include <string>
#include <vector>

#include "support/test_window.h"

namespace brisk::test {

class DdeServer : public TestWindow {
public:
    enum class Answer { Sent, Posted, None };    // how the INITIATE is answered
    enum class Run { ReceiveAll, ReadNothing };  // what an EXECUTE does

    struct Execute {
        std::string command;                 // the text in the block
        DWORD blockSize;                     // the block's size
        std::vector<std::string> portTexts;  // what each SERIALRECEIVE wrote
        std::vector<int16_t> results;        // what each SERIALRECEIVE returned
    };

    DdeServer(const char* application, const char* topic);

    Answer answer = Answer::Sent;
    Run run = Run::ReceiveAll;
    bool acknowledge = true;     // post WM_DDE_ACK for each EXECUTE
    bool positiveAck = true;     // the status of that acknowledgement
    int16_t receiveCount = 128;  // maxCount of each SERIALRECEIVE

    // What the server saw.
    std::vector<HWND> initiatedBy;
    std::vector<Execute> executes;
    std::vector<uint8_t> received;       // every byte SERIALRECEIVE delivered, in order
    std::vector<WPARAM> terminatesFrom;  // senders of the WM_DDE_TERMINATE received
    HWND conversation = 0;               // the library's window, once initiated

    // Ends the conversation from the server's side.
    void terminate();

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onInitiate(HWND client, ATOM application, ATOM topic);
    void onExecute(HWND client, HGLOBAL block);

    std::string application_;
    std::string topic_;
    bool terminatePosted_ = false;
};

}  // namespace brisk::test
