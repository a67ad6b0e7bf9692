// The operation stream codec: VM operations to bytes and back.
//
// One encoder and one decoder per operation class, chosen through a table
// of stream codes. Integers travel big-endian; symbols as indexes into the
// stream's symbol table; strings with the id of their character set; jump
// targets as 8-byte placeholders whose positions the writer records. The
// layout of a whole stream (what precedes each operation, the symbol table,
// patching the placeholders) belongs to the stream's reader and writer.
// Decoding failures raise RuntimeError 11 and build no operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

#include "program/vm_op.h"

namespace tarvokit {

class Charset;

// A byte buffer that operations are written to, with the stream's symbol
// indexes and the positions of its jump placeholders.
class module_writer {
public:
    void put(void const* bytes, size_t n);
    uint64_t position() const { return bytes.size(); }

    void write_u8(uint8_t v);
    void write_u16(uint16_t v);
    void write_u32(uint32_t v);
    void write_u64(uint64_t v);
    void write_symbol(uint32_t symbol);
    // RuntimeError 11 for a character set the stream has no id for.
    void write_string(String const& s);
    void write_jump_target(int64_t target);

    std::vector<char> bytes;
    uint64_t next_symbol_index = 0;
    std::unordered_map<uint32_t, uint64_t> symbols;
    // For each jump target, the position of every placeholder written for it.
    std::unordered_map<int64_t, std::vector<uint64_t>> jump_fixups;
};

// What a decoder needs from the stream's reader, and what it leaves for it.
struct opcode_decoder_stack_st {
    std::map<int64_t, uint32_t> symbols;  // stream index -> symbol
    std::list<op_target_u*> jumps;        // target operands to patch
};

using op_encoder = void (*)(VmOp const* const& op, module_writer& writer);
using op_decoder = void (*)(opcode_decoder_stack_st& stack, std::istream& in, VmOp** out);

struct op_codec_st {
    uint16_t code;
    uint16_t opcode;
    op_encoder encoder;  // null with decoder for operations not carried
    op_decoder decoder;
};

inline constexpr size_t op_codec_count = 81;
extern op_codec_st const op_codec_table[op_codec_count];

// The row of a stream code or of an opcode; null when there is none.
op_codec_st const* find_op_codec_by_code(uint16_t code);
op_codec_st const* find_op_codec_by_opcode(uint8_t opcode);

// Writes the operands of `op`; RuntimeError 11 for an operation the stream
// cannot carry, "positive overflow" / "negative overflow" for a money
// constant beyond 64 bits (nothing written in either case).
void encode_op(VmOp const* op, module_writer& writer);
// Reads the operation of stream code `code`; the caller owns it.
VmOp* decode_op(uint16_t code, opcode_decoder_stack_st& stack, std::istream& in);

// The primitives of the decoders; RuntimeError 11 when the stream ends.
uint8_t read_u8(std::istream& in);
uint16_t read_u16(std::istream& in);
uint32_t read_u32(std::istream& in);
uint64_t read_u64(std::istream& in);
String read_string(std::istream& in);

// The stream id of a character set and back: the registry row, with bit 15
// for the instance that joins text byte for byte. Fixed by the registry,
// so nothing changes after load. 0 / null when there is none.
uint16_t charset_stream_id(Charset const* cs);
Charset const* charset_of_stream_id(uint16_t id);

}  // namespace tarvokit
