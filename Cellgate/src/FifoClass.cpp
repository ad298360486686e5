#include "FifoClass.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace cellgate {
namespace {

constexpr auto kLockWait = std::chrono::milliseconds(45000);
constexpr size_t kHeaderSize = 20;
// A damaged header may name billions of slots; zeroing such a table would
// exhaust the machine, so it counts as memory that cannot be had.
constexpr uint32_t kMaxCapacity = 65536;

void AppendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t ReadU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

// Holds the queue's mutex, taken by Lock(), for one operation.
using Held = std::lock_guard<std::recursive_timed_mutex>;

}  // namespace

FifoClass::FifoClass(std::string path) : m_Path(std::move(path)) {}

FifoClass::~FifoClass() { Clear(); }

// Against the wall clock on purpose: that wait is pthread_mutex_timedlock,
// which the thread sanitizer understands (the steady-clock wait is not).
bool FifoClass::Lock() { return mutex.try_lock_until(std::chrono::system_clock::now() + kLockWait); }

void FifoClass::FreeSlot(uint32_t index) {
    delete[] slots[index].data;
    slots[index] = FifoSlot{};
}

void FifoClass::FreeTable() {
    if (slots) {
        for (uint32_t i = 0; i < capacity; ++i) FreeSlot(i);
        delete[] slots;
    }
    slots = nullptr;
    capacity = 0;
}

int32_t FifoClass::Init(uint32_t newCapacity) {
    FifoSlot* table = new (std::nothrow) FifoSlot[newCapacity]();
    if (!table) return FIFO_NO_MEMORY;
    FreeTable();
    slots = table;
    capacity = newCapacity;
    read_index = 0;
    write_index = 0;
    last_read = -1;
    return FIFO_OK;
}

int32_t FifoClass::Push(const void* record) {
    if (!slots) return FIFO_NOT_READY;
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    int32_t result = FIFO_OK;
    if (Next(write_index) == read_index) {
        if (last_read == static_cast<int32_t>(read_index)) last_read = -1;
        FreeSlot(read_index);
        read_index = Next(read_index);
        result = FIFO_OVERWRITTEN;
    }
    uint8_t* copy = new (std::nothrow) uint8_t[kQueueRecordSize];
    if (!copy) return FIFO_NO_MEMORY;
    std::memcpy(copy, record, kQueueRecordSize);
    FreeSlot(write_index);
    slots[write_index].data = copy;
    slots[write_index].length = kQueueRecordSize;
    write_index = Next(write_index);
    return result;
}

int32_t FifoClass::Peek(std::vector<uint8_t>& data, uint32_t& length) {
    data.clear();
    length = 0;
    if (!slots) return FIFO_NOT_READY;
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    if (read_index == write_index) return FIFO_EMPTY;
    last_read = static_cast<int32_t>(read_index);
    const FifoSlot& head = slots[read_index];
    if (head.data) data.assign(head.data, head.data + head.length);
    length = head.data ? head.length : 0;
    return FIFO_OK;
}

int32_t FifoClass::Count() {
    if (!slots) return FIFO_NOT_READY;
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    return static_cast<int32_t>((write_index + capacity - read_index) % capacity);
}

int32_t FifoClass::DeleteLastLocked() {
    if (last_read == -1) return FIFO_OK;
    if (last_read < 0 || static_cast<uint32_t>(last_read) >= capacity) {
        platform::ShowMessageBox({"last_read out of range!", "DeleteLast: Trapped", platform::MsgButtons::Ok,
                                  platform::MsgIcon::None});
        last_read = -1;
        return FIFO_OK;
    }
    read_index = Next(read_index);
    FreeSlot(static_cast<uint32_t>(last_read));
    last_read = -1;
    return FIFO_OK;
}

int32_t FifoClass::DeleteLast() {
    if (!slots) return FIFO_NOT_READY;
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    return DeleteLastLocked();
}

int32_t FifoClass::Clear() {
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    if (!slots) return FIFO_OK;
    while (read_index != write_index) {
        last_read = static_cast<int32_t>(read_index);
        DeleteLastLocked();
    }
    FreeTable();
    read_index = 0;
    write_index = 0;
    last_read = -1;
    return FIFO_OK;
}

int32_t FifoClass::SaveToFile() {
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    if (!slots) return FIFO_OK;
    std::string bytes;
    bytes.reserve(kHeaderSize + capacity * (8 + kQueueRecordSize));
    checksum = static_cast<int32_t>(capacity + read_index + write_index - 1u);
    AppendU32(bytes, capacity);
    AppendU32(bytes, read_index);
    AppendU32(bytes, write_index);
    AppendU32(bytes, 0xFFFFFFFFu);
    AppendU32(bytes, static_cast<uint32_t>(checksum));
    for (uint32_t i = 0; i < capacity; ++i) {
        if (slots[i].length == 0 || !slots[i].data) continue;
        AppendU32(bytes, i);
        AppendU32(bytes, slots[i].length);
        bytes.append(reinterpret_cast<const char*>(slots[i].data), slots[i].length);
    }
    // Never torn: a temporary file flushed to disk, renamed over the old one.
    return platform::WriteFileAtomic(m_Path, bytes, /*durable=*/true) ? FIFO_OK : FIFO_NOT_READY;
}

int32_t FifoClass::LoadFromFile() {
    if (!Lock()) return FIFO_TIMEOUT;
    std::unique_lock<std::recursive_timed_mutex> held(mutex, std::adopt_lock);
    last_read = -1;
    std::string bytes;
    if (!platform::ReadWholeFile(m_Path, bytes)) return FIFO_OPEN_FAILED;

    FreeTable();
    read_index = write_index = 0;
    bool headerOk = bytes.size() >= kHeaderSize;
    uint32_t cap = 0, rd = 0, wr = 0;
    int32_t last = -1, sum = 0;
    if (headerOk) {
        cap = ReadU32(bytes, 0);
        rd = ReadU32(bytes, 4);
        wr = ReadU32(bytes, 8);
        last = static_cast<int32_t>(ReadU32(bytes, 12));
        sum = static_cast<int32_t>(ReadU32(bytes, 16));
        headerOk = wr < cap && rd < cap && static_cast<int32_t>(cap + rd + wr + static_cast<uint32_t>(last)) == sum;
    }
    if (!headerOk) {
        std::remove(m_Path.c_str());
        return FIFO_BAD_HEADER;
    }
    FifoSlot* table = cap <= kMaxCapacity ? new (std::nothrow) FifoSlot[cap]() : nullptr;
    if (!table) return FIFO_NO_MEMORY;
    slots = table;
    capacity = cap;
    read_index = rd;
    write_index = wr;
    last_read = last;
    checksum = sum;

    auto live = [&](uint32_t slot) {   // inside the ring from the head up to the write slot
        return (slot + capacity - read_index) % capacity < (write_index + capacity - read_index) % capacity;
    };
    bool invalid = false;
    size_t at = kHeaderSize;
    int64_t previous = -1;
    for (uint32_t n = 0; n + 1 < capacity && !invalid; ++n) {
        if (bytes.size() - at < 4) break;   // the normal end of the file
        const uint32_t slot = ReadU32(bytes, at);
        at += 4;
        if (slot >= capacity || static_cast<int64_t>(slot) == previous || bytes.size() - at < 4) {
            invalid = true;
            break;
        }
        previous = slot;
        const uint32_t length = ReadU32(bytes, at);
        at += 4;
        if (length == 0) continue;
        if (bytes.size() - at < length) {
            invalid = true;
            break;
        }
        // Records outside the ring's live part cannot be reached; they are dropped.
        if (live(slot)) {
            uint8_t* copy = new (std::nothrow) uint8_t[length];
            if (!copy) {
                invalid = true;
                break;
            }
            std::memcpy(copy, bytes.data() + at, length);
            FreeSlot(slot);
            slots[slot].data = copy;
            slots[slot].length = length;
        }
        at += length;
    }
    last_read = -1;
    if (invalid) {
        held.unlock();
        Clear();
        return FIFO_BAD_RECORD;
    }
    return FIFO_OK;
}

FifoClass& TheFifo() {
    static FifoClass fifo;
    return fifo;
}

}  // namespace cellgate
