/*
 * Keeps one poll's replies by address and counts each device's unanswered variables in a row;
 * Begin comes before the lookups.
 */
#include "PollReplies.h"

namespace sio {
namespace {

int DeviceOf(int address) { return address >> 8; }

}  // namespace

void TPollReplies::Begin(unsigned long poll) {
    // Poll 0 never counts as the same poll, so it always starts empty.
    if (poll == m_Poll && poll != 0) return;
    m_Poll = poll;
    m_Replies.clear();
    m_Unanswered.clear();
}

const VariableReply* TPollReplies::Find(int address) const {
    const auto it = m_Replies.find(address);
    return it == m_Replies.end() ? nullptr : &it->second;
}

bool TPollReplies::IsSilent(int address) const {
    const auto it = m_Unanswered.find(DeviceOf(address));
    return it != m_Unanswered.end() && it->second >= kSilentAfter;
}

const VariableReply& TPollReplies::Store(int address, VariableReply reply) {
    int& unanswered = m_Unanswered[DeviceOf(address)];
    // An answer resets the count: miss, answer, miss leaves 1.
    unanswered = reply.answered ? 0 : unanswered + 1;
    return m_Replies[address] = std::move(reply);
}

}  // namespace sio
