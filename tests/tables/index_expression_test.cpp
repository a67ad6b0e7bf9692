// Key expressions: the analysis of a result against its static type, and
// the key that is one plain field.
#include <gtest/gtest.h>

#include "program/program.h"
#include "program/vm_op.h"
#include "index_harness.h"
#include "tables/index/index_expression.h"
#include "tarvokit/variant.h"

namespace tarvokit::test {
namespace {

// Checks how an index key's type and width come from an expression's compile-time type together
// with a value it actually gave, and how a compiled program is recognised as one bare field read.
// The first test feeds hand-made type records and values to the analysis. The second builds tiny
// programs, binds one to a tag and builds a key from a record of an in-memory table.
compiler_type_info_st typed(int32_t type, int64_t length = -1) {
    compiler_type_info_st t;
    t.type = type;
    t.length = length;
    return t;
}

TEST(IndexExpression, ResultAgainstStaticType) {
    Variant number;
    number.set_float(1.5, 1);
    Variant text;
    text.set(String("ABCDEFGH"));
    Variant null;
    null.set_null();
    Variant yes;
    yes.set_true();

    IndexExpressionInfo i = analyse_expression_value(typed(6), number, 1);
    EXPECT_EQ(i.type, IndexKeyType::numeric);
    EXPECT_EQ(i.key_length, 8u);
    // The value's 8 bytes win over the static width of 5, so the key doesn't cut the text.
    i = analyse_expression_value(typed(10, 5), text, 1);  // longer than its static width
    EXPECT_EQ(i.type, IndexKeyType::character);
    EXPECT_EQ(i.key_length, 8u);
    EXPECT_FALSE(i.binary);
    // Here the static width is the larger: 12 characters at 2 bytes each give 24.
    i = analyse_expression_value(typed(10, 12), text, 2);
    EXPECT_EQ(i.key_length, 24u);
    i = analyse_expression_value(typed(5), null, 1);
    EXPECT_TRUE(i.nullable);
    EXPECT_EQ(i.type, IndexKeyType::integer);
    EXPECT_EQ(i.key_length, 5u);
    // With type code 0 the value alone decides the key type.
    i = analyse_expression_value(typed(0), yes, 1);  // not known at compile time
    EXPECT_EQ(i.type, IndexKeyType::logical);
    EXPECT_EQ(i.key_length, 1u);

    EXPECT_TRUE(throws<dbf_invalid_index_key_len>([&] { analyse_expression_value(typed(10, 4), number, 1); }));
    EXPECT_TRUE(throws<dbf_invalid_index_key_len>([&] { analyse_expression_value(typed(1), text, 1); }));
    EXPECT_TRUE(throws<dbf_error_type_index_expression>([&] { analyse_expression_value(typed(11), null, 1); }));
}

// A program of the given operations (owned by the result).
std::unique_ptr<Program> program_of(std::vector<VmOp*> ops) {
    VmOp** code = new VmOp*[ops.size() + 1];
    for (size_t i = 0; i < ops.size(); ++i) code[i] = ops[i];
    // The array has one slot more than there are operations for the closing null, which the count
    // passed to Program leaves out.
    code[ops.size()] = nullptr;
    return std::make_unique<Program>(String(""), code, ops.size(), 0, locals_map{}, nullptr,
                                     compiler_type_info_st{});
}

TEST(IndexExpression, OnePlainFieldIsReadFromTheRecord) {
    auto plain = program_of({new VmOpReadFieldByIndex(1), new VmOpReturnValue()});
    EXPECT_EQ(plain_field_of(plain.get()), 1);
    // One operation between the read and the return is enough to make it no plain field.
    auto other = program_of({new VmOpReadFieldByIndex(1), new VmOpPlain<OP_NOT>(), new VmOpReturnValue()});
    EXPECT_EQ(plain_field_of(other.get()), -1);

    Bytes image = created_image({def(2, "A", 3), def(2, "B", 6)});
    // The first byte is the deletion mark, then come 3 bytes for A and 6 for B, so field 1,
    // counted from 0, is "hello ".
    std::string rec = " xyzhello ";
    image.insert(image.end(), rec.begin(), rec.end());
    // Offset 4 of a DBF header holds the record count; without it go_top would find no record to
    // stand on.
    put_le32(image, 4, 1);
    auto table = open_image(image);
    table->go_top();
    TestTag t("memory:///plain.cdx", char_tag(6));
    t.tag->bind_program(table.get(), plain.get());
    uint8_t key[idx_max_key];
    ASSERT_EQ(t.tag->eval_key(table.get(), key), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 6), "hello ");
    EXPECT_TRUE(throws<dbf_error_not_impl>([&] { t.tag->bind_program(table.get(), other.get()); }));
    // The fields are numbered 0 and 1, so 2 is the first number out of range.
    auto beyond = program_of({new VmOpReadFieldByIndex(2), new VmOpReturnValue()});
    EXPECT_TRUE(throws<dbf_error_invalid_field_number>([&] { t.tag->bind_program(table.get(), beyond.get()); }));
}

}  // namespace
}  // namespace tarvokit::test
