// The operation stream codec: the table, round trips of every carried
// operation, the operations that cannot be written, and bad streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "program/op_codec.h"
#include "support/error_of.h"
#include "tarvokit/charset.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {

using OpPtr = std::unique_ptr<VmOp>;

// The caller names T and the argument types are deduced. A bare braced list cannot be deduced,
// which is why callers write out types such as date_st{2460000}.
template <typename T, typename... A>
OpPtr make(A... a) {
    return OpPtr(new T(a...));
}

// Before linking, a jump's target holds a label. It is set after construction, and the encoder
// files the position of its placeholder under this label.
template <typename T>
OpPtr jump(uint64_t label) {
    auto op = std::make_unique<T>();
    op->target.label = label;
    return op;
}

// The text is given as UTF-8 bytes and then converted, so the String carries the requested
// character set, which the stream stores along with the bytes.
String text(char const* s, Charset const* cs) {
    String t(s);
    t.convert(cs);
    return t;
}

// One operation of every carried row, with operands that are not defaults.
std::vector<OpPtr> samples() {
    // The list must have one entry for each table row that has an encoder. A new row with coders
    // needs a sample here, or the size check in EveryCarriedOperationRoundTrips fails. Counts in
    // that test depend on these operands too: the symbols are 501 to 512 with 501 used twice, and
    // there are eight jump targets, two of them with label 7.
    std::vector<OpPtr> v;
    v.push_back(make<VmOpBinaryAdd>());
    v.push_back(make<VmOpBinaryDiv>());
    v.push_back(make<VmOpBinaryEq>());
    v.push_back(make<VmOpBinaryEqEq>());
    v.push_back(make<VmOpBinaryGt>());
    v.push_back(make<VmOpBinaryGtEq>());
    v.push_back(make<VmOpBinaryLt>());
    v.push_back(make<VmOpBinaryLtEq>());
    v.push_back(make<VmOpBinaryLtGt>());
    v.push_back(make<VmOpBinaryMod>());
    v.push_back(make<VmOpBinaryMul>());
    v.push_back(make<VmOpBinaryPow>());
    v.push_back(make<VmOpBinarySub>());
    v.push_back(make<VmOpCastToBooleanImplicitly>(true));
    v.push_back(make<VmOpCastToDatetimeImplicitly>(false));
    v.push_back(make<VmOpCastToDateImplicitly>(true));
    v.push_back(make<VmOpCastToNumericImplicitly>(false));
    v.push_back(make<VmOpCastToIntegerImplicitly>(true));
    v.push_back(make<VmOpCastToMoneyImplicitly>(true));
    v.push_back(make<VmOpCastToObjectImplicitly>(false));
    v.push_back(make<VmOpCastToStringImplicitly>(true));
    v.push_back(make<VmOpCheckArgument>(uint8_t{9}, int32_t{-3}));  // sign-extended back
    v.push_back(jump<VmOpCondFalseOrNullJump>(7));
    v.push_back(jump<VmOpCondFalseOrNullJumpKeepEsp>(7));  // same target: two fixups
    v.push_back(jump<VmOpCondTrueJump>(12));
    v.push_back(jump<VmOpCondTrueJumpKeepEsp>(13));
    v.push_back(make<VmOpCondTrueOrNullMerge2P>());
    v.push_back(make<VmOpReadMemvarPointerByNameOrCreate>(uint32_t{501}));
    v.push_back(make<VmOpDefLocal>(uint32_t{502}));
    v.push_back(make<VmOpDefLocalOffset>(uint64_t{3}, uint32_t{503}));
    v.push_back(make<VmOpDefPrivateSymbol>(uint32_t{501}));  // a symbol met again
    v.push_back(make<VmOpDefPublicOffset>(uint64_t{4}, uint32_t{504}));
    v.push_back(make<VmOpEspAlloc>());
    v.push_back(make<VmOpEspFree>());
    v.push_back(jump<VmOpForCondFalseJump>(14));
    v.push_back(make<VmOpInitLParameters>(uint64_t{5}));
    v.push_back(make<VmOpInitParameter>(uint64_t{6}, uint32_t{505}));
    v.push_back(jump<VmOpJump>(15));
    v.push_back(make<VmOpReadAddWrite>(uint32_t{506}));
    // All eight bytes differ, so a lost or misplaced byte changes the value.
    v.push_back(make<VmOpReadAddWriteLocal>(uint64_t{0x1122334455667788}));
    v.push_back(make<VmOpReadConstDate>(date_st{2460000}));
    v.push_back(make<VmOpReadConstDatetime>(datetime_st{2460001, 86399999}));
    v.push_back(make<VmOpReadConstFalse>());
    // -0.1 has no exact binary form, so the double has to be carried bit for bit and not through
    // rounded decimal text.
    v.push_back(make<VmOpReadConstNumeric>(numeric_type_st{-0.1, 17}));
    v.push_back(make<VmOpReadConstInteger>(int64_t{INT64_MIN}));
    // The three parts form one 96-bit signed number, here -2^64 + 2^63 + 5 = -2^63 + 5. That is
    // close to the lowest value the stream can hold in 64 bits.
    v.push_back(make<VmOpReadConstMoney>(money_type_st{-1, 0x80000000u, 5}));
    v.push_back(make<VmOpReadConstNull>());
    v.push_back(make<VmOpReadConstString>(text("gr\xC3\xBC\xC3\x9F", Charset::utf16le)));
    v.push_back(make<VmOpReadConstTrue>());
    v.push_back(make<VmOpReadByName>(uint32_t{507}));
    v.push_back(make<VmOpReadFileObjectOrMemvarByName>(uint32_t{508}));
    v.push_back(make<VmOpReadMemvarPointerByName>(uint32_t{509}));
    v.push_back(make<VmOpReadLocalMemvarPointerByOffset>(uint64_t{7}));
    v.push_back(make<VmOpReturn>());
    v.push_back(make<VmOpReturnPointer>());
    v.push_back(make<VmOpReturnValue>());
    v.push_back(make<VmOpStore>());
    v.push_back(make<VmOpTestTextmergeOn>());
    v.push_back(make<VmOpUnaryNeg>());
    v.push_back(make<VmOpUnaryNot>());
    v.push_back(make<VmOpWriteMemarByName>(uint32_t{510}));
    v.push_back(make<VmOpWriteMemvarByOffset>(uint64_t{8}));
    v.push_back(make<VmOpReadMemvarByName>(uint32_t{511}));
    v.push_back(make<VmOpReadLocalMemvarByOffset>(uint64_t{9}));
    v.push_back(make<VmOpUnresolvedCall>(text("myfunc", Charset::utf8), uint64_t{3}));
    v.push_back(make<VmOpAppendPast>(uint64_t{5}, uint32_t{512}));
    // The step has two targets, which are set separately: label 16 for the body and 17 for the end
    // of the loop.
    auto step = std::make_unique<VmOpForStep>(uint64_t{2}, uint64_t{0x0102030405060708},
                                              uint64_t{4});
    step->target.label = 16;
    step->exit.label = 17;
    v.push_back(std::move(step));
    return v;
}

// The string is built from a range and not from a C string, because the bytes contain zeros.
std::string bytes_of(module_writer const& w) { return std::string(w.bytes.begin(), w.bytes.end()); }

// The decoder stack that knows the writer's symbols.
opcode_decoder_stack_st stack_for(module_writer const& w) {
    // The writer maps a symbol to its index in the stream and the decoder needs the reverse, so
    // each pair is turned round.
    opcode_decoder_stack_st stack;
    for (auto const& [symbol, index] : w.symbols) stack.symbols[static_cast<int64_t>(index)] = symbol;
    return stack;
}

}  // namespace

TEST(OpCodec, TableCoversTheCodesAndOpcodes) {
    // A code or opcode used twice would collapse in its set and leave it smaller than the table.
    std::set<uint16_t> codes, opcodes;
    size_t without_coders = 0;
    for (op_codec_st const& row : op_codec_table) {
        codes.insert(row.code);
        opcodes.insert(row.opcode);
        // A row has both coders or neither. One alone would allow writing something that cannot be
        // read back, or the reverse.
        EXPECT_EQ(row.encoder == nullptr, row.decoder == nullptr) << row.code;
        if (!row.encoder) ++without_coders;
    }
    EXPECT_EQ(codes.size(), op_codec_count);
    EXPECT_EQ(opcodes.size(), op_codec_count);
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 83);  // 82: the FOR step, 83: APPEND_PAST, added after the first 81
    // Codes 46 and 62 are gaps in the numbering and must stay unassigned.
    EXPECT_FALSE(codes.count(46) || codes.count(62));
    // These opcodes have no row at all, unlike the 14 rows counted above, which exist but have no
    // coders.
    for (uint8_t op : {OP_LEAVE, OP_RESET_ESP, OP_CHECK_NOT_NULL, OP_TRY_READ_MEMVAR, OP_UNUSED_67,
                       OP_TRY, OP_READ_FIELD_BY_INDEX})
        EXPECT_EQ(find_op_codec_by_opcode(op), nullptr) << opcode_name(op);
    EXPECT_EQ(without_coders, 14u);
    // These two rows are easily swapped, since both carry a single symbol: 28 creates a missing
    // variable and 58 does not.
    EXPECT_EQ(find_op_codec_by_code(28)->opcode, OP_READ_POINTER_OR_CREATE);
    EXPECT_EQ(find_op_codec_by_code(58)->opcode, OP_READ_POINTER);
}

TEST(OpCodec, EveryCarriedOperationRoundTrips) {
    std::vector<OpPtr> ops = samples();
    size_t carried = 0;
    for (op_codec_st const& row : op_codec_table) carried += row.encoder != nullptr;
    // This must hold before the loops below, since they go through the samples and not the table.
    ASSERT_EQ(ops.size(), carried);

    module_writer w;
    // All operations go into one writer so that they share its symbol table and fixups. The spans
    // allow each one to be cut out and decoded alone.
    std::vector<std::pair<uint64_t, uint64_t>> spans;  // start and end of each op
    for (OpPtr const& op : ops) {
        uint64_t start = w.position();
        encode_op(op.get(), w);
        spans.emplace_back(start, w.position());
    }
    // Every jump has its placeholder, eight zero bytes, at a recorded position.
    EXPECT_EQ(w.jump_fixups.at(7).size(), 2u);
    size_t placeholders = 0;
    for (auto const& [target, positions] : w.jump_fixups)
        for (uint64_t at : positions) {
            ++placeholders;
            EXPECT_EQ(std::string(&w.bytes[at], 8), std::string(8, '\0'));
        }
    EXPECT_EQ(placeholders, 8u);
    EXPECT_EQ(w.symbols.size(), 12u);  // 501 was met twice

    // One decoder stack serves all the operations, so the jumps it collects can be counted at the
    // end.
    opcode_decoder_stack_st stack = stack_for(w);
    std::string all = bytes_of(w);
    for (size_t i = 0; i < ops.size(); ++i) {
        VmOp const* original = ops[i].get();
        std::istringstream in(all.substr(spans[i].first, spans[i].second - spans[i].first));
        // The code has to be passed in because encode_op writes only the operands. An operation
        // without operands takes up no bytes at all.
        OpPtr back(decode_op(find_op_codec_by_opcode(original->opcode)->code, stack, in));
        ASSERT_NE(back, nullptr);
        // The dynamic types are compared, so decoding into another class with similar operands is
        // caught.
        EXPECT_EQ(typeid(*back), typeid(*original)) << opcode_name(original->opcode);
        EXPECT_EQ(in.peek(), EOF) << opcode_name(original->opcode);  // every byte used
        // Written again with the same symbol indexes, the bytes are the same.
        module_writer again;
        // A fresh writer would number the symbols from its own start, and the index bytes would
        // then differ although the operation is the same.
        again.symbols = w.symbols;
        encode_op(back.get(), again);
        EXPECT_EQ(bytes_of(again), all.substr(spans[i].first, spans[i].second - spans[i].first))
            << opcode_name(original->opcode);
    }
    // Eight jumps match the eight placeholders: the FOR step gives two and the six other jumps one
    // each.
    EXPECT_EQ(stack.jumps.size(), 8u);
}

TEST(OpCodec, ConstantsKeepTheirExactValues) {
    struct Check {
        OpPtr op;
        std::function<void(VmOp const*)> expect;
    };
    auto numeric = [](VmOp const* op) {
        auto const* n = static_cast<VmOpReadConstNumeric const*>(op);
        // -0.0 compares equal to 0.0, so only the sign bit shows that the sign survived.
        EXPECT_TRUE(std::signbit(n->value.value));
        EXPECT_EQ(n->value.value, 0.0);
        EXPECT_EQ(n->value.decimals, 4u);
    };
    auto money = [](VmOp const* op) {
        auto const* m = static_cast<VmOpReadConstMoney const*>(op);
        // The value is -2^64 + (2^64 - 16) = -16. The high part is all ones, so it must be rebuilt
        // from the sign when the 64-bit form is read.
        EXPECT_EQ(m->value.hi, -1);
        EXPECT_EQ(m->value.mid, 0xFFFFFFFFu);
        EXPECT_EQ(m->value.lo, 0xFFFFFFF0u);
    };
    auto string = [](VmOp const* op) {
        auto const* s = static_cast<VmOpReadConstString const*>(op);
        // Equal text is not enough here. The string must come back in UTF-16 and not in the
        // encoding it was written in as a literal.
        EXPECT_EQ(s->value.get_charset(), Charset::utf16le);
        EXPECT_EQ(s->value.u8str(), "\xE2\x82\xAC");
    };
    auto check = [](VmOp const* op) {
        auto const* c = static_cast<VmOpCheckArgument const*>(op);
        EXPECT_EQ(c->flags, -32768);  // bit 15 set: sign-extended
        EXPECT_EQ(c->expected, 13);
    };
    std::vector<Check> checks;
    checks.push_back({make<VmOpReadConstNumeric>(numeric_type_st{-0.0, 4}), numeric});
    checks.push_back({make<VmOpReadConstMoney>(money_type_st{-1, 0xFFFFFFFFu, 0xFFFFFFF0u}), money});
    checks.push_back({make<VmOpReadConstString>(text("\xE2\x82\xAC", Charset::utf16le)), string});
    // 0x18000 needs 17 bits and the stream keeps 16. The low half is 0x8000, which is read back as
    // -32768, so bit 16 is lost.
    checks.push_back({make<VmOpCheckArgument>(uint8_t{13}, int32_t{0x18000}), check});
    for (Check const& c : checks) {
        module_writer w;
        encode_op(c.op.get(), w);
        std::istringstream in(bytes_of(w));
        // None of these operations has a symbol or a jump, so an empty stack is enough.
        opcode_decoder_stack_st stack;
        OpPtr back(decode_op(find_op_codec_by_opcode(c.op->opcode)->code, stack, in));
        c.expect(back.get());
    }
    // The double travels in memory order.
    module_writer w;
    encode_op(make<VmOpReadConstNumeric>(numeric_type_st{1.5, 0}).get(), w);
    double d = 1.5;
    // The first eight bytes must equal the double as it lies in memory. Integers, by contrast, are
    // written with the high byte first, so the two cannot share a routine on every platform.
    EXPECT_EQ(std::memcmp(w.bytes.data(), &d, 8), 0);
}

// The FOR step's slots and two targets come back in their places: the
// body's target first, the loop end's second, each with its fixup.
TEST(OpCodec, ForStepKeepsItsSlotsAndTargets) {
    // The step slot has its highest and its lowest bit set, so a cut to fewer bits or a reversed
    // byte order would show.
    VmOpForStep step(7, 0x8000000000000001u, 9);
    step.target.label = 21;
    step.exit.label = 34;
    module_writer w;
    encode_op(&step, w);
    // Three slots and two targets of eight bytes each make 40 bytes.
    ASSERT_EQ(w.bytes.size(), 8u * 3 + 8 * 2);
    // The targets follow the slots, so the first placeholder is at 3 * 8 = 24 and the second at
    // 32.
    EXPECT_EQ(w.jump_fixups.at(21), std::vector<uint64_t>{24});
    EXPECT_EQ(w.jump_fixups.at(34), std::vector<uint64_t>{32});
    // The module reader fills the placeholders: here the labels.
    std::string bytes = bytes_of(w);
    // Targets are read with the high byte first, so a small label goes into the last of the eight
    // bytes: 21 at offset 31 and 34 at offset 39.
    for (auto [at, label] : {std::pair<size_t, char>{24, 21}, {32, 34}}) bytes[at + 7] = label;
    std::istringstream in(bytes);
    opcode_decoder_stack_st stack;
    OpPtr back(decode_op(82, stack, in));
    auto const* o = static_cast<VmOpForStep const*>(back.get());
    EXPECT_EQ(o->opcode, OP_FOR_STEP);
    EXPECT_EQ(o->counter, 7u);
    EXPECT_EQ(o->step, 0x8000000000000001u);
    EXPECT_EQ(o->limit, 9u);
    EXPECT_EQ(o->target.label, 21u);
    EXPECT_EQ(o->exit.label, 34u);
    // The stack holds pointers into the decoded operation, in the order in which the targets were
    // read. They are valid only while that operation lives.
    ASSERT_EQ(stack.jumps.size(), 2u);
    EXPECT_EQ(stack.jumps.front(), &o->target);
    EXPECT_EQ(stack.jumps.back(), &o->exit);
}

TEST(OpCodec, OperationsThatCannotBeWritten) {
    // The first 14 have a table row without coders. The last five, from the leave operation on,
    // have no row. Both groups must be refused with the same error.
    std::vector<OpPtr> refused;
    refused.push_back(make<VmOpRunStatementText>());
    refused.push_back(make<VmOpCallMethod>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpCallMethodPointer>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpReadMemvarArrayItemByName>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpReadLocalMemvarArrayItemByOffset>(uint64_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpReadProperty>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpReadPropertyPointer>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpWriteMemvarArrayItemByName>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpWriteLocalMemvarArrayItemByOffset>(uint64_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpWriteProperty>(uint32_t{1}, uint64_t{1}));
    refused.push_back(make<VmOpCallNative>(nullptr, uint64_t{0}));
    refused.push_back(make<VmOpCallNativeVoid>(nullptr, uint64_t{0}));
    refused.push_back(make<VmOpCallByName>(uint32_t{1}, uint64_t{0}));
    refused.push_back(make<VmOpCallUserFunction>(nullptr, uint64_t{0}));
    refused.push_back(make<VmOpLeave>());
    refused.push_back(make<VmOpResetEsp>());
    refused.push_back(make<VmOpCheckNotNull>());
    refused.push_back(make<VmOpTryReadMemvarByName>(uint32_t{1}));
    refused.push_back(make<VmOpReadFieldByIndex>(uint64_t{1}));
    for (OpPtr const& op : refused) {
        module_writer w;
        EXPECT_EQ(error_of([&] { encode_op(op.get(), w); }), 11) << opcode_name(op->opcode);
        // The refusal comes before the first byte is written, so a caller's stream is not left
        // with part of an operation.
        EXPECT_TRUE(w.bytes.empty());
    }
}

TEST(OpCodec, MoneyBeyondSixtyFourBitsIsNotWritten) {
    struct Case {
        money_type_st value;
        char const* message;
    } const cases[] = {
        {{0, 0x80000000u, 0}, "positive overflow"},
        {{1, 0, 0}, "positive overflow"},
        {{-1, 0x7FFFFFFFu, 0xFFFFFFFFu}, "negative overflow"},
        {{-2, 0xFFFFFFFFu, 0}, "negative overflow"},
    };
    for (auto const& c : cases) {
        module_writer w;
        // This failure is a std::overflow_error and not a numbered error, so error_of is not used
        // and the message tells the direction.
        try {
            encode_op(make<VmOpReadConstMoney>(c.value).get(), w);
            ADD_FAILURE() << c.message;
        } catch (std::overflow_error const& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(w.bytes.empty());
    }
}

TEST(OpCodec, BadStreamsBuildNothing) {
    // Every truncation of a stream of operations with operands.
    std::vector<OpPtr> ops = samples();
    for (OpPtr const& op : ops) {
        module_writer w;
        encode_op(op.get(), w);
        opcode_decoder_stack_st stack = stack_for(w);
        std::string all = bytes_of(w);
        // `cut` stays below the full size, so each input lacks at least one byte. Operations
        // without operands have nothing to cut and skip the loop.
        for (size_t cut = 0; cut < all.size(); ++cut) {
            std::istringstream in(all.substr(0, cut));
            VmOp* out = nullptr;
            EXPECT_EQ(error_of([&] {
                          out = decode_op(find_op_codec_by_opcode(op->opcode)->code, stack, in);
                      }),
                      11)
                << opcode_name(op->opcode) << " cut at " << cut;
            // decode_op raises before it returns, so `out` keeps its initial null.
            EXPECT_EQ(out, nullptr);
        }
        // A decode that fails after reading a target must not leave it on the stack, since the
        // operation holding it is not returned and the pointer would dangle. The FOR step tests
        // this when it is cut inside its second target.
        EXPECT_TRUE(stack.jumps.empty());
    }

    opcode_decoder_stack_st stack;
    // A result of 0 means that nothing was raised. In that case an operation was built, and it is
    // deleted here.
    auto fails = [&](uint16_t code, std::string const& bytes) {
        std::istringstream in(bytes);
        return error_of([&] { delete decode_op(code, stack, in); });
    };
    // The 32 zero bytes rule out a short stream as the cause. Code 83 does have a decoder, but its
    // operands name symbol index 0, which the stack does not hold yet, so this check has to come
    // before the next assignment.
    for (uint16_t code : {0, 46, 62, 83, 39, 77, 80, 0xFFFF}) EXPECT_EQ(fails(code, std::string(32, '\0')), 11) << code;
    // A symbol index the stream's table does not hold.
    stack.symbols[0] = 77;
    // The index is eight bytes with the high byte first. Index 0 is now known and decodes, while
    // index 1 is still missing and fails.
    EXPECT_EQ(fails(29, std::string(8, '\0')), 0);
    EXPECT_EQ(fails(29, std::string("\0\0\0\0\0\0\0\1", 8)), 11);
    // Character-set ids the registry does not know.
    for (std::string id : {std::string("\0\0", 2), std::string("\0\x40", 2), std::string("\x7F\xFF", 2),
                           std::string("\x80\x00", 2)})
        EXPECT_EQ(fails(52, id + std::string(8, '\0')), 11);
    // A length far beyond the bytes that follow.
    uint16_t utf8 = charset_stream_id(Charset::utf8);
    // A string constant starts with its two-byte character-set id, high byte first, followed by an
    // eight-byte length and the text.
    std::string head{static_cast<char>(utf8 >> 8), static_cast<char>(utf8)};
    // The length claims 2^64 - 1 bytes. This must end in the ordinary stream error and not in an
    // attempt to allocate that much.
    EXPECT_EQ(fails(52, head + std::string(8, '\xFF') + "abc"), 11);
    // One byte is missing: the length says 4 and three bytes follow.
    EXPECT_EQ(fails(52, head + std::string("\0\0\0\0\0\0\0\4", 8) + "abc"), 11);
    // With the right length the same bytes decode, which shows that the two failures above come
    // from the length and not from the header.
    EXPECT_EQ(fails(52, head + std::string("\0\0\0\0\0\0\0\3", 8) + "abc"), 0);
}

TEST(OpCodec, CharsetIdsRoundTrip) {
    for (Charset const* cs : {Charset::utf8, Charset::utf16le, Charset::binary, Charset::ascii,
                              get_charset_by_name("windows-1252"), get_charset_by_codepage(1252, true)}) {
        // The lookups by name and by code page can find nothing, so the pointer is checked before
        // it is used.
        ASSERT_NE(cs, nullptr);
        uint16_t id = charset_stream_id(cs);
        // Id 0 is rejected when reading, as the bad streams above show, so no character set may be
        // given it.
        EXPECT_NE(id, 0);
        // The pointers are compared, so the id must lead back to the same registry entry and not
        // to an equivalent one.
        EXPECT_EQ(charset_of_stream_id(id), cs) << cs->get_row().name;
    }
}
