#include "FifoClass.h"

#include <algorithm>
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

namespace {

// What a queue file holds, as far as it can be read.
struct ParsedFile {
    bool headerOk = false;
    uint32_t readIndex = 0;
    uint32_t writeIndex = 0;
    bool damaged = false;
    std::vector<std::pair<uint32_t, size_t>> records;   // slot and offset of the data, in file order
};

ParsedFile Parse(const std::string& bytes) {
    ParsedFile f;
    if (bytes.size() >= kHeaderSize) {
        const uint32_t cap = ReadU32(bytes, 0);
        f.readIndex = ReadU32(bytes, 4);
        f.writeIndex = ReadU32(bytes, 8);
        const uint32_t last = ReadU32(bytes, 12);
        const uint32_t sum = ReadU32(bytes, 16);
        // Only the queue's own size is taken: a queue of one slot, for one,
        // would take every message and never send one.
        f.headerOk = cap == kQueueCapacity && f.readIndex < cap && f.writeIndex < cap && cap + f.readIndex + f.writeIndex + last == sum;
    }
    f.damaged = !f.headerOk;
    constexpr size_t kRecordSize = 8 + kQueueRecordSize;
    std::vector<bool> seen(kQueueCapacity, false);
    size_t at = kHeaderSize;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {   // a record cut inside its slot or length
            f.damaged = true;
            break;
        }
        const uint32_t slot = ReadU32(bytes, at);
        const uint32_t length = ReadU32(bytes, at + 4);
        if (length == 0 && slot < kQueueCapacity && !seen[slot]) {   // an empty slot, written as such
            at += 8;
            continue;
        }
        if (bytes.size() - at < kRecordSize) {
            f.damaged = true;
            break;
        }
        // Every record this library writes has the message size, so a bad
        // length or slot spoils that record only: the next one starts after it.
        if (length != kQueueRecordSize || slot >= kQueueCapacity || seen[slot]) {
            f.damaged = true;
        } else {
            seen[slot] = true;
            f.records.emplace_back(slot, at + 8);
        }
        at += kRecordSize;
    }
    if (f.headerOk) {
        // An intact file holds exactly the ring's live slots.
        const uint32_t head = f.readIndex;
        const uint32_t live = (f.writeIndex + kQueueCapacity - head) % kQueueCapacity;
        auto position = [&](uint32_t slot) { return (slot + kQueueCapacity - head) % kQueueCapacity; };
        size_t inRing = 0;
        for (const auto& r : f.records) inRing += position(r.first) < live;
        if (inRing != live || f.records.size() != live) f.damaged = true;
        std::stable_sort(f.records.begin(), f.records.end(),
                         [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
    } else {
        std::stable_sort(f.records.begin(), f.records.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return f;
}

}  // namespace

std::string FifoClass::DamagedPath() const { return m_Path + ".damaged"; }

int32_t FifoClass::LoadFromFile() {
    if (!Lock()) return FIFO_TIMEOUT;
    Held held(mutex, std::adopt_lock);
    last_read = -1;
    // Left by a process killed in the middle of a save.
    platform::RemoveAtomicWriteLeftovers(m_Path);
    std::string bytes;
    if (!platform::ReadWholeFile(m_Path, bytes)) return FIFO_OPEN_FAILED;

    const ParsedFile file = Parse(bytes);
    FifoSlot* table = new (std::nothrow) FifoSlot[kQueueCapacity]();
    if (!table) return FIFO_NO_MEMORY;
    FreeTable();
    slots = table;
    capacity = kQueueCapacity;
    // A damaged file's intact records are queued afresh from slot 0, in
    // their queue order; an intact file keeps its head and indices.
    read_index = file.damaged ? 0 : file.readIndex;
    write_index = read_index;
    size_t kept = 0;
    for (const auto& [slot, offset] : file.records) {
        if (kept + 1 >= capacity) break;
        uint8_t* copy = new (std::nothrow) uint8_t[kQueueRecordSize];
        if (!copy) {
            FreeTable();
            return FIFO_NO_MEMORY;
        }
        std::memcpy(copy, bytes.data() + offset, kQueueRecordSize);
        const uint32_t into = file.damaged ? write_index : slot;
        slots[into].data = copy;
        slots[into].length = kQueueRecordSize;
        write_index = Next(write_index);
        ++kept;
    }
    if (!file.damaged) {
        write_index = file.writeIndex;
        return FIFO_OK;
    }
    // The damaged file is kept for a look before anything overwrites it;
    // then the queue file holds what could be saved of it.
    const bool setAside = platform::WriteFileAtomic(DamagedPath(), bytes, /*durable=*/true);
    std::printf("%s is damaged (%s): %zu intact message%s kept, %s\r\n", m_Path.c_str(),
                file.headerOk ? "bad record" : "bad header", kept, kept == 1 ? "" : "s",
                setAside ? ("the file set aside as " + DamagedPath()).c_str() : "the file could not be set aside");
    std::fflush(stdout);
    if (setAside) SaveToFile();
    return file.headerOk ? FIFO_BAD_RECORD : FIFO_BAD_HEADER;
}

FifoClass& TheFifo() {
    static FifoClass fifo;
    return fifo;
}

}  // namespace cellgate
