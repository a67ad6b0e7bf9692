// The list operations on phrase texts used by the grammar actions.
#include "frontend/scan_string.h"

#include <utility>

#include "tarvokit/trace.h"

namespace tarvokit {

// Builds and joins the piece lists of grammar phrases, reallocating here only when an end has no
// free slots left. An append-only list keeps its head at 0; otherwise free slots go on both sides,
// so with 4 pieces at head 0 a push_front gives head 5 and capacity 13.
void PieceList::make_room(size_t front, size_t back) {
    size_t n = size();
    size_t spare = n < 4 ? 4 : n;
    size_t new_head = head_ == 0 && front == 0 ? 0 : front + spare;
    size_t new_capacity = new_head + n + back + spare;
    auto* fresh = new scan_string_st[new_capacity];
    for (size_t i = 0; i < n; ++i) fresh[new_head + i] = buffer_[head_ + i];
    delete[] buffer_;
    buffer_ = fresh;
    head_ = new_head;
    tail_ = new_head + n;
    capacity_ = new_capacity;
}

void PieceList::append(scan_string_st const* first, scan_string_st const* last) {
    size_t n = static_cast<size_t>(last - first);
    // An empty range never reallocates, so a list without a buffer stays without one.
    if (capacity_ - tail_ < n) make_room(0, n);
    for (size_t i = 0; i < n; ++i) buffer_[tail_ + i] = first[i];
    tail_ += n;
}

void PieceList::prepend(scan_string_st const* first, scan_string_st const* last) {
    size_t n = static_cast<size_t>(last - first);
    if (head_ < n) make_room(n, 0);
    // Moving the head back by the whole count first lets the forward copy keep the pieces in
    // order.
    head_ -= n;
    for (size_t i = 0; i < n; ++i) buffer_[head_ + i] = first[i];
}

// Exchanges only the four fields and allocates nothing, which the noexcept move and assignment
// rely on.
void PieceList::swap(PieceList& other) noexcept {
    std::swap(buffer_, other.buffer_);
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(capacity_, other.capacity_);
}

scan_string_list_st* make_text(scan_string_st const& piece) {
    return new scan_string_list_st{{piece}};
}

scan_string_list_st* make_text(scan_string_st const& first, scan_string_st const& second) {
    return new scan_string_list_st{{first, second}};
}

scan_string_list_st* make_text(scan_string_st const* begin, scan_string_st const* end) {
    return new scan_string_list_st{PieceList(begin, end)};
}

scan_string_list_st* append_text(scan_string_list_st* list, scan_string_st const& piece) {
    // The list may be created here, so the caller must keep the returned pointer.
    if (!list) return make_text(piece);
    list->pieces.push_back(piece);
    return list;
}

scan_string_list_st* prepend_text(scan_string_list_st* list, scan_string_st const& piece) {
    if (!list) return make_text(piece);
    list->pieces.push_front(piece);
    return list;
}

scan_string_list_st* append_text(scan_string_list_st* list, scan_string_list_st* other) {
    if (!list) return other;
    if (!other) return list;
    list->pieces.append(other->pieces.begin(), other->pieces.end());
    // Freed only after the copy: if append throws, the caller still owns both lists.
    delete other;
    return list;
}

void free_text(scan_string_list_st* list) noexcept { delete list; }

}  // namespace tarvokit
