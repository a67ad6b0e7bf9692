// KeySorter: the (key, record) entries of a tag being built, handed back in
// key order, equal keys by ascending record, within a fixed memory budget.
//
// Entries are gathered in one buffer of the budget's size. When it fills,
// its entries are sorted and written as one run to a scratch file that has
// no name (it vanishes when the sorter is destroyed, on success, on an
// exception and when the process dies); at the end the runs are merged,
// k ways, through read buffers carved from the same memory. Entries that
// fit the budget are sorted in memory and never touch the disk. Entries
// must be added with ascending record numbers (file order), which makes
// the order of equal keys that of their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvokit {

class KeySorter {
public:
    // Enough to sort a million keys of up to a dozen bytes in memory.
    static constexpr size_t default_budget = size_t{32} << 20;

    // A sorter told how many entries can come at most takes no more memory
    // than they need: a small tag is not given the whole budget.
    KeySorter(size_t key_length, size_t budget, uint64_t most_entries = UINT64_MAX);
    ~KeySorter();
    KeySorter(KeySorter const&) = delete;
    KeySorter& operator=(KeySorter const&) = delete;

    void add(uint8_t const* key, uint64_t record);
    // Ends the adding; the entries can then be read with next.
    void finish();
    // The next entry in order; false after the last. The key stays valid
    // until the following call.
    bool next(uint8_t const** key, uint64_t* record);

    size_t count() const noexcept { return total_; }
    // Runs written to the scratch file (0: sorted in memory).
    size_t runs() const noexcept { return runs_.size(); }

private:
    // One sorted run in the scratch file and its read buffer.
    struct Run {
        uint64_t next_offset;  // the first entry not yet read into the buffer
        uint64_t end_offset;
        uint8_t* buffer;
        size_t buffered;  // entries in the buffer
        size_t at;        // the current one
    };
    // An entry of the in-memory sort: the first key bytes as a number
    // (ties are decided by the rest of the key, then by arrival).
    struct Slot {
        uint64_t prefix;
        uint32_t index;
    };

    void sort_buffer();
    void write_run();
    bool fill(Run* run);
    bool run_less(Run const* a, Run const* b) const noexcept;
    void sift_down(size_t at) noexcept;
    uint8_t const* entry_of(Run const* run) const noexcept { return run->buffer + run->at * entry_size_; }

    size_t key_length_;
    size_t entry_size_;  // key, then the record in four bytes
    size_t capacity_;    // entries the buffer holds
    size_t budget_;
    std::unique_ptr<uint8_t[]> entries_;
    std::unique_ptr<Slot[]> slots_;
    std::unique_ptr<uint8_t[]> staging_;  // sorted entries on their way to a run
    size_t staged_;                       // entries the staging buffer holds
    size_t buffered_ = 0;
    size_t total_ = 0;
    bool finished_ = false;

    // Reading back: the sorted buffer, or the merge of the runs.
    size_t read_at_ = 0;
    std::vector<Run> runs_;
    std::vector<Run*> heap_;  // the runs not yet exhausted, least entry first
    Run* last_ = nullptr;     // the run whose entry was handed out last
    size_t per_run_ = 0;      // entries of each run's read buffer
    std::unique_ptr<uint8_t[]> merge_memory_;
    int fd_ = -1;
    uint64_t file_end_ = 0;
};

}  // namespace tarvokit
