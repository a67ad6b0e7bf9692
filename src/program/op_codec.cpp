// The encoders and decoders of the operation stream, one pair per
// operation class, and the table that selects them by code and opcode.
// Every decoder reads all its operands before it builds the operation, so
// a failed read leaves nothing behind.
#include "program/op_codec.h"

#include <cstring>
#include <istream>
#include <memory>

#include "tarvokit/runtime_error.h"
#include "tarvokit/wide_integer.h"

namespace tarvokit {

namespace {

// The cast is unchecked: a table row must pair an opcode with the encoder instantiated for that
// opcode's own class, or foreign memory is read as operands.
template <typename T>
T const* as(VmOp const* op) {
    return static_cast<T const*>(op);
}

// Turns a stream index back into a symbol. The stream's reader must have filled `stack.symbols`
// before any operation naming a symbol is decoded; an index it lacks raises an error.
uint32_t read_symbol(opcode_decoder_stack_st& stack, std::istream& in) {
    auto found = stack.symbols.find(static_cast<int64_t>(read_u64(in)));
    if (found == stack.symbols.end()) throw RuntimeError(error_invalid_argument);
    return found->second;
}

// ---- constants: one writer and one reader per value type ----

void write_const(module_writer& w, date_st v) { w.write_u32(static_cast<uint32_t>(v.day)); }

void write_const(module_writer& w, datetime_st v) {
    w.write_u32(static_cast<uint32_t>(v.day));
    w.write_u32(static_cast<uint32_t>(v.milliseconds));
}

// The double as it lies in memory, then the decimals.
void write_const(module_writer& w, numeric_type_st v) {
    // These bytes go out in the machine's own order, unlike the big-endian integers, so the double
    // returns bit for bit. The reader copies them back the same way.
    w.put(&v.value, sizeof v.value);
    w.write_u64(v.decimals);
}

void write_const(module_writer& w, int64_t v) { w.write_u64(static_cast<uint64_t>(v)); }

// Only values of the signed 64-bit range travel: the high word must be the
// sign extension of the middle word.
void write_const(module_writer& w, money_type_st v) {
    // The value is hi * 2^64 + mid * 2^32 + lo. With hi 0 and mid 0x80000000 it is at least 2^63
    // and overflows upwards; with hi -1 and mid 0x7FFFFFFF it is below -2^63 and overflows
    // downwards. Both checks come before the write, so a refused constant leaves no bytes.
    bool negative_mid = (v.mid & 0x80000000u) != 0;
    if (v.hi > 0 || (v.hi == 0 && negative_mid)) throw_positive_overflow();
    if (v.hi < -1 || (v.hi == -1 && !negative_mid)) throw_negative_overflow();
    w.write_u64(static_cast<uint64_t>(v.mid) << 32 | v.lo);
}

void write_const(module_writer& w, String const& v) { w.write_string(v); }

// Left without a general definition, since the type cannot be deduced from a return value: each
// constant type needs its own specialization, matching the write_const overload byte for byte.
template <typename V>
V read_const(std::istream& in);

template <>
date_st read_const<date_st>(std::istream& in) {
    // A negative day survives the unsigned trip: -1 travels as 0xFFFFFFFF and is cast back to -1.
    return date_st{static_cast<int32_t>(read_u32(in))};
}

template <>
datetime_st read_const<datetime_st>(std::istream& in) {
    int32_t day = static_cast<int32_t>(read_u32(in));
    return datetime_st{day, static_cast<int32_t>(read_u32(in))};
}

template <>
numeric_type_st read_const<numeric_type_st>(std::istream& in) {
    char bytes[sizeof(double)];
    in.read(bytes, sizeof bytes);
    // read() reports a short stream only through its state and count; without this test the double
    // would be built from unset bytes.
    if (in.gcount() != sizeof bytes) throw RuntimeError(error_invalid_argument);
    numeric_type_st v;
    std::memcpy(&v.value, bytes, sizeof bytes);
    v.decimals = read_u64(in);
    return v;
}

template <>
int64_t read_const<int64_t>(std::istream& in) {
    return static_cast<int64_t>(read_u64(in));
}

template <>
money_type_st read_const<money_type_st>(std::istream& in) {
    uint64_t v = read_u64(in);
    // The high word is not in the stream; it is rebuilt from the sign. For -1 all 64 bits are set,
    // giving hi -1 and both lower words 0xFFFFFFFF.
    return money_type_st{static_cast<int64_t>(v) < 0 ? -1 : 0, static_cast<uint32_t>(v >> 32),
                         static_cast<uint32_t>(v)};
}

template <>
String read_const<String>(std::istream& in) {
    return read_string(in);
}

// ---- encoders ----

void encode_generic(VmOp const* const&, module_writer&) {}

template <typename T>
void encode_cast_generic(VmOp const* const& op, module_writer& w) {
    w.write_u8(as<T>(op)->null_allowed ? 1 : 0);
}

void encode_check_argument(VmOp const* const& op, module_writer& w) {
    auto const* o = as<VmOpCheckArgument>(op);
    // Only the low 16 bits travel. The decoder sign-extends them, so 0xFFFF comes back as -1, and
    // flags from -32768 to 32767 return unchanged.
    w.write_u16(static_cast<uint16_t>(o->flags & 0xFFFF));
    w.write_u8(o->expected);
}

template <typename T>
void encode_generic_jump(VmOp const* const& op, module_writer& w) {
    w.write_jump_target(static_cast<int64_t>(as<T>(op)->target.label));
}

template <typename T>
void encode_generic_symbol_action(VmOp const* const& op, module_writer& w) {
    w.write_symbol(as<T>(op)->symbol);
}

template <typename T>
void encode_generic_offset_symbol_action(VmOp const* const& op, module_writer& w) {
    // The slot takes 4 bytes here but 8 in encode_generic_offset_action; each decoder reads the
    // width of its own encoder.
    w.write_u32(static_cast<uint32_t>(as<T>(op)->slot));
    w.write_symbol(as<T>(op)->symbol);
}

template <typename T>
void encode_generic_offset_action(VmOp const* const& op, module_writer& w) {
    w.write_u64(as<T>(op)->slot);
}

void encode_init_lparameters(VmOp const* const& op, module_writer& w) {
    w.write_u32(static_cast<uint32_t>(as<VmOpInitLParameters>(op)->count));
}

template <typename T>
void encode_read_const_generic(VmOp const* const& op, module_writer& w) {
    write_const(w, as<T>(op)->value);
}

void encode_call_unresolved(VmOp const* const& op, module_writer& w) {
    auto const* o = as<VmOpUnresolvedCall>(op);
    w.write_string(o->name);
    w.write_u32(static_cast<uint32_t>(o->argc));
}

// Five 8-byte fields, 40 bytes in all: counter, step, limit, then the placeholders for the loop
// body and the exit. decode_for_step depends on this order.
void encode_for_step(VmOp const* const& op, module_writer& w) {
    auto const* o = as<VmOpForStep>(op);
    w.write_u64(o->counter);
    w.write_u64(o->step);
    w.write_u64(o->limit);
    w.write_jump_target(static_cast<int64_t>(o->target.label));
    w.write_jump_target(static_cast<int64_t>(o->exit.label));
}

// ---- decoders ----

template <typename T>
void decode_generic(opcode_decoder_stack_st&, std::istream&, VmOp** out) {
    *out = new T();
}

template <typename T>
void decode_cast_generic(opcode_decoder_stack_st&, std::istream& in, VmOp** out) {
    bool null_ok = read_u8(in) != 0;
    *out = new T(null_ok);
}

void decode_check_argument(opcode_decoder_stack_st&, std::istream& in, VmOp** out) {
    int32_t flags = static_cast<int16_t>(read_u16(in));
    uint8_t expected = read_u8(in);
    *out = new VmOpCheckArgument(expected, flags);
}

template <typename T>
void decode_generic_jump(opcode_decoder_stack_st& stack, std::istream& in, VmOp** out) {
    uint64_t target = read_u64(in);
    // Held by unique_ptr because push_back may throw; the operation is then freed instead of
    // leaked.
    auto op = std::make_unique<T>();
    op->target.label = target;
    // The list keeps the address of a field inside the operation, so the operation must stay alive
    // and in place until the stream's reader has patched its jumps.
    stack.jumps.push_back(&op->target);
    *out = op.release();
}

template <typename T>
void decode_generic_symbol_action(opcode_decoder_stack_st& stack, std::istream& in, VmOp** out) {
    uint32_t symbol = read_symbol(stack, in);
    *out = new T(symbol);
}

template <typename T>
void decode_generic_offset_symbol_action(opcode_decoder_stack_st& stack, std::istream& in,
                                         VmOp** out) {
    // Each operand is read in its own statement: as constructor arguments in parentheses the two
    // reads could run in either order and swap their bytes.
    uint32_t slot = read_u32(in);
    uint32_t symbol = read_symbol(stack, in);
    *out = new T(slot, symbol);
}

template <typename T>
void decode_generic_offset_action(opcode_decoder_stack_st&, std::istream& in, VmOp** out) {
    uint64_t slot = read_u64(in);
    *out = new T(slot);
}

void decode_init_lparameters(opcode_decoder_stack_st&, std::istream& in, VmOp** out) {
    uint32_t count = read_u32(in);
    *out = new VmOpInitLParameters(count);
}

template <typename T, typename V>
void decode_read_const_generic(opcode_decoder_stack_st&, std::istream& in, VmOp** out) {
    // V is named by the table row, whereas the encoder picks write_const from the type of the
    // operation's value. The two must agree, or every read after this one starts at the wrong
    // byte.
    V value = read_const<V>(in);
    *out = new T(value);
}

void deccode_call_unresolved(opcode_decoder_stack_st&, std::istream& in, VmOp** out) {
    String name = read_string(in);
    uint32_t argc = read_u32(in);
    *out = new VmOpUnresolvedCall(name, argc);
}

void decode_for_step(opcode_decoder_stack_st& stack, std::istream& in, VmOp** out) {
    uint64_t counter = read_u64(in);
    uint64_t step = read_u64(in);
    uint64_t limit = read_u64(in);
    uint64_t body = read_u64(in);
    uint64_t exit = read_u64(in);
    auto op = std::make_unique<VmOpForStep>(counter, step, limit);
    op->target.label = body;
    op->exit.label = exit;
    stack.jumps.push_back(&op->target);
    stack.jumps.push_back(&op->exit);
    *out = op.release();
}

}  // namespace

// The bound is fixed: more rows than op_codec_count do not compile, while fewer would leave zeroed
// rows at the end that match code 0 and opcode 0.
op_codec_st const op_codec_table[op_codec_count] = {
#include "program/op_codec_table.inc"
};

// A linear scan in which the first match wins, so a code listed twice would always decode through
// its earlier row.
op_codec_st const* find_op_codec_by_code(uint16_t code) {
    for (op_codec_st const& row : op_codec_table)
        if (row.code == code) return &row;
    return nullptr;
}

op_codec_st const* find_op_codec_by_opcode(uint8_t opcode) {
    for (op_codec_st const& row : op_codec_table)
        if (row.opcode == opcode) return &row;
    return nullptr;
}

void encode_op(VmOp const* op, module_writer& writer) {
    op_codec_st const* row = find_op_codec_by_opcode(op->opcode);
    // An opcode without a row and a row without an encoder fail alike, before anything reaches the
    // writer.
    if (!row || !row->encoder) throw RuntimeError(error_invalid_argument);
    row->encoder(op, writer);
}

VmOp* decode_op(uint16_t code, opcode_decoder_stack_st& stack, std::istream& in) {
    op_codec_st const* row = find_op_codec_by_code(code);
    if (!row || !row->decoder) throw RuntimeError(error_invalid_argument);
    // Decoders set `out` as their last step and report failure by throwing, so a normal return
    // hands over a complete operation.
    VmOp* out = nullptr;
    row->decoder(stack, in, &out);
    return out;
}

}  // namespace tarvokit
