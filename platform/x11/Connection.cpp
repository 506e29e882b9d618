#include "x11/Connection.h"

#include "x11/OpenDisplay.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace x11 {
namespace {

// Xlib keeps process-wide state (input methods, resource database) that is
// only safe with several connections once XInitThreads has run, before any
// other Xlib call.
// Xlib's own handler ends the process on any protocol error. A window of
// another client (an owner, a window listed a moment ago) may vanish at any
// time, so errors are reported and the call that met one simply fails.
int reportError(Display* display, XErrorEvent* error)
{
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
                 error->minor_code, error->resourceid);
    return 0;
}

void initThreadsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(reportError);
    });
}

struct ThreadConnection {
    Display* display = nullptr;
    std::map<std::string, Atom> atoms;
    std::vector<std::pair<void (*)(void*), void*>> releases;

    ~ThreadConnection() { close(); }
    void close()
    {
        auto releasing = std::move(releases);
        releases.clear();
        for (auto it = releasing.rbegin(); it != releasing.rend(); ++it)
            it->first(it->second);
        if (display)
            XCloseDisplay(display);
        display = nullptr;
        atoms.clear();
    }
};

thread_local ThreadConnection connection;

}  // namespace

Display* threadDisplay()
{
    if (!connection.display) {
        initThreadsOnce();
        connection.display = openDisplay();
    }
    return connection.display;
}

void closeThreadDisplay()
{
    connection.close();
}

void atThreadDisplayClose(void (*release)(void* data), void* data)
{
    connection.releases.emplace_back(release, data);
}

void cancelThreadDisplayClose(void* data)
{
    std::erase_if(connection.releases, [data](const auto& entry) { return entry.second == data; });
}

Atom atom(Display* display, const char* name)
{
    if (display == connection.display) {
        auto found = connection.atoms.find(name);
        if (found != connection.atoms.end())
            return found->second;
        const Atom a = XInternAtom(display, name, False);
        connection.atoms.emplace(name, a);
        return a;
    }
    return XInternAtom(display, name, False);
}

}  // namespace x11
