// KeySorter: sorted runs within the budget, written to a nameless scratch
// file, and their k-way merge through a binary heap. An entry is the key
// followed by the record number in four big-endian bytes, so comparing
// whole entries byte by byte orders by key, then record.
#include "tables/index/key_sorter.h"

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"
#include "services/file.h"
#include "tables/format/byte_order.h"

namespace tarvokit {

namespace {

// Sorted entries are staged here before they are written as a run.
constexpr size_t staging_bytes = size_t{64} << 10;

// The first (up to) eight key bytes as a big-endian number: comparing
// these numbers compares those bytes.
uint64_t prefix_of(uint8_t const* key, size_t length) noexcept {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, key, length < 8 ? length : 8);
    return __builtin_bswap64(load_le64(bytes));
}

}  // namespace

KeySorter::KeySorter(size_t key_length, size_t budget, uint64_t most_entries)
    : key_length_(key_length), entry_size_(key_length + 4), budget_(budget) {
    size_t usable = budget > 2 * staging_bytes ? budget - staging_bytes : budget / 2;
    capacity_ = usable / (entry_size_ + sizeof(Slot));
    if (capacity_ > most_entries) capacity_ = static_cast<size_t>(most_entries);
    if (capacity_ == 0) capacity_ = 1;
    staged_ = (budget - usable) / entry_size_;
    if (staged_ == 0) staged_ = 1;
    entries_.reset(new uint8_t[capacity_ * entry_size_]);
    slots_.reset(new Slot[capacity_]);
}

KeySorter::~KeySorter() { os_close(fd_); }

void KeySorter::add(uint8_t const* key, uint64_t record) {
    if (buffered_ == capacity_) {
        sort_buffer();
        write_run();
    }
    uint8_t* at = entries_.get() + buffered_ * entry_size_;
    std::memcpy(at, key, key_length_);
    store_be32(at + key_length_, static_cast<uint32_t>(record));
    slots_[buffered_] = Slot{prefix_of(key, key_length_), static_cast<uint32_t>(buffered_)};
    ++buffered_;
    ++total_;
}

void KeySorter::sort_buffer() {
    uint8_t const* base = entries_.get();
    size_t size = entry_size_, rest = key_length_ > 8 ? key_length_ - 8 : 0;
    std::sort(slots_.get(), slots_.get() + buffered_, [base, size, rest](Slot const& a, Slot const& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (rest != 0) {
            int c = std::memcmp(base + a.index * size + 8, base + b.index * size + 8, rest);
            if (c != 0) return c < 0;
        }
        return a.index < b.index;  // arrival order is record order
    });
}

// The buffer's sorted entries become one run at the end of the scratch file.
void KeySorter::write_run() {
    if (fd_ < 0) {
        fd_ = os_open_scratch(os_scratch_directory());
        if (fd_ < 0) throw file_write_failed();
    }
    if (!staging_) staging_.reset(new uint8_t[staged_ * entry_size_]);
    uint64_t begin = file_end_;
    for (size_t i = 0; i < buffered_;) {
        size_t n = std::min(staged_, buffered_ - i);
        for (size_t j = 0; j < n; ++j)
            std::memcpy(staging_.get() + j * entry_size_,
                        entries_.get() + slots_[i + j].index * entry_size_, entry_size_);
        size_t bytes = n * entry_size_;
        if (os_pwrite(fd_, staging_.get(), bytes, static_cast<int64_t>(file_end_)) !=
            static_cast<int64_t>(bytes))
            throw file_write_failed();
        file_end_ += bytes;
        i += n;
    }
    runs_.push_back(Run{begin, file_end_, nullptr, 0, 0});
    buffered_ = 0;
}

void KeySorter::finish() {
    if (finished_) return;
    finished_ = true;
    sort_buffer();
    if (runs_.empty()) return;  // everything fits: read straight from the buffer
    if (buffered_ > 0) write_run();
    // The merge reads through the sort buffer's memory, shared by the runs.
    slots_.reset();
    staging_.reset();
    per_run_ = capacity_ / runs_.size();
    uint8_t* memory = entries_.get();
    if (per_run_ == 0) {
        // More runs than entries in the budget: one entry each, beyond it.
        per_run_ = 1;
        entries_.reset();
        merge_memory_.reset(new uint8_t[runs_.size() * entry_size_]);
        memory = merge_memory_.get();
    }
    for (size_t i = 0; i < runs_.size(); ++i) {
        runs_[i].buffer = memory + i * per_run_ * entry_size_;
        if (fill(&runs_[i])) heap_.push_back(&runs_[i]);
    }
    for (size_t i = heap_.size() / 2; i-- > 0;) sift_down(i);
}

// Reads the next entries of a run into its buffer; false when none are left.
bool KeySorter::fill(Run* run) {
    if (run->next_offset >= run->end_offset) return false;
    uint64_t left = (run->end_offset - run->next_offset) / entry_size_;
    size_t n = left < per_run_ ? static_cast<size_t>(left) : per_run_;
    size_t bytes = n * entry_size_;
    if (os_pread(fd_, run->buffer, bytes, static_cast<int64_t>(run->next_offset)) !=
        static_cast<int64_t>(bytes))
        throw file_read_failed();
    run->next_offset += bytes;
    run->buffered = n;
    run->at = 0;
    return n > 0;
}

bool KeySorter::run_less(Run const* a, Run const* b) const noexcept {
    return std::memcmp(entry_of(a), entry_of(b), entry_size_) < 0;
}

void KeySorter::sift_down(size_t at) noexcept {
    size_t n = heap_.size();
    Run* moving = heap_[at];
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= n) break;
        if (child + 1 < n && run_less(heap_[child + 1], heap_[child])) ++child;
        if (!run_less(heap_[child], moving)) break;
        heap_[at] = heap_[child];
        at = child;
    }
    heap_[at] = moving;
}

bool KeySorter::next(uint8_t const** key, uint64_t* record) {
    if (!finished_) finish();
    uint8_t const* entry;
    if (runs_.empty()) {
        if (read_at_ == buffered_) return false;
        entry = entries_.get() + slots_[read_at_++].index * entry_size_;
    } else {
        if (last_ != nullptr) {
            // The run of the entry handed out last moves on by one.
            if (++last_->at == last_->buffered) {
                if (!fill(last_)) {
                    heap_[0] = heap_.back();
                    heap_.pop_back();
                }
            }
            if (!heap_.empty()) sift_down(0);
        }
        if (heap_.empty()) {
            last_ = nullptr;
            return false;
        }
        last_ = heap_[0];
        entry = entry_of(last_);
    }
    *key = entry;
    *record = load_be32(entry + key_length_);
    return true;
}

}  // namespace tarvokit
