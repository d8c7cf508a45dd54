#include "platform/comm/port_routes.h"

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>
#include <brisklane/sim.hpp>

#include <array>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "platform/comm/driver_entry.h"
#include "platform/comm/failure_cause.h"
#include "platform/comm/route.h"
#include "platform/clock/scheduler.h"

namespace brisk::platform {

namespace {

struct RouteKind {
    const char* prefix;
    RouteReader read;
};

// The kinds of route, tried in order; the last, with no prefix, takes every other text.
const RouteKind kRouteKinds[] = {
    {"sim:", readSimulatedRoute},
    {"rfc2217://", readRfc2217Route},
    {"telnet://", readTelnetRoute},
    {"tcp://", readTcpRoute},
    {"", readDevicePath},
};

std::optional<Route> readRoute(const std::string& text, std::string& error) {
    for (const RouteKind& kind : kRouteKinds) {
        const size_t length = std::strlen(kind.prefix);
        if (text.compare(0, length, kind.prefix) != 0) continue;
        std::optional<Route> route = kind.read(text.substr(length), error);
        if (route) route->text = text;
        return route;
    }
    return std::nullopt;
}

struct PortRoute {
    Route route;          // an empty one: a simulated line the program wires itself
    RouteFinish finish;   // what the end of the run has to do; empty once done
    bool ownsPeer = false;  // a sim: route: its peer is wired at the port's first open
};

std::array<PortRoute, kPorts>& routes() {
    static auto* const theRoutes = new std::array<PortRoute, kPorts>;
    return *theRoutes;
}

PortRoute& routeOf(int port) { return routes()[static_cast<size_t>(port - 1)]; }

bool validPort(int port) { return port >= 1 && port <= kPorts; }

void finishAll() {
    std::string ignored;
    for (PortRoute& port : routes()) {
        if (port.finish) port.finish(ignored);
        port.finish = nullptr;
    }
}

// A client that never stops the platform still gets its receivers' saves: at its exit.
void finishAtExit() {
    static const bool registered = std::atexit(finishAll) == 0;
    (void)registered;
}

// Puts `route` in the port's place, dropping the one before: false with `error` when its
// wiring fails (the place is then unchanged).
bool place(int port, Route route, std::string& error) {
    PortRoute next;
    // Making a peer may fail in ways of its own (no memory for a file): a reason, never an
    // exception into the client.
    try {
        if (route.wire && !route.wire(port, next.finish, error)) return false;
    } catch (const std::exception& failure) {
        error = std::string("cannot make the route's far end: ") + failure.what();
        return false;
    }
    if (next.finish) finishAtExit();
    next.ownsPeer = static_cast<bool>(route.wire);
    PortRoute& current = routeOf(port);
    if (current.ownsPeer) sim::unwire(port);
    next.route = std::move(route);
    current = std::move(next);
    return true;
}

// A route that cannot be opened: what a port gets from a BRISK_COMk that names none, or
// whose peer cannot be made (`error` says why).
Route unusableRoute(const std::string& text, const std::string& error) {
    Route route;
    route.text = text;
    route.open = [error](int port, OpenPort&, int16_t& code) -> std::unique_ptr<Device> {
        noteFailure(port, "open", "BRISK_COM" + std::to_string(port) + ": " + error);
        code = IE_HARDWARE;
        return nullptr;
    };
    return route;
}

std::string environmentRoute(int port) {
    const std::string variable = "BRISK_COM" + std::to_string(port);
    if (const char* text = std::getenv(variable.c_str()); text != nullptr && *text != '\0') {
        return text;
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}

void copyError(const std::string& text, char* error, size_t errorSize) {
    if (error == nullptr || errorSize == 0) return;
    const size_t length = std::min(text.size(), errorSize - 1);
    std::memcpy(error, text.data(), length);
    error[length] = '\0';
}

}  // namespace

std::unique_ptr<Device> openDevice(int port, OpenPort& open, int16_t& code) {
    const Route& route = routeOf(port).route;
    if (!route.open) return sim::openSimulatedDevice(port, open);
    return route.open(port, open, code);
}

void finishRoutes() {
    finishAll();
    routes().fill(PortRoute{});
}

void readRoutes() {
    if (virtualClock()) return;
    for (int port = 1; port <= kPorts; ++port) {
        const std::string text = environmentRoute(port);
        std::string error;
        std::optional<Route> route = readRoute(text, error);
        if (!route || !place(port, std::move(*route), error)) routeOf(port).route = unusableRoute(text, error);
    }
}

}  // namespace brisk::platform

using namespace brisk::platform;

BOOL MapCommToDevice(int port, const char* path) {
    enterDriver();
    if (!validPort(port) || path == nullptr) return FALSE;
    std::string error;
    std::optional<Route> route = readDevicePath(path, error);
    return route && place(port, std::move(*route), error) ? TRUE : FALSE;
}

BOOL MapCommToSimulation(int port) {
    enterDriver();
    if (!validPort(port)) return FALSE;
    std::string error;
    return place(port, Route{}, error) ? TRUE : FALSE;
}

const char* CommDevicePath(int port) {
    enterDriver();
    if (!validPort(port)) return "";
    const Route& route = routeOf(port).route;
    return route.open && !route.wire ? route.text.c_str() : "";
}

BOOL CheckCommRoute(const char* route, char* error, size_t errorSize) {
    std::string why;
    if (route != nullptr && readRoute(route, why)) return TRUE;
    copyError(route == nullptr ? "no route" : why, error, errorSize);
    return FALSE;
}

BOOL MapCommToRoute(int port, const char* text, char* error, size_t errorSize) {
    enterDriver();
    std::string why = "no COM" + std::to_string(port) + " (COM1..COM4)";
    if (validPort(port) && text != nullptr) {
        std::optional<Route> route = readRoute(text, why);
        if (route && place(port, std::move(*route), why)) return TRUE;
    }
    if (text == nullptr) why = "no route";
    copyError(why, error, errorSize);
    return FALSE;
}

const char* CommRouteText(int port) {
    enterDriver();
    return validPort(port) ? routeOf(port).route.text.c_str() : "";
}

BOOL FinishCommRoute(int port, char* error, size_t errorSize) {
    enterDriver();
    if (!validPort(port)) return TRUE;
    RouteFinish finish = std::move(routeOf(port).finish);
    routeOf(port).finish = nullptr;
    std::string why;
    if (!finish || finish(why)) return TRUE;
    copyError(why, error, errorSize);
    return FALSE;
}
