// Bytes put down by one store instruction: the unit a process killed at any
// moment leaves either whole or untouched.
//
// A signal, SIGKILL included, takes effect only between two instructions,
// and an x86-64 store that faults has stored nothing; so after a kill the
// bytes of one store are all new or all old, whatever their alignment.
// (Another process reading at the same moment may still see part of an
// unaligned store: readers beside a writer are ordered by locks, not by
// this.) A copy with memcpy is several stores in an order of the library's
// choosing, and a write call is whole only within a page. A change to
// bytes other programs rely on (a committed record, a file's header) is
// made through a mapping with one of these stores when its changed bytes
// fit one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvokit {

// The widest store: 32 bytes on a processor with AVX, else 16.
size_t store_once_widest() noexcept;

// The width of the one store that covers `span` changed bytes inside a
// piece of `room` bytes: the narrowest of 1, 2, 4, 8, 16 and 32 bytes that
// is wide enough and fits; 0 when none does.
inline size_t store_once_width(size_t span, size_t room) noexcept {
    size_t width = 1;
    while (width < span) width <<= 1;
    if (width > room || (width > 16 && width > store_once_widest())) return 0;
    return width;
}

// One general-purpose register's store of the `Word` at `source`; the
// register named for the operand (%al, %ax, %eax, %rax and the like) gives
// the store its size.
template <typename Word>
inline void store_word(void* target, void const* source) noexcept {
    Word v;
    std::memcpy(&v, source, sizeof v);
    asm volatile("mov %1, (%0)" : : "r"(target), "q"(v) : "memory");
}

// Copies `width` bytes (a width store_once_width answers) from `source`
// to `target` with one store instruction.
inline void store_once(void* target, void const* source, size_t width) noexcept {
    switch (width) {
        case 1: return store_word<uint8_t>(target, source);
        case 2: return store_word<uint16_t>(target, source);
        case 4: return store_word<uint32_t>(target, source);
        case 8: return store_word<uint64_t>(target, source);
        case 16:
            asm volatile("movdqu (%1), %%xmm0\n\tmovdqu %%xmm0, (%0)"
                         :
                         : "r"(target), "r"(source)
                         : "xmm0", "memory");
            return;
        case 32:
            asm volatile("vmovdqu (%1), %%ymm0\n\tvmovdqu %%ymm0, (%0)\n\tvzeroupper"
                         :
                         : "r"(target), "r"(source)
                         : "xmm0", "memory");
            return;
        default:
            __builtin_unreachable();
    }
}

}  // namespace tarvokit
