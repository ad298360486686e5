#pragma once
// The system's side of an emulator's line in tests: opens the terminal raw
// and exchanges raw bytes with bounded waits.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace emutest {

using Bytes = std::vector<uint8_t>;

class LinePeer {
public:
    explicit LinePeer(const std::string& path);
    ~LinePeer();
    bool IsOpen() const { return m_Fd >= 0; }
    void Write(const Bytes& bytes);
    void Write(const std::string& text);
    // Exactly count bytes, or fewer when the time runs out.
    Bytes Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // One reply frame: bytes up to STX are returned in noise (when given),
    // then STX ... sum by its Length byte.
    Bytes ReadFrame(Bytes* noise = nullptr, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Text until it contains what (or the time runs out).
    std::string ReadUntil(const std::string& what, std::chrono::milliseconds timeout = std::chrono::seconds(3));

private:
    int m_Fd = -1;
};

// A request or reply frame with its sum, built here rather than by the code
// under test.
Bytes Frame(uint8_t command, uint8_t device, uint8_t variable, const Bytes& data = {});
Bytes Data(const Bytes& frame);                 // the data bytes of a frame
bool SumOk(const Bytes& frame);

// The reader's decoding of a point: bytes start..end big-endian, first byte
// signed; mask gives 10 or 0; divided by the divisor.
double DecodePoint(const Bytes& data, int start, int end, int mask, double divisor);

// The 182-byte text-message record as the simulator writes it: Latin-1 text
// turned into the controller's alphabet.
Bytes SmsRecord(const std::string& number, const std::string& latin1Text);
// Number and text (Latin-1, from the controller's alphabet) of a record.
std::pair<std::string, std::string> ReadSmsRecord(const Bytes& record);


}  // namespace emutest
