// The THROW interruption and the per-error record: ownership of their values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "tarvokit/error_record.h"
#include "tables/data_session.h"
#include "value_builders.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using namespace tarvokit::test;

TEST(RuntimeThrow, CopiesCountTheThrownValue) {
    // The counts begin at 1 on the test's own behalf, so they never fall to zero and the null
    // object pointer is never destroyed.
    object_ctl_st block{{1}, {1}, {false}, false};
    {
        RuntimeThrow original(reinterpret_cast<VmFrame const*>(0x10), 1030, 77);
        EXPECT_EQ(original.type, InterruptThrow);
        EXPECT_EQ(original.value.type, type_false);
        original.value.set(object_ptr_st{&block, nullptr});
        EXPECT_EQ(block.strong, 2);
        try {
            // The variable is declared outside the try block, so the throw has to copy it instead
            // of moving from it. Catching by reference adds no further copy, which is why the
            // count is 3 and not 4. The exception object is destroyed when the handler ends, and
            // the count drops to 2.
            throw original;
        } catch (RuntimeThrow const& copy) {
            EXPECT_EQ(block.strong, 3);  // the thrown copy holds one more reference
            EXPECT_EQ(copy.frame, reinterpret_cast<VmFrame const*>(0x10));
            EXPECT_EQ(copy.symbol, 1030u);
            EXPECT_EQ(copy.target, 77);
            EXPECT_EQ(copy.value.type, type_object);
        }
        EXPECT_EQ(block.strong, 2);
    }
    // The inner scope has ended, so the original has given back its reference too.
    EXPECT_EQ(block.strong, 1);
    EXPECT_EQ(block.handles, 1);
}

TEST(RuntimeThrow, ValueIsReplacedThroughAssign) {
    // With no copy assignment, a slot that is reused has its value replaced through assign. That
    // call must also drop what the slot held: old_text goes back to a single reference.
    static_assert(!std::is_copy_assignable_v<RuntimeThrow>);
    String old_text("old");
    RuntimeThrow slot(nullptr, 0, 0), other(nullptr, 5, 9);
    slot.value.set_string(old_text);
    other.value.set_integer(3);
    slot.value.assign(other.value, nullptr);
    EXPECT_EQ(old_text.buffer()->refs, 1);
    EXPECT_EQ(describe(slot.value), "I 3");
}

TEST(ErrorRecord, HoldsNumberTextsAndFourFalseValues) {
    String message("File 'a' does not exist."), parameter("a");
    {
        // The record shares the text buffers instead of copying them, so message has two
        // references, its own and the one in values[1].
        Error e(1, message, parameter);
        EXPECT_EQ(describe(e.values[0]), "I 1");
        EXPECT_EQ(describe(e.values[1]), "C 'File 'a' does not exist.'");
        EXPECT_EQ(describe(e.values[2]), "C 'a'");
        for (size_t k = 3; k < Error::value_count; ++k) EXPECT_EQ(e.values[k].type, type_false);
        EXPECT_EQ(message.buffer()->refs, 2);

        // A move hands the references over: the count stays at 2, and the source's values become
        // false, so destroying both records releases each text once.
        Error moved(std::move(e));
        EXPECT_EQ(describe(moved.values[1]), "C 'File 'a' does not exist.'");
        EXPECT_EQ(e.values[1].type, type_false);
        EXPECT_EQ(message.buffer()->refs, 2);
    }
    EXPECT_EQ(message.buffer()->refs, 1);
    EXPECT_EQ(parameter.buffer()->refs, 1);
    Error negative(-5, String(""), String(""));
    EXPECT_EQ(describe(negative.values[0]), "I -5");
}

TEST(VmStack, NewStackState) {
    VmStack stack(nullptr);
    EXPECT_EQ(stack.last_error.number, 0);
    EXPECT_FALSE(stack.last_error.reported);
    EXPECT_EQ(stack.pending_throw.type, InterruptThrow);
    EXPECT_EQ(stack.pending_throw.value.type, type_false);
    EXPECT_TRUE(stack.error_records.empty());
    // ASSERT, because the lines below dereference the session.
    ASSERT_NE(stack.data_session, nullptr);
    EXPECT_EQ(stack.data_session->id, 1);
    EXPECT_EQ(stack.data_sessions.at(stack.data_session->id), stack.data_session);
    SessionCore const& session = *stack.data_session;
    EXPECT_FALSE(session.exact);
    EXPECT_EQ(session.point, U'.');
    EXPECT_STREQ(session.point_bytes, ".");
    EXPECT_EQ(session.separator, U',');
    EXPECT_EQ(session.decimals, 2);
    EXPECT_EQ(static_cast<int>(session.date_format), 0);  // AMERICAN
    EXPECT_FALSE(session.century);
    EXPECT_STREQ(session.mark, "/");
    EXPECT_EQ(session.hours, 12);
    EXPECT_TRUE(session.seconds);
    // The first record is read only after the second has been added, so its values must survive
    // any relocation by the container.
    stack.error_records.emplace_back(11, String("m"), String("p"));
    stack.error_records.emplace_back(12, String("n"), String("q"));
    EXPECT_EQ(describe(stack.error_records[0].values[0]), "I 11");
    EXPECT_EQ(describe(stack.error_records[1].values[2]), "C 'q'");
}
