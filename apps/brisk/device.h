// DEVICE on the command line: COM1..COM4 as the platform maps them, a device path that is
// mapped onto a COM port for the run, or a simulated line with a scripted peer.
//
//   COM1 .. COM4                 the port as mapped (BRISK_COMk, else /dev/ttyS0..3)
//   /dev/ttyUSB0, ./pty, ...     any path with a '/': the COM port already mapped to it,
//                                else the first port that no BRISK_COMk names (else COM4)
//   sim:echo[,record=PATH][,pull=MS]
//                                a simulated line whose far end echoes every byte; `record`
//                                writes, at the end, every byte on the line and every
//                                change of DTR, RTS and break with its time; `pull` pulls
//                                the cable MS ms after the start (the line is lost)
//   sim:modem[,answer=TEXT|none][,delay=MS]
//                                a simulated Hayes modem; a dial ends after `delay` ms
//                                (default 2000) with TEXT (default "CONNECT 9600"), or
//                                never with none
//   sim:receiver[,check=crc|checksum][,save=PATH]
//                                a simulated XMODEM receiver; `save` writes what it took
//   sim:sender,file=PATH[,cancel=N]
//                                a simulated XMODEM sender of the file's bytes; with
//                                `cancel` it sends CAN CAN in place of block N
#pragma once

#include <map>
#include <optional>
#include <string>

namespace brisk::app {

struct Device {
    enum class Kind { Com, Path, Simulated };
    Kind kind = Kind::Com;
    int port = 0;                                 // Com: 1..4
    std::string path;                             // Path
    std::string peer;                             // Simulated: echo, modem, receiver, sender
    std::map<std::string, std::string> settings;  // Simulated: key=value after the peer
};

// The device a text names; nullopt with `error` set when it names none.
std::optional<Device> parseDevice(const std::string& text, std::string& error);

// The COM port (1..4) a device path goes to.
int portForPath(const std::string& path);

}  // namespace brisk::app
