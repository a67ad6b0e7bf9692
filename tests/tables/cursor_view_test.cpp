// The view of a cursor and its moves: SKIP at the ends, SET DELETED, the
// scope bounds of the controlling tag, SEEK with and without NEAR, LOCATE
// and CONTINUE, the filter, and fields by name.
#include "cursor_harness.h"
#include "index_harness.h"

namespace tarvokit::test {
namespace {

using CursorView = CursorFixture;

// Reaching eof is a valid result of a move; moving on from eof is the error. With two records, eof
// has the record number 3, one past the last.
TEST_F(CursorView, SkipStopsAtEofThenRaises) {
    auto t = cursor_with({"a", "b"});
    t->movenext(stack, 1);
    EXPECT_EQ(name_of(t), "b");
    EXPECT_EQ(raised([&] { t->movenext(stack, 1); }).number, 0);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recno(), 3u);
    RaisedError e = raised([&] { t->movenext(stack, 1); });
    EXPECT_EQ(e.number, 4);
    EXPECT_EQ(e.message, "End of file encountered.");
}

TEST_F(CursorView, SkipBackRaisesOnlyWhenStartingAtBof) {
    auto t = cursor_with({"a", "b"});
    // From record 1 this move sets bof without an error, and the next one raises 38 because it
    // starts there.
    EXPECT_EQ(raised([&] { t->moveprevious(stack, 1); }).number, 0);
    EXPECT_TRUE(t->bof());
    RaisedError e = raised([&] { t->moveprevious(stack, 1); });
    EXPECT_EQ(e.number, 38);
    EXPECT_EQ(e.message, "Beginning of file encountered.");
}

TEST_F(CursorView, DeletedRecordsAreSkippedWhenSetDeletedIsOn) {
    auto t = cursor_with({"a", "b", "c"});
    t->go(stack, 2);
    // The mark is made on the buffered record and reaches the table with update.
    t->delete_record();
    t->update(stack);
    // The setting belongs to the session, not the cursor, and governs the moves that follow. Each
    // test has a runtime of its own, so it need not be put back.
    session()->deleted = true;
    t->movefirst(stack);
    EXPECT_EQ(name_of(t), "a");
    t->movenext(stack, 1);
    EXPECT_EQ(name_of(t), "c");
    t->moveprevious(stack, 1);
    EXPECT_EQ(name_of(t), "a");
    t->movelast(stack);
    EXPECT_EQ(name_of(t), "c");
    // Turning the setting off works from the next move on: going back from record 3 now stops on
    // the deleted record 2.
    session()->deleted = false;
    t->moveprevious(stack, 1);
    EXPECT_EQ(name_of(t), "b");
}

TEST_F(CursorView, GoTopWithEveryRecordDeletedEndsAtEofNotBof) {
    auto t = cursor_with({"a", "b"});
    for (int r = 1; r <= 2; ++r) {
        // The records are reached and marked while SET DELETED is still off, so both are visible
        // during the loop.
        t->go(stack, r);
        t->delete_record();
        t->update(stack);
    }
    session()->deleted = true;
    t->movefirst(stack);
    // With nothing to stand on, movefirst leaves the cursor past the end, so a loop that tests eof
    // runs zero times.
    EXPECT_TRUE(t->eof());
    EXPECT_FALSE(t->bof());
}

TEST_F(CursorView, GoOutsideTheRecordsRaises5) {
    auto t = cursor_with({"a"});
    // The table has one record; a number beyond it and a negative one give the same error.
    EXPECT_EQ(raised([&] { t->go(stack, 7); }).number, 5);
    EXPECT_EQ(raised([&] { t->go(stack, -1); }).number, 5);
}

// A cursor whose order is a tag on NAME (records 1.. hold the names).
struct OrderedCursor : CursorFixture {
    // Fills a cursor table, builds a tag over its names and makes that tag the order, ending on
    // the first record of that order. Call it before anything else in the fixture, since t and tag
    // are empty until then.
    void open(std::vector<std::string> const& names) {
        t = cursor_with(names);
        auto* dbf = static_cast<Table_Object_TarvoDbf*>(t.get())->dbf();
        tag = std::make_unique<TestTag>("memory:///order.cdx", char_tag());
        // The tag takes its keys from field 0, which is NAME.
        tag->tag->bind_field(dbf, 0);
        std::vector<TestKey> keys;
        // Keys are handed over in table order, each with its record number counted from 1, hence i
        // + 1.
        for (size_t i = 0; i < names.size(); ++i) keys.push_back({tag->key(names[i]), i + 1});
        tag->build(keys, 2, 3);
        // The table gets a bare pointer while the tag member keeps the ownership, so the tag has
        // to stay alive as long as t moves by it.
        dbf->set_order(tag->tag.get());
        // cursor_with left the cursor on record 1, which need not be the first one in the order of
        // the tag.
        t->movefirst(stack);
    }
    std::vector<std::string> travel() {
        std::vector<std::string> out;
        for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) out.push_back(name_of(t));
        return out;
    }
    // The key goes in with its real length and without blanks to fill it; near decides where a
    // missing key leaves the cursor. The tests read t->found for the outcome.
    bool seek(std::string const& key, bool near) {
        return t->seek(stack, key.data(), key.size(), seek_exact, seek_current, near);
    }
    // Members of a derived class are destroyed before the base destructor runs, so the table is
    // released before the runtime is shut down.
    object_ptr<Table_Object> t;
    std::unique_ptr<TestTag> tag;
};

TEST_F(OrderedCursor, ScopeBitZeroDecidesWhetherEqualKeysAreInside) {
    open({"AC", "ABX", "AA", "ABY", "B"});
    EXPECT_EQ(travel(), (std::vector<std::string>{"AA", "ABX", "ABY", "AC", "B"}));
    // seek_forward sets the low bound and seek_backward the high one. A bound compares just its
    // own bytes, here two: ABX and ABY equal AB and are inside, AA lies below and AC above.
    t->set_scope_to(stack, "AB", 2, seek_forward, seek_exact);
    t->set_scope_to(stack, "AB", 2, seek_backward, seek_exact);
    EXPECT_EQ(travel(), (std::vector<std::string>{"ABX", "ABY"}));
    // travel has left the cursor past the end of the scope, which counts as eof and not as bof,
    // even though AC and B still follow in the tag.
    EXPECT_FALSE(t->bof());
    t->moveprevious(stack, 1);  // from past the scope back into it
    EXPECT_EQ(name_of(t), "ABY");
    t->movelast(stack);
    EXPECT_EQ(name_of(t), "ABY");
    // A bound with no bytes sets no key apart from another, so with seek_beyond at both ends no
    // record is inside.
    t->set_scope_to(stack, nullptr, 0, seek_forward, seek_beyond);
    t->set_scope_to(stack, nullptr, 0, seek_backward, seek_beyond);
    t->movefirst(stack);
    EXPECT_TRUE(t->eof());
    // Range 0 is the state of a bound that is not set, so these two calls lift the scope and all
    // five records return.
    t->set_scope_to(stack, nullptr, 0, seek_forward, SeekRng(0));
    t->set_scope_to(stack, nullptr, 0, seek_backward, SeekRng(0));
    EXPECT_EQ(travel().size(), 5u);
}

TEST_F(OrderedCursor, SeekOfAMissingKeyWithAndWithoutNear) {
    open({"AC", "AA", "B"});
    EXPECT_TRUE(seek("AC", false));
    EXPECT_TRUE(t->found);
    EXPECT_EQ(name_of(t), "AC");
    // AB lies between AA and AC and is not in the tag: without NEAR the cursor goes to eof.
    seek("AB", false);
    EXPECT_FALSE(t->found);
    EXPECT_TRUE(t->eof());
    // With NEAR it stops on the next higher key, AC. found stays false, so found and eof have to
    // be read separately.
    seek("AB", true);
    EXPECT_FALSE(t->found);
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(name_of(t), "AC");
}

TEST_F(OrderedCursor, SeekLeavesTheScopeAsItWas) {
    open({"AC", "AA", "B"});
    // One bound is set and the other left open, so that the checks below cover both a bound in use
    // and one that is not.
    t->set_scope_to(stack, "A", 1, seek_forward, seek_exact);
    seek("AC", false);
    EXPECT_EQ(t->low.rng, seek_exact);
    EXPECT_EQ(t->low.length, 1u);
    EXPECT_EQ(t->low.key[0], 'A');
    EXPECT_EQ(t->high.rng, 0);
    // AA, AC and B are all at or above A, and nothing limits the top, so the scope hides none of
    // them.
    EXPECT_EQ(travel(), (std::vector<std::string>{"AA", "AC", "B"}));
}

TEST_F(OrderedCursor, BadKeysAndMissingOrderAreRefused) {
    open({"A"});
    // One byte more than a bound can store; the length is refused before the tag matters.
    std::string long_key(ScopeBound::capacity + 1, 'x');
    EXPECT_EQ(raised([&] {
                  t->set_scope_to(stack, long_key.data(), long_key.size(), seek_forward, seek_exact);
              }).number,
              11);
    std::string over(11, 'x');  // the tag's keys are 10 bytes
    // A seek is held to the length of the keys in the tag, with an error of its own, while a scope
    // bound is held to its capacity.
    EXPECT_EQ(raised([&] { seek(over, false); }).number, 112);
    // From here no tag is controlling, and whatever needs one raises 26.
    t->unselect_index();
    char buffer[16];
    EXPECT_EQ(raised([&] { t->get_index_key(buffer, sizeof buffer); }).number, 26);
    EXPECT_EQ(raised([&] { t->get_leaf_num_keys(); }).number, 26);
    EXPECT_EQ(raised([&] { seek("A", false); }).number, 26);
    // The tag of this fixture was attached through set_order and not created on the cursor, so
    // there is no slot 0 to select.
    EXPECT_EQ(raised([&] { t->select_index(stack, 0, seek_current); }).number, 1683);
    RaisedError e = raised([&] { t->select_index_tag(stack, String("nosuch"), seek_current); });
    EXPECT_EQ(e.number, 1683);
    EXPECT_EQ(e.message, "Index tag 'nosuch' is not found.");
}

TEST_F(CursorView, LocateContinueAndTheirErrors) {
    auto t = cursor_with({"x", "y", "x", "z", "x"});
    t->locate_for(stack, String("name = 'x'"), false);
    EXPECT_TRUE(t->found);
    EXPECT_EQ(t->recno(), 1u);
    t->locate_continue(stack);
    EXPECT_EQ(t->recno(), 3u);
    // FOR x WHILE y stops where y fails; a later LOCATE FOR drops the WHILE.
    t->movefirst(stack);
    // The WHILE fails on record 3, where NUM is 3, before z is reached on record 4. The cursor
    // stays on the record that failed and does not run on to eof.
    t->locate_for_while(stack, String("name = 'z'"), String("num < 3"));
    EXPECT_FALSE(t->found);
    EXPECT_EQ(t->recno(), 3u);
    // The search starts again from the top and finds record 1, although the cursor stood on record
    // 3.
    t->locate_for(stack, String("name = 'x'"), false);
    t->locate_continue(stack);
    EXPECT_EQ(t->recno(), 3u);
    // Record 3 alone could not tell whether the old WHILE is gone, as num < 3 would have stopped
    // there too; going on to record 5 does.
    t->locate_continue(stack);
    EXPECT_EQ(t->recno(), 5u);
    // Finding no further match ends at eof without an error; a CONTINUE that starts from eof
    // raises 4.
    t->locate_continue(stack);
    EXPECT_FALSE(t->found);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(raised([&] { t->locate_continue(stack); }).number, 4);
    // The FOR expression gives a number, and LOCATE refuses it at once, unlike the filter, which
    // waits for a move.
    EXPECT_EQ(raised([&] { t->locate_for(stack, String("num"), false); }).number, 1127);
}

TEST_F(CursorView, FilterHidesRecordsAndMustBeLogical) {
    auto t = cursor_with({"a", "b", "c", "d"});
    t->set_filter_to(stack, String("num % 2 = 0"));
    std::vector<size_t> seen;
    for (t->movefirst(stack); !t->eof(); t->movenext(stack, 1)) seen.push_back(t->recno());
    EXPECT_EQ(seen, (std::vector<size_t>{2, 4}));
    // Setting the filter raises nothing, even though num is not logical; the error comes when a
    // move first has to evaluate it.
    t->set_filter_to(stack, String("num"));
    RaisedError e = raised([&] { t->movefirst(stack); });
    EXPECT_EQ(e.number, 37);
    EXPECT_EQ(e.message, "You must use a logical expression with FILTER.");
    // Without an expression the filter is removed, and the cursor can move again after the error.
    t->set_filter_to();
    t->movefirst(stack);
    EXPECT_EQ(t->recno(), 1u);
    // The evaluations, also the one that ended in an error, must leave no table override on the
    // stack, or later expressions would see the wrong table.
    EXPECT_EQ(stack->table_override, nullptr);
}

TEST_F(CursorView, FieldsByName) {
    auto t = cursor_with({"a"});
    Symtable& symbols = rt->vm->symbols;
    Variant v;
    t->virtual_access(stack, symbols.symbolize("Name"), 0, &v);
    // The value of a C(10) field comes filled up with blanks, so just its first letter is
    // compared.
    EXPECT_EQ(v.string().u8str().substr(0, 1), "a");
    // v is used again below, so the string it holds is released first.
    v.release(stack);
    // An unknown field is named in the message.
    RaisedError read = raised([&] { t->virtual_access(stack, symbols.symbolize("nosuch"), 0, &v); });
    // Reading and writing an unknown name give different errors, 1734 and 12, and both messages
    // show the name in capitals.
    EXPECT_EQ(read.number, 1734);
    EXPECT_EQ(read.message, "Property NOSUCH not found");
    Variant value;
    value.set_integer(7);
    RaisedError write =
        raised([&] { t->replace_field(stack, symbols.symbolize("nosuch"), &value); });
    EXPECT_EQ(write.number, 12);
    EXPECT_EQ(write.message, "Variable 'NOSUCH' is not found.");
    Variant array;
    array.dimension(stack, 2, 0);
    // An array is no value for a field.
    EXPECT_EQ(raised([&] { t->set_field(1, &array); }).number, 11);
    array.release(stack);
    // Through a reference, the referred value is stored.
    Variant ref;
    // The reference leads to value, which still holds 7 after the refused replace_field and has to
    // outlive ref.
    value.ref(stack, &ref, nullptr);
    t->set_field(1, &ref);
    ref.release(stack);
    t->get_value(1, &v);
    EXPECT_EQ(static_cast<int64_t>(v), 7);
    // The fields are 0 and 1; reading and writing past them give the same error.
    EXPECT_EQ(raised([&] { t->get_value(2, &v); }).number, 11);
    EXPECT_EQ(raised([&] { t->set_field_integer(9, integer_type_st{1}); }).number, 11);
}

// Expects `read` to hold the value and type of `expected` (get_value's),
// then releases both.
void expect_same_value(VmStack* stack, Variant* read, Variant* expected, char const* where,
                       uint16_t field) {
    // Types are compared on their own, because a reader must give the same type as get_value and
    // not merely an equal value.
    EXPECT_EQ(read->type, expected->type) << where << " field " << field;
    bool is_null = false;
    EXPECT_EQ(variant_cmp(read, expected, &is_null, nullptr), 0) << where << " field " << field;
    read->release(stack);
    expected->release(stack);
}

// Runs `same` on the first record, after `change` (not written), on the
// second record and at EOF: the states a field read must follow.
template <class Same, class Change>
void check_record_states(Table_Object* t, VmStack* stack, Same const& same, Change const& change) {
    // Needs a table of exactly two records standing on the first: the second movenext must end at
    // eof.
    same("first record");
    change();
    same("changed, not written");
    // The change is written before the move, so the later states start from a record with nothing
    // pending.
    t->update(stack);
    t->movenext(stack, 1);
    same("second record");
    t->movenext(stack, 1);
    ASSERT_TRUE(t->eof());
    same("eof");
}

// The reader a program's field reads call (the cursor's layout) answers as
// get_value: the buffered value of the record, blanks at EOF, 11 for a
// field number past the fields; a new serial when the fields are named
// again.
TEST_F(CursorView, TheLayoutReaderReadsAsGetValue) {
    auto t = cursor_with({"a", "b"});
    CursorLayout const* layout = t->field_layout();
    ASSERT_EQ(layout->cursor, t.get());
    auto same = [&](char const* where) {
        for (uint16_t field = 0; field < 2; ++field) {
            // Fresh variants for each field, since expect_same_value releases both.
            Variant expected, read;
            t->get_value(field, &expected);
            layout->read(layout->cursor, field, &read);
            expect_same_value(stack, &read, &expected, where, field);
        }
    };
    check_record_states(t.get(), stack, same, [&] {
        t->set_field_integer(1, integer_type_st{41});
        t->set_field_string(0, String("changed"));
        Variant num;
        // Read before update, so 41 can come from nowhere but the buffered record.
        layout->read(layout->cursor, 1, &num);
        EXPECT_EQ(static_cast<int64_t>(num), 41);
    });
    Variant v;
    EXPECT_EQ(raised([&] { layout->read(layout->cursor, 2, &v); }).number, 11);
    // The failed read leaves the variant as it was made, with type_false.
    EXPECT_EQ(v.type, type_false);
    // Copied now, because the layout object stays the same and its serial changes in place.
    uint64_t serial = layout->serial;
    static_cast<Table_Object_TarvoDbf*>(t.get())->internal_open(rt->vm);
    EXPECT_NE(t->field_layout()->serial, serial);
    // The address does not change when the fields are named again, so whoever keeps the pointer
    // has to compare the serial to notice that what it knew of the fields is out of date.
    EXPECT_EQ(t->field_layout(), layout);
}

// The reads the layout gives the interpreter without the cursor's reader:
// a plain integer from its bytes, the other fields that cannot fail through
// their decoders, none for a character field; each the value get_value
// gives, on records, a change not yet written, at EOF and after the fields
// are named again.
TEST_F(CursorView, DirectReadsMatchGetValue) {
    // The last field takes nulls, so the direct read is tested for a null as well as for a value.
    fielddef_st nullable = def(3, "NN");
    nullable.null_mode = 1;
    std::vector<fielddef_st> defs = {def(2, "NAME", 10), def(3, "NUM"), def(11, "AMT", 8, 2),
                                     def(9, "FLAG"), def(7, "B"), nullable};
    createopts_st opts = options();
    opts.cursor = 1;
    object_ptr<Table_Object> t =
        Table_Object::create(stack, String("d"), &opts, defs.data(), defs.size());
    // Appends one record with all six fields set; B gets twice amt, and NN either a null or half
    // of num.
    auto append = [&](char const* name, int64_t num, double amt, bool flag, bool null) {
        t->begin_append();
        t->set_field_string(0, String(name));
        t->set_field_integer(1, integer_type_st{num});
        Variant v;
        v.set_float(amt, 2);
        t->set_field(2, &v);
        v.set_bool(flag);
        t->set_field(3, &v);
        v.set_float(amt * 2, 2);
        t->set_field(4, &v);
        if (null) v.set_null();
        else v.set_integer(num / 2);
        t->set_field(5, &v);
        t->update(stack);
    };
    // The two records hold the smallest and the largest 32-bit integer, so a wrong byte order or a
    // lost sign would show. The smallest is written as a subtraction because 2147483648 does not
    // fit an int.
    append("a", -2147483647 - 1, 12.25, true, false);
    append("b", 2147483647, -3.5, false, true);
    t->movefirst(stack);
    CursorLayout const* layout = t->field_layout();
    // The count covers every field, including the character field that has no direct read.
    ASSERT_EQ(layout->direct_count, defs.size());
    // One entry for each field in the order of defs; NAME, the character field, is the one that is
    // declined.
    bool const direct[] = {false, true, true, true, true, true};
    auto same = [&](char const* where) {
        for (uint16_t field = 0; field < defs.size(); ++field) {
            Variant expected, read;
            t->get_value(field, &expected);
            EXPECT_EQ(layout->read_direct(field, &read), direct[field]) << where << " field " << field;
            if (!direct[field]) {
                // A declined read returns false and leaves the variant untouched, so the caller
                // can go on to the cursor's reader with it.
                EXPECT_EQ(read.type, type_false) << where << " field " << field;
                expected.release(stack);
            } else {
                expect_same_value(stack, &read, &expected, where, field);
            }
        }
    };
    Variant num;
    ASSERT_TRUE(layout->read_direct(1, &num));
    EXPECT_EQ(num.type, type_integer);
    EXPECT_EQ(num.i.value, -2147483647 - 1);
    check_record_states(t.get(), stack, same, [&] {
        t->set_field_integer(1, integer_type_st{41});
        // The direct read follows the buffer and already gives 41 before update has written it.
        ASSERT_TRUE(layout->read_direct(1, &num));
        EXPECT_EQ(num.i.value, 41);
    });
    Variant past;
    // Past the last field a direct read returns false, where the cursor's reader raises error 11.
    EXPECT_FALSE(layout->read_direct(static_cast<int>(defs.size()), &past));
    static_cast<Table_Object_TarvoDbf*>(t.get())->internal_open(rt->vm);
    // The checks above ended at eof, so the cursor goes back to a real record before the
    // comparison.
    t->movefirst(stack);
    same("fields named again");
}

}  // namespace
}  // namespace tarvokit::test
