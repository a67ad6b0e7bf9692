// VmStack: construction, and the memory variables bound at the prompt (no
// frame running).
#include <gtest/gtest.h>

#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/error_of.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Both arrays are used from the top down, so an empty stack has esp and undo_top one past the last
// entry: slots + 512 and undo_begin + 64. With no frame running, frame_base and frame_bottom
// coincide with esp.
TEST(VmStackConstruction, RegistersAndArrays) {
    Runtime runtime(nullptr);
    VmStack a(runtime.vm, 512, 64);
    VmStack b(runtime.vm, 512, 64);
    EXPECT_NE(a.id, 0u);
    // Ids are handed out consecutively, so this holds only while no other stack is constructed
    // between a and b.
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(a.slot_count, 512u);
    EXPECT_EQ(a.esp, a.slots + 512);
    EXPECT_EQ(a.frame_base, a.esp);
    EXPECT_EQ(a.frame_bottom, a.esp);
    EXPECT_EQ(a.undo_count, 64u);
    EXPECT_EQ(a.undo_top, a.undo_begin + 64);
    for (size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(a.slots[i].value.type, type_false);
        ASSERT_EQ(a.slots[i].state, memvar_undefined);
    }
    EXPECT_FALSE(a.textmerge_on);
    EXPECT_TRUE(a.textmerge_show);
    EXPECT_TRUE(a.space_on);
    EXPECT_FALSE(a.step_on);
    EXPECT_EQ(a.frame, nullptr);
    EXPECT_EQ(a.frame_privates, nullptr);
    EXPECT_NE(a.data_session, nullptr);
}

// The undo array has just 8 entries so that a test can fill it. The runtime must be declared
// before the stack, which is built from runtime.vm and is destroyed first.
struct PromptStack : ::testing::Test {
    Runtime runtime{nullptr};
    VmStack stack{runtime.vm, 256, 8};
    uint32_t x = runtime.vm->symbols.symbolize("x");
    uint32_t y = runtime.vm->symbols.symbolize("y");
};

TEST_F(PromptStack, PrivatesCreatedByAssignmentPersist) {
    Memvar* m;
    EXPECT_FALSE(stack.get_memvar(x, &m));
    stack.alloc_undefined_memvar(x, &m);
    m->value.set_integer(5);
    Memvar* again;
    ASSERT_TRUE(stack.get_memvar(x, &again));
    EXPECT_EQ(again, m);
    EXPECT_EQ(m->state, memvar_bound);
    // One new binding takes one undo entry from the top: 8 - 1 = 7.
    EXPECT_EQ(stack.undo_top, stack.undo_begin + 7);
    // A second assignment finds the same variable: no new binding.
    stack.alloc_undefined_memvar(x, &again);
    EXPECT_EQ(again, m);
    EXPECT_EQ(stack.undo_top, stack.undo_begin + 7);
}

TEST_F(PromptStack, UndoArrayFullRaises103WithoutBinding) {
    std::vector<uint32_t> names;
    for (int i = 0; i < 9; ++i)
        names.push_back(runtime.vm->symbols.symbolize(("v" + std::to_string(i)).c_str()));
    Memvar* m;
    for (int i = 0; i < 8; ++i) stack.alloc_undefined_memvar(names[i], &m);
    // Eight bindings have used all 8 undo entries. The ninth must fail before it touches the map,
    // so the name stays unbound and visible keeps its 8 names.
    EXPECT_EQ(test::error_of([&] { stack.alloc_undefined_memvar(names[8], &m); }), 103);
    EXPECT_FALSE(stack.get_memvar(names[8], &m));
    EXPECT_EQ(stack.visible.size(), 8u);
}

TEST_F(PromptStack, PublicWithoutSlotBindsByNameOnly) {
    // This is the slot directly below frame_base; a slot number of 0 must leave it untouched.
    Memvar* last = stack.slots + stack.slot_count - 1;
    stack.define_public(0, x);
    Memvar* m;
    ASSERT_TRUE(stack.get_memvar(x, &m));
    EXPECT_EQ(m->state, memvar_public);
    EXPECT_EQ(last->state, memvar_undefined);
    stack.define_public(0, x);  // already public: kept
    Memvar* again;
    ASSERT_TRUE(stack.get_memvar(x, &again));
    EXPECT_EQ(again, m);
    // A private of the same name is a redefinition.
    stack.alloc_undefined_memvar(y, &m);
    EXPECT_EQ(test::error_of([&] { stack.define_public(0, y); }), 1960);
    // Only the private y took an undo entry, 8 - 1 = 7; neither the public x nor the refused
    // redefinition of y used one.
    EXPECT_EQ(stack.undo_top, stack.undo_begin + 7);
}

TEST_F(PromptStack, ParametersAndLParametersWithoutSlotTouchNoSlot) {
    stack.init_parameter(0, x);
    stack.init_lparameters(3);
    for (size_t i = 0; i < stack.slot_count; ++i) ASSERT_EQ(stack.slots[i].state, 0) << i;
    Memvar* m;
    ASSERT_TRUE(stack.get_memvar(x, &m));
    EXPECT_EQ(m->state, memvar_bound);
}

TEST_F(PromptStack, PrivateHidesAndHiddenPublicIsFreedWithTheStack) {
    stack.define_public(0, x);
    Memvar* m;
    ASSERT_TRUE(stack.get_memvar(x, &m));
    m->value.set(String("kept"));
    stack.define_private(x);
    // define_private hides the public at once but creates no variable, so the lookup fails until
    // something is assigned.
    EXPECT_FALSE(stack.get_memvar(x, &m));
    // The stack's destructor frees the hidden public (LeakSanitizer checks).
}

}  // namespace
}  // namespace tarvokit

namespace tarvokit {
namespace {

TEST_F(PromptStack, CurrentTableOverrideAliasAndRequired) {
    Variant alias;
    alias.set_integer(3);
    // An alias that cannot be resolved raises 13 even when no table is required; 52 is for a
    // required table with no alias given.
    EXPECT_EQ(test::error_of([&] { stack.current_table(&alias, false); }), 13);
    EXPECT_EQ(test::error_of([&] { stack.current_table(nullptr, true); }), 52);
    EXPECT_EQ(stack.current_table(nullptr, false), nullptr);
    // The override wins over the alias (it is only compared, never used).
    auto* table = reinterpret_cast<Table_Object*>(&alias);
    stack.table_override = table;
    EXPECT_EQ(stack.current_table(&alias, true), table);
    // The pointer refers to a local Variant that ends with this test body, while the fixture's
    // stack lives longer, so it must not stay set.
    stack.table_override = nullptr;
}

}  // namespace
}  // namespace tarvokit
