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
    std::vector<std::pair<uint32_t, size_t>> records;   // slot and offset of the data, in queue order
};

constexpr size_t kRecordSize = 8 + kQueueRecordSize;

// A record of this library starts at `at`: a slot of the queue, the message
// size, and room for the message before the file ends.
bool RecordStartsAt(const std::string& bytes, size_t at) {
    return bytes.size() >= at + kRecordSize && ReadU32(bytes, at) < kQueueCapacity &&
           ReadU32(bytes, at + 4) == kQueueRecordSize;
}

// As above, and its data is a message: each of its three texts ends inside
// its field, as every message the library stores does. Used to find the
// next record after damage, where a stray match must not pass for one.
bool MessageStartsAt(const std::string& bytes, size_t at) {
    if (!RecordStartsAt(bytes, at)) return false;
    const char* data = bytes.data() + at + 8;
    for (const auto& [from, size] : {std::pair<size_t, size_t>{0, 20}, {20, 162}, {182, 96}})
        if (!std::memchr(data + from, 0, size)) return false;
    return true;
}

// An empty slot written as such (this library writes none, the format allows them).
bool EmptySlotAt(const std::string& bytes, size_t at) {
    if (bytes.size() < at + 8 || ReadU32(bytes, at) >= kQueueCapacity || ReadU32(bytes, at + 4) != 0) return false;
    return bytes.size() == at + 8 || RecordStartsAt(bytes, at + 8);
}

// The last record of a file cut short (a full disk, a copy broken off).
bool CutRecordAt(const std::string& bytes, size_t at) {
    const size_t left = bytes.size() - at;
    if (left >= kRecordSize) return false;
    return left < 8 || (ReadU32(bytes, at) < kQueueCapacity && ReadU32(bytes, at + 4) == kQueueRecordSize);
}

// Whole records: each one at its place, its end where the next record (or
// the file's end) begins. After damage (a bad field, bytes cut or inserted)
// the next message is looked for byte by byte. A record the next one starts
// inside, or one followed by bytes that are not whole records, has lost or
// gained bytes itself, as far as can be told, and goes.
size_t NextMessage(const std::string& bytes, size_t from) {
    while (from < bytes.size() && !MessageStartsAt(bytes, from)) ++from;
    return from;
}

std::vector<std::pair<uint32_t, size_t>> WholeRecords(const std::string& bytes, bool& damaged) {
    std::vector<std::pair<uint32_t, size_t>> records;
    std::vector<bool> seen(kQueueCapacity, false);
    size_t at = kHeaderSize;
    while (at < bytes.size()) {
        if (EmptySlotAt(bytes, at)) {
            at += 8;
            continue;
        }
        if (!RecordStartsAt(bytes, at)) {
            damaged = true;
            at = NextMessage(bytes, at + 1);
            continue;
        }
        const size_t end = at + kRecordSize;
        size_t next = end;
        bool whole = true;
        if (end != bytes.size() && !RecordStartsAt(bytes, end) && !EmptySlotAt(bytes, end) && !CutRecordAt(bytes, end)) {
            damaged = true;
            next = NextMessage(bytes, at + 1);
            // Between this record and the next: records with a damaged
            // header (a whole number of them), or bytes this one lost or gained.
            whole = next >= end && (next - end) % kRecordSize == 0;
            if (!whole && next > end) next = NextMessage(bytes, end);
        }
        const uint32_t slot = ReadU32(bytes, at);
        if (whole && seen[slot]) damaged = true;   // a slot holds one message: the first one stays
        if (whole && !seen[slot]) {
            seen[slot] = true;
            records.emplace_back(slot, at + 8);
        }
        at = next;
    }
    return records;
}

// The position of a slot in the ring that starts at `head`.
uint32_t Position(uint32_t slot, uint32_t head) { return (slot + kQueueCapacity - head) % kQueueCapacity; }

bool AllInRing(const ParsedFile& f) {
    const uint32_t live = Position(f.writeIndex, f.readIndex);
    for (const auto& r : f.records)
        if (Position(r.first, f.readIndex) >= live) return false;
    return true;
}

// The head of a ring whose indexes are lost: the used part of a ring is one
// run of slots, so it starts after the widest run of empty ones.
uint32_t HeadAfterWidestGap(const std::vector<std::pair<uint32_t, size_t>>& records) {
    std::vector<bool> used(kQueueCapacity, false);
    for (const auto& r : records) used[r.first] = true;
    uint32_t head = 0, widest = 0;
    for (uint32_t start = 0; start < kQueueCapacity; ++start) {
        if (!used[start] || used[(start + kQueueCapacity - 1) % kQueueCapacity]) continue;
        uint32_t gap = 0;
        while (gap < kQueueCapacity && !used[(start + kQueueCapacity - 1 - gap) % kQueueCapacity]) ++gap;
        if (gap > widest) {
            widest = gap;
            head = start;
        }
    }
    return head;
}

ParsedFile Parse(const std::string& bytes) {
    ParsedFile f;
    bool indexesPlausible = false;
    if (bytes.size() >= kHeaderSize) {
        const uint32_t cap = ReadU32(bytes, 0);
        f.readIndex = ReadU32(bytes, 4);
        f.writeIndex = ReadU32(bytes, 8);
        const uint32_t last = ReadU32(bytes, 12);
        const uint32_t sum = ReadU32(bytes, 16);
        indexesPlausible = f.readIndex < kQueueCapacity && f.writeIndex < kQueueCapacity;
        // Only the queue's own size is taken: a queue of one slot, for one,
        // would take every message and never send one.
        f.headerOk = cap == kQueueCapacity && indexesPlausible && cap + f.readIndex + f.writeIndex + last == sum;
    }
    f.damaged = !f.headerOk;
    f.records = WholeRecords(bytes, f.damaged);
    if (f.headerOk) {
        // The header's ring holds the queue: a record outside it was never
        // queued (or was sent already) and is not sent.
        const size_t before = f.records.size();
        const uint32_t live = Position(f.writeIndex, f.readIndex);
        f.records.erase(std::remove_if(f.records.begin(), f.records.end(),
                                       [&](const auto& r) { return Position(r.first, f.readIndex) >= live; }),
                        f.records.end());
        if (f.records.size() != before || f.records.size() != live) f.damaged = true;
    } else if (!indexesPlausible || !AllInRing(f)) {
        // Indexes that do not hold the records are not the queue's.
        f.readIndex = HeadAfterWidestGap(f.records);
    }
    const uint32_t head = f.readIndex;
    std::stable_sort(f.records.begin(), f.records.end(),
                     [&](const auto& a, const auto& b) { return Position(a.first, head) < Position(b.first, head); });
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
