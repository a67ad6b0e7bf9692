// ptr_list<T>: an owning list of T* in insertion order.
//
// Grammar actions collect the children of a node in these lists (operands,
// path items, declarations, macro items, column definitions) and hand them
// to the node that takes them over. Destroying a list deletes the elements it
// still holds; take_all() moves them out first, so that only the list itself
// is freed.
//
// Ownership rule shared by the lists and the node constructors: a raw pointer
// handed over becomes owned only when the call returns normally; when it
// throws, the caller still owns what it passed. The unique_ptr overloads
// make that automatic.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/allocator.h"

namespace tarvokit {

template <typename T>
class ptr_list {
public:
    ptr_list() = default;
    explicit ptr_list(T* first) { push_back(first); }
    ~ptr_list() { clear(); }

    ptr_list(ptr_list const&) = delete;
    ptr_list& operator=(ptr_list const&) = delete;

    void push_back(T* item) { items_.push_back(item); }
    void push_front(T* item) { items_.insert(items_.begin(), item); }
    void push_back(std::unique_ptr<T> item) {
        items_.push_back(item.get());
        item.release();
    }
    void push_front(std::unique_ptr<T> item) {
        items_.insert(items_.begin(), item.get());
        item.release();
    }

    size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    T* operator[](size_t i) const noexcept { return items_[i]; }
    T* front() const noexcept { return items_.front(); }
    T* back() const noexcept { return items_.back(); }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

    // Moves every element out; the list is left empty and owns nothing.
    std::vector<T*> take_all() noexcept { return std::exchange(items_, {}); }

    // Deletes every element.
    void clear() noexcept {
        for (T* item : items_) delete item;
        items_.clear();
    }

private:
    std::vector<T*> items_;
};

// Moves the elements of `list` into a new null-terminated array of
// size() + 1 pointers (from mem_alloc), stores the count in `count` and
// deletes the list. A null list gives a null array and a count of 0. When the
// array cannot be allocated the exception leaves and the list is untouched.
template <typename T>
T** move_into_array(ptr_list<T>* list, size_t& count) {
    count = 0;
    if (list == nullptr) return nullptr;
    T** array = static_cast<T**>(mem_alloc((list->size() + 1) * sizeof(T*)));
    std::vector<T*> items = list->take_all();
    delete list;
    for (size_t i = 0; i < items.size(); ++i) array[i] = items[i];
    array[items.size()] = nullptr;
    count = items.size();
    return array;
}

// Deletes each of `count` elements of an array made by move_into_array and
// the array itself.
template <typename T>
void delete_array(T** array, size_t count) noexcept {
    if (array == nullptr) return;
    for (size_t i = 0; i < count; ++i) delete array[i];
    mem_free(array);
}

}  // namespace tarvokit
