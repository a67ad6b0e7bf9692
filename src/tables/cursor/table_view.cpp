// The view of a cursor and the moves inside it: which records are inside
// (SET DELETED, the scope bounds of the controlling tag, the filter), BOF()
// and EOF() of the view, GO TOP, GO BOTTOM, SKIP, SEEK and RLOCK.
//
// The scope bounds live in the cursor, 256 bytes each, and keys are compared
// as bytes over the bound's length, so the test of one record allocates
// nothing and touches no byte past that length; it runs once per record
// moved over.
#include <cstring>

#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {
constexpr size_t key_buffer = ScopeBound::capacity;

// A key of n bytes padded with zeros to `width`, the length a bound compares.
void pad_key(uint8_t* key, size_t n, size_t width) {
    if (n < width) std::memset(key + n, 0, width - n);
}

// A bound as SEEK found it: only the bytes a bound compares are kept.
struct SavedBound {
    explicit SavedBound(ScopeBound const& b) : rng(b.rng), length(b.length) {
        std::memcpy(key, b.key, length);
    }
    void restore(ScopeBound* b) const {
        b->rng = rng;
        b->length = length;
        std::memcpy(b->key, key, length);
    }
    int rng;
    size_t length;
    uint8_t key[ScopeBound::capacity];
};

}  // namespace

// Below the low bound (sign -1) or above the high one (sign 1), or equal
// to a bound that does not take equal keys.
bool Table_Object::outside_bound(ScopeBound const& bound, uint8_t const* key, size_t,
                                 int sign) const {
    int c = std::memcmp(key, bound.key, bound.length);
    if (c == 0) return (bound.rng & 1) == 0;
    return sign < 0 ? c < 0 : c > 0;
}

bool Table_Object::deleted_hidden(VmStack* stack) {
    DataSession_Object const* session = current_session(stack);
    return session != nullptr && session->deleted && deleted();
}

bool Table_Object::shows_every_record(VmStack* stack) const noexcept {
    DataSession_Object const* session = current_session(stack);
    return shows_every_record(session != nullptr && session->deleted);
}

void Table_Object::throw_end_of_file() { throw RuntimeError(error_end_of_file); }

bool Table_Object::record_in_bounds_and_filter(VmStack* stack) {
    if (low.rng != 0 || high.rng != 0) {
        uint8_t key[key_buffer];
        size_t n = eval_index_key(stack, reinterpret_cast<char*>(key), sizeof key);
        pad_key(key, n, low.length > high.length ? low.length : high.length);
        if (low.rng != 0 && outside_bound(low, key, n, -1)) return false;
        if (high.rng != 0 && outside_bound(high, key, n, 1)) return false;
    }
    if (filter_ != nullptr) {
        Variant value;
        evaluate(stack, filter_, &value);
        if (value.type == type_true) return true;
        if (value.type == type_false || value.type == type_null) return false;
        value.release(stack);
        throw RuntimeError(error_filter_not_logical);
    }
    return true;
}

bool Table_Object::before_low_bound() {
    // Past the last key there is no key to compare.
    if (eof_lowlevel()) return false;
    uint8_t key[key_buffer];
    size_t n = get_index_key(reinterpret_cast<char*>(key), sizeof key);
    pad_key(key, n, low.length);
    return outside_bound(low, key, n, -1);
}

bool Table_Object::beyond_high_bound() {
    uint8_t key[key_buffer];
    size_t n = get_index_key(reinterpret_cast<char*>(key), sizeof key);
    pad_key(key, n, high.length);
    return outside_bound(high, key, n, 1);
}

void Table_Object::movefirst(VmStack* stack) {
    if (low.rng != 0)
        seek_lowlevel(stack, reinterpret_cast<char const*>(low.key), low.length,
                      static_cast<SeekRng>(low.rng), seek_forward, false);
    else
        movefirst_lowlevel();
    if (!eof() && !record_in_range(stack)) movenext(stack, 1);
}

void Table_Object::movelast(VmStack* stack) {
    if (high.rng != 0)
        seek_lowlevel(stack, reinterpret_cast<char const*>(high.key), high.length,
                      static_cast<SeekRng>(high.rng), seek_backward, false);
    else
        movelast_lowlevel();
    if (!bof() && !record_in_range(stack)) moveprevious(stack, 1);
}

void Table_Object::movenext(VmStack* stack, size_t n) {
    // Starting at EOF is the error; reaching it is not.
    if (eof()) throw_end_of_file();
    // A view that hides no record (SKIP and SCAN mostly): one step of the
    // file is one step of the view, wherever it lands.
    if (n == 1 && shows_every_record(stack)) return movenext_lowlevel();
    size_t counted = 0;
    for (;;) {
        movenext_lowlevel();
        if (eof()) return;
        if (record_in_range(stack) && ++counted >= n) return;
    }
}

void Table_Object::moveprevious(VmStack* stack, size_t n) {
    if (bof()) throw RuntimeError(error_beginning_of_file);
    size_t counted = 0;
    for (;;) {
        moveprevious_lowlevel();
        if (bof()) return;
        if (record_in_range(stack) && ++counted >= n) return;
    }
}

bool Table_Object::seek(VmStack* stack, char const* key, size_t length, SeekRng rng, SeekDir dir,
                        bool near) {
    if (length > ScopeBound::capacity) throw RuntimeError(error_invalid_argument);
    SavedBound saved_low(low);
    SavedBound saved_high(high);
    if (dir == seek_current) dir = get_index_dir();
    found = false;
    if (!seek_lowlevel(stack, key, length, rng, dir, near)) return false;
    // The view narrowed to the sought key while the position settles; the
    // caller's bounds come back whatever happens.
    struct Restore {
        Table_Object* t;
        SavedBound const& l;
        SavedBound const& h;
        ~Restore() {
            l.restore(&t->low);
            h.restore(&t->high);
        }
    } restore{this, saved_low, saved_high};
    std::memcpy(low.key, key, length);
    low.length = length;
    std::memcpy(high.key, key, length);
    high.length = length;
    bool beyond = (rng & seek_beyond) != 0;
    low.rng = dir != seek_forward && beyond ? 0 : rng;
    high.rng = dir != seek_backward && beyond ? 0 : rng;
    // A record found in the view is tested once; one outside it moves on.
    bool off;
    if (dir == seek_forward) {
        off = eof();
        if (!off && !record_in_range(stack)) {
            movenext(stack, 1);
            off = eof();
        }
    } else {
        off = bof();
        if (!off && !record_in_range(stack)) {
            moveprevious(stack, 1);
            off = bof();
        }
    }
    found = !off;
    if (off && !near) movetoeof();
    return true;
}

bool Table_Object::seek(VmStack* stack, Variant const* key, KeyOpt opt, SeekRng rng, SeekDir dir,
                        bool near) {
    char buffer[key_buffer];
    size_t n = create_index_key(key, buffer, sizeof buffer, opt == key_exact);
    return seek(stack, buffer, n, rng, dir, near);
}

void Table_Object::set_scope_to(VmStack*, char const* key, size_t length, SeekDir side,
                                SeekRng rng) {
    ScopeBound* bound = side == seek_forward ? &low : side == seek_backward ? &high : nullptr;
    if (bound == nullptr) return;
    if (key != nullptr) {
        if (length > ScopeBound::capacity) throw RuntimeError(error_invalid_argument);
        std::memcpy(bound->key, key, length);
        bound->length = length;
    }
    bound->rng = rng;
}

bool Table_Object::lock(VmStack* stack, LockState& out) {
    bool locked = lock_lowlevel();
    if (locked) out = record_in_range(stack) ? lock_in_view : lock_outside_view;
    return locked;
}

}  // namespace tarvokit
