#pragma once
// In place of finding a window by its class and title and sending it
// WM_CLOSE: the program that owns the window listens on a local socket named
// after the class and the title, for the current user only; a close request
// is answered once the owner has handled it.
#include <functional>
#include <memory>
#include <string>

namespace platform {

// The owner's side. handler runs on the endpoint's own thread; it should
// hand the close to its GUI thread and return when the window has closed.
class CloseEndpoint {
public:
    CloseEndpoint();
    ~CloseEndpoint();
    bool Listen(const std::string& windowClass, const std::string& title,
                std::function<void()> handler, std::string* error = nullptr);
    void Stop();
private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// The endpoint's socket name (abstract namespace): it holds the user id, so
// every user has names of their own; both sides also check the peer's user id.
std::string CloseEndpointName(const std::string& windowClass, const std::string& title);

// True when a window with that class and title exists (an endpoint listens).
bool FindWindowEndpoint(const std::string& windowClass, const std::string& title);

// Sends the close request and waits up to timeoutMs for the owner's answer.
// False when no such window exists or it did not answer in time.
bool RequestWindowClose(const std::string& windowClass, const std::string& title, int timeoutMs);

}  // namespace platform
