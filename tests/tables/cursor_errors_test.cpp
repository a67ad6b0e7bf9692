// The language errors of engine exceptions: the mapping every cursor
// operation applies to what its own rows leave, with the exact texts, and
// damage met by a move, a seek or a CREATE.
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "cursor_harness.h"
#include "index_harness.h"
#include "tables/cursor/engine_errors.h"
#include "tarvokit/trace.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

using CursorErrors = CursorFixture;

// Specific exceptions get their own number. Other engine errors fall back to 9902, other file
// errors to 9901, and assertions and standard exceptions to 9006. A RuntimeError passes through
// with its number unchanged.
TEST_F(CursorErrors, WhatTheRowsLeaveBecomesALanguageError) {
    auto t = cursor_with({"a"});
    DbfFile const* table = static_cast<Table_Object_TarvoDbf*>(t.get())->dbf();
    std::string path = t->filename().u8str();
    // Two of the cases share this text, corruption and buffer underrun, since both are reported as
    // 2091.
    std::string corrupted = "Table '" + path +
                            "' has become corrupted. The table will need to be repaired before "
                            "using again.";
    struct Case {
        char const* what;
        std::function<void()> thrower;
        int number;
        std::string message;
    } const cases[] = {
        {"corruption", [] { throw dbf_error_file_corruption(); }, 2091, corrupted},
        {"underrun", [] { throw dbf_error_buffer_underrun(); }, 2091, corrupted},
        {"cdx missing", [] { throw dbf_cdx_file_missing(); }, 1707, "Structural .CDX file is not found."},
        {"key length", [] { throw dbf_invalid_index_key_len(); }, 112, "Invalid key length."},
        {"record in use", [] { throw dbf_error_record_in_use(); }, 3, "File is in use."},
        {"append lock", [] { throw dbf_error_lock_for_append_failed(); }, 3, "File is in use."},
        {"recursion", [] { throw dbf_illegal_recursion(); }, 1887, "Illegal recursion in rule evaluation."},
        {"other engine", [] { throw dbf_error_not_impl(); }, 9902, "Generic table error."},
        {"access denied", [] { throw file_access_denied(); }, 1705, "File access denied."},
        {"read failed", [] { throw file_read_failed(); }, 1104, "Error reading file '" + path + "'."},
        {"write failed", [] { throw file_write_failed(); }, 1105, "Error writing to file '" + path + "'."},
        {"other file", [] { throw file_lock_failed(); }, 9901, "Generic filesystem error."},
        {"assertion", [] { throw assert_failed_exception(); }, 9006,
         "Native error in table engine: 'movenext'"},
        {"standard", [] { throw std::length_error("x"); }, 9006,
         "Native error in table engine: 'movenext'"},
        {"language error passes", [] { throw RuntimeError(38); }, 38, "Beginning of file encountered."},
    };
    for (Case const& c : cases) {
        // The operation name given here shows up in the 9006 messages; the table supplies the path
        // for the messages that name a file. The "x" carried by the length_error appears nowhere
        // in the result.
        RaisedError e = raised([&] { engine_call("movenext", table, c.thrower); });
        EXPECT_EQ(e.number, c.number) << c.what;
        EXPECT_EQ(e.message, c.message) << c.what;
    }
}

// The index is proved to work before it is damaged: in tag order record 2, "a", comes first,
// though "b" is record 1.
TEST_F(CursorErrors, DamagedIndexNodesAre2066NamingTheIndexFile) {
    auto t = cursor_with({"b", "a", "c"});
    auto* dbf = static_cast<Table_Object_TarvoDbf*>(t.get())->dbf();
    TestTag tag("memory:///damaged.cdx", char_tag());
    tag.tag->bind_field(dbf, 0);
    tag.build({{tag.key("b"), 1}, {tag.key("a"), 2}, {tag.key("c"), 3}}, 4);
    dbf->set_order(tag.tag.get());
    t->movefirst(stack);
    EXPECT_EQ(name_of(t), "a");
    // A CDX node is 512 bytes, so this covers the whole root node, which is found through the file
    // offset in the tag header.
    std::string garbage(512, '\xEE');
    tag.file->file()->writeex(static_cast<int64_t>(tag.tag->header().root), garbage.data(),
                              garbage.size());
    // Without this, nodes cached by the movefirst above could answer the seek, and the damage on
    // file would go unread.
    tag.file->cache().clear();
    std::string expected = "Index file '" + tag.file->file()->name.u8str() +
                           "' is corrupted. Please rebuild it.";
    // A seek and a move reach the root by different calls, and both must name the index file
    // rather than the table.
    RaisedError e = raised([&] { t->seek(stack, "c", 1, seek_exact, seek_current, false); });
    EXPECT_EQ(e.number, 2066);
    EXPECT_EQ(e.message, expected);
    e = raised([&] { t->movefirst(stack); });
    EXPECT_EQ(e.number, 2066);
    EXPECT_EQ(e.message, expected);
}

// Here the key is a Variant that the cursor turns into the tag's key format, where the previous
// test passes raw characters and a length.
TEST_F(CursorErrors, SeekOfAValueBuildsTheTagsKey) {
    auto t = cursor_with({"b", "a", "c"});
    auto* dbf = static_cast<Table_Object_TarvoDbf*>(t.get())->dbf();
    TestTag tag("memory:///values.cdx", char_tag());
    tag.tag->bind_field(dbf, 0);
    tag.build({{tag.key("b"), 1}, {tag.key("a"), 2}, {tag.key("c"), 3}}, 4);
    dbf->set_order(tag.tag.get());
    Variant key;
    key.set_string(String("c"));
    EXPECT_TRUE(t->seek(stack, &key, key_partial, seek_exact, seek_current, false));
    EXPECT_TRUE(t->found);
    EXPECT_EQ(t->recno(), 3u);
    // seek_record asks whether one given record matches the key: record 3 holds "c", record 1
    // holds "b".
    EXPECT_TRUE(t->seek_record(&key, 3));
    EXPECT_FALSE(t->seek_record(&key, 1));
    key.release(stack);
    Variant number;
    number.set_integer(5);
    // A number is no character key: the key builder's conversion refuses it.
    EXPECT_EQ(raised([&] { t->seek(stack, &number, key_exact, seek_exact, seek_current, false); }).number,
              107);
    // With no index selected the same number gives 26 instead of 107, so the missing order is
    // reported before the key's type matters.
    t->unselect_index();
    EXPECT_EQ(raised([&] { t->seek(stack, &number, key_exact, seek_exact, seek_current, false); }).number,
              26);
}

TEST_F(CursorErrors, TextIntoAShortBufferAndRecordLocks) {
    auto t = cursor_with({"abcdefgh"});
    char buffer[16];
    // The length goes both ways: capacity on entry, bytes delivered on return. It is therefore set
    // again before the call with the short buffer.
    size_t length = sizeof buffer;
    Charset const* cs = nullptr;
    t->get_chars(0, buffer, &length, &cs);
    // Comparing just the first eight characters leaves room for blank padding up to the field
    // width.
    EXPECT_EQ(std::string(buffer, length).substr(0, 8), "abcdefgh");
    EXPECT_EQ(cs, t->charset);
    length = 3;
    cs = nullptr;
    RaisedError e = raised([&] { t->get_chars(0, buffer, &length, &cs); });
    EXPECT_EQ(e.number, 1001);
    EXPECT_EQ(e.message, "Feature 'Buffer too small' is not available.");
    EXPECT_EQ(raised([&] { t->get_chars(5, buffer, &length, &cs); }).number, 11);

    // RLOCK says whether the record it locked is inside the view.
    LockState state = lock_outside_view;
    EXPECT_TRUE(t->lock(stack, state));
    EXPECT_EQ(state, lock_in_view);
    // The filter leaves the current record outside the view. Locking it still succeeds; just the
    // reported state changes.
    t->set_filter_to(stack, String("num > 1"));
    EXPECT_TRUE(t->lock(stack, state));
    EXPECT_EQ(state, lock_outside_view);
}

// The two names differ in case alone, which makes them duplicates, and rename_fields is not set.
// Creation needs a file before the names are refused, so the failure must also delete it, or an
// empty table file would stay behind.
TEST_F(CursorErrors, ARejectedFieldNameRemovesTheNewTable) {
    std::vector<fielddef_st> defs = {def(2, "NAME", 10), def(2, "name", 10)};
    createopts_st opts = options();
    std::string path = dir / "dup.dbf";
    RaisedError e =
        raised([&] { Table_Object::create(stack, String(path.c_str()), &opts, defs.data(), 2); });
    EXPECT_EQ(e.number, 1712);
    EXPECT_EQ(e.message, "Field name is a duplicate or invalid.");
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tarvokit::test
