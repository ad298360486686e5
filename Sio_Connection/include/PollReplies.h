#pragma once
// What one poll has learnt of the line: the reply of every device variable
// read so far, so that points on one variable share its one exchange, and
// for each controller how many variables in a row went unanswered, so that
// a silent controller costs a poll two reads, not one per point.
#include <map>
#include <vector>

namespace sio {

struct VariableReply {
    bool answered = false;
    std::vector<unsigned char> data;
};

class TPollReplies {
public:
    // Reads that go unanswered in a row before a controller counts as silent
    // for the rest of the poll.
    static constexpr int kSilentAfter = 2;

    // Forgets everything when poll differs from the one of the last call.
    // Poll 0 stands for a read outside a poll: its caller stores nothing.
    void Begin(unsigned long poll);

    // The reply this poll already got for the variable address, or null.
    const VariableReply* Find(int address) const;
    // True when the controller of the address stopped answering in this poll.
    bool IsSilent(int address) const;
    // Keeps the variable's reply for the rest of the poll; returns it.
    const VariableReply& Store(int address, VariableReply reply);

private:
    unsigned long m_Poll = 0;
    std::map<int, VariableReply> m_Replies;   // by variable address
    std::map<int, int> m_Unanswered;          // by device address: unanswered reads in a row
};

}  // namespace sio
