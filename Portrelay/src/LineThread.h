#pragma once
// The controller line's own thread. Requests are handed to it whole and
// carried out one at a time in the order handed, so the controller never
// sees two at once; the replies come back through a descriptor that the
// serving thread waits on. While one request is on the line, the serving
// thread sends the previous reply and reads the next request, so the line
// does not wait for the sockets. A reply is announced once the next
// request's frame has left (or at once when no request waits), so the
// serving thread is woken while the line awaits a reply anyway. The line
// driver and the line state belong to this thread alone.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// One request on its way to the line, and its reply on the way back in the
// same buffer.
struct TLineRequest {
    TLineRequest();
    int client = -1;  // the requester's socket
    std::uint64_t serial = 0;   // and which connection on it
    int length = 0;   // the received payload's length; the reply's once carried out
    bool ended = false;   // no request: the connection is gone (it gets no reply)
    std::vector<char> buffer;   // SERVER_BUFFER_SIZE bytes
};

class TLineThread {
public:
    TLineThread() = default;
    TLineThread(const TLineThread&) = delete;
    TLineThread& operator=(const TLineThread&) = delete;

    // Makes the descriptor; false when it could not be made.
    bool Open();
    // Starts the thread, which runs for as long as the program does (so does
    // this object); false when it could not be started.
    bool Start();
    void Hand(std::unique_ptr<TLineRequest> request);
    // The connection serial has ended: handed after its last request, so
    // that request is carried out first; then the line lets its opens go.
    void HandEnded(std::uint64_t serial);
    // The requests carried out since the last call, in their order; clears
    // the descriptor (which may still wake once with nothing to take).
    std::vector<std::unique_ptr<TLineRequest>> TakeDone();
    // Readable while carried-out requests wait to be taken.
    int DoneDescriptor() const { return m_DoneFd; }

private:
    void Run();
    // Hands the carried-out requests to the serving thread.
    void Announce();

    std::mutex m_Mutex;
    std::condition_variable m_Handed;
    std::deque<std::unique_ptr<TLineRequest>> m_Waiting;
    std::vector<std::unique_ptr<TLineRequest>> m_Done;      // announced, not yet taken
    std::vector<std::unique_ptr<TLineRequest>> m_Carried;   // the line thread's own: not yet announced
    int m_DoneFd = -1;
};
