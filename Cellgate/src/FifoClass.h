#pragma once
// The persistent first-in, first-out queue of outgoing messages: a ring of
// slots, saved whole to its file after every change.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace cellgate {

enum FifoResult : int32_t {
    FIFO_OK = 0,
    FIFO_EMPTY = 128,
    FIFO_OVERWRITTEN = 129,
    FIFO_NO_MEMORY = 130,
    FIFO_BAD_HEADER = 131,
    FIFO_OPEN_FAILED = 132,
    FIFO_BAD_RECORD = 133,
    FIFO_NOT_READY = 134,
    FIFO_TIMEOUT = 135,
};

constexpr const char* kQueueFileName = "SMSModem.ffo";
constexpr uint32_t kQueueCapacity = 32;
constexpr uint32_t kQueueRecordSize = 278;

struct FifoSlot {
    uint8_t* data = nullptr;
    uint32_t length = 0;
};

class FifoClass {
public:
    explicit FifoClass(std::string path = kQueueFileName);
    virtual ~FifoClass();
    FifoClass(const FifoClass&) = delete;
    FifoClass& operator=(const FifoClass&) = delete;

    int32_t Init(uint32_t capacity);
    // Stores a copy of one kQueueRecordSize-byte record.
    int32_t Push(const void* record);
    // Copies the head record out while the queue is locked; it stays queued.
    int32_t Peek(std::vector<uint8_t>& data, uint32_t& length);
    int32_t Count();
    int32_t DeleteLast();
    int32_t Clear();
    int32_t SaveToFile();
    // Replaces the queue by the file's. A damaged file (FIFO_BAD_HEADER,
    // FIFO_BAD_RECORD) gives a queue of its intact records, in order; the
    // file itself is copied to DamagedPath() first and the damage traced.
    int32_t LoadFromFile();

    // Read-only views for diagnostics and tests.
    uint32_t Capacity() const { return capacity; }
    uint32_t ReadIndex() const { return read_index; }
    uint32_t WriteIndex() const { return write_index; }
    int32_t LastRead() const { return last_read; }
    const std::string& Path() const { return m_Path; }
    std::string DamagedPath() const;
    bool Ready() const { return slots != nullptr; }

private:
    uint32_t Next(uint32_t index) const { return index + 1 >= capacity ? 0 : index + 1; }
    bool Lock();
    void FreeSlot(uint32_t index);
    void FreeTable();
    int32_t DeleteLastLocked();

    uint32_t capacity = 0;
    uint32_t read_index = 0;
    uint32_t write_index = 0;
    int32_t last_read = -1;
    int32_t checksum = 0;
    FifoSlot* slots = nullptr;
    // Never destroyed while the object lives: a thread may wait on it while
    // another clears the queue.
    std::recursive_timed_mutex mutex;
    std::string m_Path;
};

// The one queue of the library, shared by every port.
FifoClass& TheFifo();

}  // namespace cellgate
