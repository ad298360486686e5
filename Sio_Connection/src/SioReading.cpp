// Measurement points: made from the description file, read from the line.
#include <cmath>

#include "ClientConnection.h"
#include "SioConnection.h"
#include "SioMeasurePoint.h"
#include "VariableValue.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"

namespace {

// An attribute that is not empty must be an integer: StrToInt throws the
// conversion error that stops the reading of the description file.
std::uint16_t IndexAttribute(const CPointElement& element, const char* name) {
    const std::string text = element.GetAttribute(name);
    return text.empty() ? 0 : static_cast<std::uint16_t>(platform::StrToInt(text));
}

bool Fail(TMeasData* sample) {
    sample->error = true;
    return false;
}

}  // namespace

bool CSioMeasurePoint::IsDigital() const { return GetMask() != 0; }

CMeasurePoint* CSioConnection::CreateMeasurePoint(const CPointElement* element) {
    if (!element) return nullptr;
    const std::uint16_t nvIndex = IndexAttribute(*element, "nvIndex");
    const std::uint16_t start = IndexAttribute(*element, "dataStartIndex");
    const std::uint16_t end = IndexAttribute(*element, "dataEndIndex");
    auto* point = new CSioMeasurePoint;
    point->SetNvIndex(nvIndex);
    point->SetDataStartIndex(start);
    point->SetDataEndIndex(end);
    return point;
}

sio::VariableReply CSioConnection::AskVariable(int address) {
    char data[CLIENT_BUFFER_SIZE];
    int length = 0;
    sio::VariableReply reply;
    // One failed request is retried once.
    reply.answered = m_ClientConnection->GetSNVT(address, data, &length) ||
                     m_ClientConnection->GetSNVT(address, data, &length);
    if (reply.answered) reply.data.assign(data, data + length);
    return reply;
}

bool CSioConnection::ReadMeasurePoint(CMeasurePoint* point, TMeasData* sample) {
    if (!sample) return false;
    const auto* sioPoint = dynamic_cast<const CSioMeasurePoint*>(point);
    if (GetConnectionState() != csConnected || !sioPoint || !m_ClientConnection) return Fail(sample);
    sample->time = platform::Now();

    const int address = (sioPoint->GetParentDeviceID() << 8) | sioPoint->GetNvIndex();
    // Within a poll every variable goes over the line once, and a controller
    // that left two variables in a row unanswered is not asked again.
    const unsigned long poll = CurrentPoll();
    m_PollReplies.Begin(poll);
    const sio::VariableReply* reply = m_PollReplies.Find(address);
    sio::VariableReply fresh;
    if (!reply) {
        if (m_PollReplies.IsSilent(address)) return Fail(sample);
        fresh = AskVariable(address);
        reply = poll != 0 ? &m_PollReplies.Store(address, std::move(fresh)) : &fresh;
    }
    if (!reply->answered) return Fail(sample);

    const auto number = sio::DecodeRange(reply->data.data(), static_cast<int>(reply->data.size()),
                                         sioPoint->GetDataStartIndex(), sioPoint->GetDataEndIndex());
    if (!number) return Fail(sample);
    const double value = sio::ApplyMask(*number, sioPoint->GetMask()) / sioPoint->GetDivisor();
    // A divisor of 0 (or one that is no number) must not put an infinite or
    // undefined value on the chart.
    if (!std::isfinite(value)) return Fail(sample);
    sample->value = value;
    sample->error = false;
    return true;
}
