// The primitives of the operation stream: big-endian integers, symbols,
// strings with their character set, and jump placeholders.
#include <istream>
#include <string>

#include "codegen/op_codec.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "text/charset_registry.h"

namespace tarvokit {

namespace {

// Writes the primitive values of an operation stream and reads them back in the same layout.
// Integers pass through one pair of helpers, so both directions agree on byte order; a string is a
// character set id, a 64-bit byte count and the raw bytes. The writer keeps state between calls:
// the symbols already numbered and the places where jump targets are still zero.
constexpr uint16_t nocptrans_id_bit = 0x8000;

void put_be(module_writer& w, uint64_t v, int bytes) {
    char out[8];
    // The shift picks the highest byte first: 0x1234 in 2 bytes goes out as 0x12, then 0x34.
    // `bytes` must not exceed 8, the size of the buffer.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
    w.put(out, static_cast<size_t>(bytes));
}

// Exactly n bytes, or RuntimeError 11.
void read_exact(std::istream& in, char* dst, size_t n) {
    in.read(dst, static_cast<std::streamsize>(n));
    if (static_cast<size_t>(in.gcount()) != n) throw RuntimeError(error_invalid_argument);
}

uint64_t read_be(std::istream& in, int bytes) {
    unsigned char b[8];
    read_exact(in, reinterpret_cast<char*>(b), static_cast<size_t>(bytes));
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
    return v;
}

}  // namespace

void module_writer::put(void const* p, size_t n) {
    auto const* c = static_cast<char const*>(p);
    bytes.insert(bytes.end(), c, c + n);
}

void module_writer::write_u8(uint8_t v) { put_be(*this, v, 1); }
void module_writer::write_u16(uint16_t v) { put_be(*this, v, 2); }
void module_writer::write_u32(uint32_t v) { put_be(*this, v, 4); }
void module_writer::write_u64(uint64_t v) { put_be(*this, v, 8); }

void module_writer::write_symbol(uint32_t symbol) {
    // try_emplace leaves a known symbol's index alone, so the counter moves only for new ones:
    // symbols 70, 90, 70 starting at index 0 are written as 0, 1, 0.
    auto [at, added] = symbols.try_emplace(symbol, next_symbol_index);
    if (added) ++next_symbol_index;
    write_u64(at->second);
}

void module_writer::write_string(String const& s) {
    uint16_t id = charset_stream_id(s.get_charset());
    if (id == 0) throw RuntimeError(error_invalid_argument);
    write_u16(id);
    write_u64(s.size());
    put(s.read(), s.size());
}

void module_writer::write_jump_target(int64_t target) {
    // The position is taken before the eight zero bytes are written, so the fixup marks where they
    // begin.
    jump_fixups[target].push_back(position());
    write_u64(0);
}

uint16_t read_u16(std::istream& in) { return static_cast<uint16_t>(read_be(in, 2)); }
uint32_t read_u32(std::istream& in) { return static_cast<uint32_t>(read_be(in, 4)); }
uint8_t read_u8(std::istream& in) { return static_cast<uint8_t>(read_be(in, 1)); }
uint64_t read_u64(std::istream& in) { return read_be(in, 8); }

// The bytes are read in blocks, so a length the stream does not hold costs
// no more memory than the bytes that are really there.
String read_string(std::istream& in) {
    Charset const* cs = charset_of_stream_id(read_u16(in));
    if (!cs) throw RuntimeError(error_invalid_argument);
    uint64_t length = read_u64(in);
    std::string bytes;
    char block[65536];
    while (bytes.size() < length) {
        // A length of 70000 is read as 65536 and then 4464 bytes.
        size_t n = length - bytes.size() < sizeof block ? length - bytes.size() : sizeof block;
        read_exact(in, block, n);
        bytes.append(block, n);
    }
    return String::fromBytes(bytes.data(), bytes.size(), cs);
}

uint16_t charset_stream_id(Charset const* cs) {
    if (!cs) return 0;
    uint64_t csid = cs->get_row().csid;
    // Bit 15 carries the flag, so only ids 1 to 0x7FFF fit: csid 5 with the flag becomes 0x8005.
    // Zero stays free to mean that there is no id.
    if (csid == 0 || csid >= nocptrans_id_bit) return 0;
    return static_cast<uint16_t>(csid | (cs->is_nocptrans() ? nocptrans_id_bit : 0));
}

Charset const* charset_of_stream_id(uint16_t id) {
    size_t row = id & ~nocptrans_id_bit;
    if (row == 0) return nullptr;
    return load_charset_by_key(row | ((id & nocptrans_id_bit) ? nocptrans_key_bit : 0));
}

}  // namespace tarvokit
