// scan_string_st: the text of one token as the grammar sees it, and
// scan_string_list_st: the text of a grammar phrase, a list of such pieces.
//
// Pieces point into the tokenized text and never own bytes. The text of a
// list is its pieces' texts concatenated (Scanner::join_text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tarvokit {

class Charset;

struct scan_string_st {
    char const* begin;
    char const* end;
    Charset const* charset;
    int64_t byte_length;
};

// A sequence of pieces that grows at both ends in amortised constant time:
// the text of an enclosing phrase is its inner phrase's list with pieces
// added before and after, so that deeply nested phrases (parentheses, calls,
// prefix operators) cost time in proportion to their length.
class PieceList {
public:
    PieceList() noexcept = default;
    PieceList(std::initializer_list<scan_string_st> pieces) { append(pieces.begin(), pieces.end()); }
    PieceList(scan_string_st const* first, scan_string_st const* last) { append(first, last); }
    PieceList(PieceList const& other) { append(other.begin(), other.end()); }
    PieceList(PieceList&& other) noexcept { swap(other); }
    PieceList& operator=(PieceList other) noexcept {
        swap(other);
        return *this;
    }
    ~PieceList() { delete[] buffer_; }

    scan_string_st* begin() noexcept { return buffer_ + head_; }
    scan_string_st* end() noexcept { return buffer_ + tail_; }
    scan_string_st const* begin() const noexcept { return buffer_ + head_; }
    scan_string_st const* end() const noexcept { return buffer_ + tail_; }
    size_t size() const noexcept { return tail_ - head_; }
    bool empty() const noexcept { return tail_ == head_; }
    scan_string_st& front() noexcept { return buffer_[head_]; }
    scan_string_st& back() noexcept { return buffer_[tail_ - 1]; }
    scan_string_st const& operator[](size_t i) const noexcept { return buffer_[head_ + i]; }

    void push_back(scan_string_st const& piece) {
        if (tail_ == capacity_) make_room(0, 1);
        buffer_[tail_++] = piece;
    }
    void push_front(scan_string_st const& piece) {
        if (head_ == 0) make_room(1, 0);
        buffer_[--head_] = piece;
    }
    void pop_back() noexcept { --tail_; }
    void append(scan_string_st const* first, scan_string_st const* last);
    void prepend(scan_string_st const* first, scan_string_st const* last);
    void swap(PieceList& other) noexcept;

private:
    // Reallocates with at least `front` free slots before the pieces and
    // `back` after them, doubling so that growth at either end amortises.
    void make_room(size_t front, size_t back);

    scan_string_st* buffer_ = nullptr;
    size_t head_ = 0;  // first piece
    size_t tail_ = 0;  // past the last piece
    size_t capacity_ = 0;
};

// The pieces of a phrase in source order. Grammar values hold it through an
// owned pointer; a null pointer is a phrase without text.
struct scan_string_list_st {
    PieceList pieces;
};

// The six list operations of the grammar actions. Each returns the list it
// built or changed; a null list argument stands for an empty list.
scan_string_list_st* make_text(scan_string_st const& piece);
scan_string_list_st* make_text(scan_string_st const& first, scan_string_st const& second);
scan_string_list_st* make_text(scan_string_st const* begin, scan_string_st const* end);
scan_string_list_st* append_text(scan_string_list_st* list, scan_string_st const& piece);
scan_string_list_st* prepend_text(scan_string_list_st* list, scan_string_st const& piece);
// Moves the pieces of `other` to the end of `list` and frees `other`.
scan_string_list_st* append_text(scan_string_list_st* list, scan_string_list_st* other);
void free_text(scan_string_list_st* list) noexcept;

}  // namespace tarvokit
