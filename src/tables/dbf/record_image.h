// RecordImage: a record buffer a DbfFile owns (the current record, the
// record as read), in place of a unique_ptr so that its address word has a
// fixed place. A reader outside the engine that keeps address() follows
// whichever buffer is current, also while an index expression runs with
// the record as read swapped in (DbfFile::run_tag_expression).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarvokit {

class RecordImage {
public:
    RecordImage() = default;
    RecordImage(RecordImage const&) = delete;
    RecordImage& operator=(RecordImage const&) = delete;
    ~RecordImage() { delete[] bytes_; }

    // Takes over `bytes` (new[]), releasing the buffer held before.
    void reset(uint8_t* bytes) noexcept {
        delete[] bytes_;
        bytes_ = bytes;
    }
    void swap(RecordImage& other) noexcept { std::swap(bytes_, other.bytes_); }

    uint8_t* get() const noexcept { return bytes_; }
    uint8_t& operator[](size_t i) const noexcept { return bytes_[i]; }
    // The word holding the buffer's address; it stays where it is for the
    // life of the image.
    uint8_t* const* address() const noexcept { return &bytes_; }

private:
    uint8_t* bytes_ = nullptr;
};

}  // namespace tarvokit
