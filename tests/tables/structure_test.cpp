// Structure operations of cursors over .dbf tables: PACK, ZAP, ADD and DROP
// COLUMN, REINDEX and COPY TO, each checked on the files left behind (the
// records, the memos, the tags read back by a fresh open) and on the
// refusals that must leave the old files exactly as they were.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <set>

#include "commit_harness.h"
#include "cursor_harness.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/index/index_file.h"

namespace tarvokit::test {
namespace {

namespace fs = std::filesystem;

enum { C = 2, I = 3, M = 10, N = 11 };

std::string read_all(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> files_in(fs::path const& dir) {
    std::set<std::string> out;
    for (auto const& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// A field value as text: strings without trailing blanks, numbers whole.
std::string shown(Variant const& v) {
    if (v.is_null()) return ".NULL.";
    if (v.type == type_string) {
        std::string s = v.string().u8str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    return std::to_string(static_cast<int64_t>(static_cast<double>(v)));
}

struct Structure : CursorFixture {
    // NAME C(10), NUM N(5), NOTE M; record i: "n<i>", i, "memo <i>"; the
    // records of `deleted` carry the deletion mark; tags NAME and NUM.
    std::string make(int records, std::set<int> const& deleted = {}, bool tags = true) {
        std::string path = dir / "t.dbf";
        std::vector<fielddef_st> defs = {def(C, "NAME", 10), def(N, "NUM", 5, 0), def(M, "NOTE")};
        createopts_st opts = options();
        object_ptr<Table_Object> t =
            Table_Object::create(stack, String(path.c_str()), &opts, defs.data(), defs.size());
        for (int i = 1; i <= records; ++i) {
            t->begin_append();
            t->set_field_string(0, String(("n" + std::to_string(i)).c_str()));
            t->set_field_integer(1, integer_type_st{i});
            t->set_field_string(2, String(("memo " + std::to_string(i)).c_str()));
            if (deleted.count(i)) t->delete_record();
            t->update(stack);
        }
        t->close(false);
        if (tags) {
            auto d = open_table(path, FileRead | FileWrite);
            add_tag(d.get(), "name", "name");
            add_tag(d.get(), "num", "num");
        }
        return path;
    }

    static void add_tag(DbfFile* d, char const* name, char const* key, bool candidate = false) {
        internal_indexdef_st def;
        def.name = String(name);
        def.key_expression = String(key);
        def.candidate = candidate;
        createopts_st o{};
        d->create_index_tag(nullptr, &o, &def);
    }

    object_ptr<Table_Object> use(std::string const& path, bool shared = false,
                                 bool noupdate = false) {
        return Table_Object::use(stack, String(path.c_str()), shared, noupdate);
    }

    // Every record as "name|num|memo|*" (the star for a deleted one), in
    // record order, read by a fresh open of the files.
    static std::vector<std::string> records_of(std::string const& path) {
        auto d = open_table(path, FileRead);
        std::vector<std::string> out;
        for (d->go_top(); !d->eof(); d->go_next()) {
            std::string row;
            for (size_t f = 0; f < d->cnt_fields(); ++f) {
                Variant v;
                d->get_variant(f, &v);
                row += shown(v) + "|";
            }
            out.push_back(row + (d->deleted() ? "*" : ""));
        }
        return out;
    }

    // The tags of a fresh open; each must list every record once in key order.
    static std::vector<std::string> tags_of(std::string const& path) {
        auto d = open_table(path, FileRead);
        d->open_compound_auto_open_index_file(nullptr);
        EXPECT_FALSE(d->get_index_file() != nullptr && d->get_index_file()->damaged());
        std::vector<std::string> names;
        for (size_t n = 0; n < d->cnt_tags(); ++n) {
            names.push_back(d->get_tag(n)->name().u8str());
            d->select_index(nullptr, n, seek_forward);
            std::set<uint64_t> seen;
            for (d->go_top(); !d->eof(); d->go_next()) seen.insert(d->recno());
            EXPECT_EQ(seen.size(), d->reccount()) << names.back();
        }
        return names;
    }
};

TEST_F(Structure, PackDropsDeletedRecordsKeepsMemosAndTags) {
    std::string path = make(6, {2, 5});
    object_ptr<Table_Object> t = use(path);
    t->go(stack, 4);
    t->pack(stack, session());
    EXPECT_EQ(t->reccount(), 4u);
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_EQ(name_of(t.get()), "n1");
    t->close(false);
    EXPECT_EQ(records_of(path),
              (std::vector<std::string>{"n1|1|memo 1|", "n3|3|memo 3|", "n4|4|memo 4|",
                                        "n6|6|memo 6|"}));
    EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
    // Nothing left over from the rebuild.
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx"}));
}

TEST_F(Structure, ZapLeavesNoRecordsAndEveryTag) {
    std::string path = make(5, {3});
    object_ptr<Table_Object> t = use(path);
    t->zap(stack, session());
    EXPECT_EQ(t->reccount(), 0u);
    EXPECT_TRUE(t->eof());
    t->close(false);
    EXPECT_TRUE(records_of(path).empty());
    EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
}

// A column change copies the records as PACK does: the deleted ones are
// left out.
TEST_F(Structure, AddColumnKeepsTheLiveRecordsWithTheNewColumnBlank) {
    std::string path = make(4, {2});
    object_ptr<Table_Object> t = use(path);
    fielddef_st added = def(I, "EXTRA");
    t->add_column(stack, session(), &added);
    EXPECT_EQ(t->cnt_fields(), 4u);
    EXPECT_EQ(t->reccount(), 3u);
    t->close(false);
    EXPECT_EQ(records_of(path),
              (std::vector<std::string>{"n1|1|memo 1|0|", "n3|3|memo 3|0|", "n4|4|memo 4|0|"}));
    EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
}

TEST_F(Structure, AddColumnWithADuplicateNameChangesNothing) {
    std::string path = make(3);
    std::string before = read_all(path);
    object_ptr<Table_Object> t = use(path);
    fielddef_st added = def(I, "num");
    EXPECT_EQ(raised([&] { t->add_column(stack, session(), &added); }).number, 1712);
    EXPECT_EQ(t->cnt_fields(), 3u);
    t->close(false);
    EXPECT_EQ(read_all(path), before);
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx"}));
}

TEST_F(Structure, DropColumnKeepsTheOtherColumnsOfTheLiveRecords) {
    std::string path = make(3, {1}, false);
    object_ptr<Table_Object> t = use(path);
    t->drop_column(stack, session(), String("num"));
    EXPECT_EQ(t->cnt_fields(), 2u);
    EXPECT_EQ(t->reccount(), 2u);
    t->close(false);
    EXPECT_EQ(records_of(path), (std::vector<std::string>{"n2|memo 2|", "n3|memo 3|"}));
}

TEST_F(Structure, DropColumnRefusalsChangeNothing) {
    std::string path = make(3);
    std::string dbf = read_all(path), cdx = read_all(dir / "t.cdx");
    object_ptr<Table_Object> t = use(path);
    RaisedError in_tag = raised([&] { t->drop_column(stack, session(), String("Num")); });
    EXPECT_EQ(in_tag.number, 1531);
    EXPECT_NE(in_tag.message.find("NUM"), std::string::npos) << in_tag.message;
    RaisedError unknown = raised([&] { t->drop_column(stack, session(), String("XYZ")); });
    EXPECT_EQ(unknown.number, 12);
    EXPECT_EQ(unknown.message, "Variable 'XYZ' is not found.");
    t->close(false);
    EXPECT_EQ(read_all(path), dbf);
    EXPECT_EQ(read_all(dir / "t.cdx"), cdx);

    std::string single = make_table("one", {}, {def(C, "NAME", 10)});
    object_ptr<Table_Object> s = use(single);
    EXPECT_EQ(raised([&] { s->drop_column(stack, session(), String("name")); }).number, 1871);
}

TEST_F(Structure, WriteChecksComeFirst) {
    std::string path = make(2);
    std::string canonical = fs::canonical(path).string();
    struct Case {
        bool shared, noupdate;
        int number;
    };
    for (Case c : {Case{true, false, 110}, Case{true, true, 110}, Case{false, true, 1718}}) {
        object_ptr<Table_Object> t = use(path, c.shared, c.noupdate);
        fielddef_st added = def(I, "EXTRA");
        std::vector<RaisedError> got = {
            raised([&] { t->pack(stack, session()); }),
            raised([&] { t->zap(stack, session()); }),
            raised([&] { t->reindex(stack); }),
            raised([&] { t->add_column(stack, session(), &added); }),
            raised([&] { t->drop_column(stack, session(), String("nosuch")); })};
        for (RaisedError const& e : got) {
            EXPECT_EQ(e.number, c.number);
            if (c.number == 1718) {
                EXPECT_EQ(e.message, "File " + canonical + " is read-only.");
            }
        }
        t->close(false);
    }
    EXPECT_EQ(records_of(path).size(), 2u);
}

TEST_F(Structure, PackOfACursorTableStaysInMemory) {
    object_ptr<Table_Object> t = cursor_with({"a", "b", "c"});
    current_session(stack)->blocksize = 64;
    t->go(stack, 2);
    t->delete_record();
    t->update(stack);
    std::set<std::string> before = files_in(dir.path());
    t->pack(stack, session());
    EXPECT_EQ(t->reccount(), 2u);
    EXPECT_EQ(t->filename().u8str().rfind("memory:///", 0), 0u);
    EXPECT_EQ(name_of(t.get()), "a");
    t->movenext(stack, 1);
    EXPECT_EQ(name_of(t.get()), "c");
    EXPECT_EQ(files_in(dir.path()), before);
}

TEST_F(Structure, CopyToReplacesAnExistingFileAndWritesTagsOnRequest) {
    std::string path = make(4, {4});
    std::string target = dir / "copy.dbf";
    { std::ofstream(target) << "not a table"; }
    object_ptr<Table_Object> t = use(path, true, true);
    t->go(stack, 3);
    t->copyto(stack, String(target.c_str()), false);
    EXPECT_EQ(t->recno(), 3u);  // the source does not move
    EXPECT_EQ(records_of(target),
              (std::vector<std::string>{"n1|1|memo 1|", "n2|2|memo 2|", "n3|3|memo 3|"}));
    EXPECT_FALSE(fs::exists(dir / "copy.cdx"));

    std::string with_tags = dir / "tagged.dbf";
    t->copyto(stack, String(with_tags.c_str()), true);
    EXPECT_EQ(tags_of(with_tags), (std::vector<std::string>{"NAME", "NUM"}));
    // Copied again over a target with tags, without them: the old index
    // goes with the old table, and nothing made on the way stays.
    t->copyto(stack, String(with_tags.c_str()), false);
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx", "copy.dbf", "copy.fpt",
                                     "tagged.dbf", "tagged.fpt"}));
}

// A copy killed in its swap, its old target moved aside and the copy not
// yet in, and never opened since: the next copy to that target finishes
// the dead swap before its own, so nothing of either is left over.
TEST_F(Structure, ACopyFinishesTheSwapAKilledCopyLeftOnItsTarget) {
    std::string path = make(2);
    write_file(dir / "~tvaOld.dbf", "the former target");
    write_file(dir / "~tvkNew.dbf", "the copy that was not moved in");
    write_file(dir / "copy.dbf.swap",
               "tarvokit table swap 1\nrebuilt ~tvkNew\naside ~tvaOld\nold dbf\nnew dbf\n");
    use(path, true, true)->copyto(stack, String((dir / "copy.dbf").c_str()), false);
    EXPECT_EQ(records_of(dir / "copy.dbf"),
              (std::vector<std::string>{"n1|1|memo 1|", "n2|2|memo 2|"}));
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx", "copy.dbf", "copy.fpt"}));
}

TEST_F(Structure, ReindexRepairsAFileMarkedAsCutShort) {
    std::string path = make(5, {2});
    {
        std::fstream cdx(dir / "t.cdx", std::ios::in | std::ios::out | std::ios::binary);
        cdx.seekp(16);
        cdx.write("TVK~", 4);
    }
    object_ptr<Table_Object> t = use(path);
    t->reindex(stack);
    EXPECT_EQ(t->reccount(), 5u);
    t->close(false);
    EXPECT_EQ(records_of(path).size(), 5u);
    EXPECT_EQ(records_of(path)[1], "n2|2|memo 2|*");
    EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
}

TEST_F(Structure, PackAndZapRebuildTagsFromTheirDescriptionsUnderTheMark) {
    for (bool zap : {false, true}) {
        std::string path = make(4, {1});
        {
            std::fstream cdx(dir / "t.cdx", std::ios::in | std::ios::out | std::ios::binary);
            cdx.seekp(16);
            cdx.write("TVK~", 4);
        }
        object_ptr<Table_Object> t = use(path);
        if (zap) t->zap(stack, session());
        else t->pack(stack, session());
        t->close(false);
        EXPECT_EQ(records_of(path).size(), zap ? 0u : 3u);
        EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
        fs::remove(path);
        fs::remove(dir / "t.fpt");
        fs::remove(dir / "t.cdx");
    }
}

TEST_F(Structure, ReindexFailingOnACandidateLeavesTheOldIndexByteForByte) {
    std::string path = make(3, {}, false);
    {
        auto d = open_table(path, FileRead | FileWrite);
        add_tag(d.get(), "name", "name", true);
    }
    // Record 2 gets record 1's name behind the index's back.
    {
        auto d = open_table(path, FileRead);
        uint64_t at = d->header_length() + d->record_length() + 1;
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.write("n1", 2);
    }
    std::string dbf = read_all(path), cdx = read_all(dir / "t.cdx");
    object_ptr<Table_Object> t = use(path);
    EXPECT_EQ(raised([&] { t->reindex(stack); }).number, 1884);
    t->close(false);
    EXPECT_EQ(read_all(path), dbf);
    EXPECT_EQ(read_all(dir / "t.cdx"), cdx);
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx"}));
}

// A tag header that cannot be read leaves no description to rebuild from:
// REINDEX, PACK and ZAP refuse with 2066 before anything is made.
TEST_F(Structure, AnUnreadableTagHeaderRaises2066AndChangesNothing) {
    for (int op = 0; op < 3; ++op) {
        std::string path = make(4, {2});
        uint64_t header = 0;
        {
            auto d = open_table(path, FileRead);
            d->open_compound_auto_open_index_file(nullptr);
            ASSERT_EQ(d->cnt_tags(), 2u);
            header = d->get_tag(1)->header_offset();
        }
        {
            // A key length of 0 in a tag that is not binary.
            std::fstream cdx(dir / "t.cdx", std::ios::in | std::ios::out | std::ios::binary);
            cdx.seekp(static_cast<std::streamoff>(header + 12));
            cdx.write("\0\0", 2);
        }
        std::string dbf = read_all(path), fpt = read_all(dir / "t.fpt"),
                    cdx = read_all(dir / "t.cdx");
        object_ptr<Table_Object> t = use(path);
        RaisedError e = raised([&] {
            if (op == 0) t->reindex(stack);
            else if (op == 1) t->pack(stack, session());
            else t->zap(stack, session());
        });
        EXPECT_EQ(e.number, 2066) << op;
        EXPECT_NE(e.message.find("t.cdx"), std::string::npos) << e.message;
        EXPECT_EQ(t->reccount(), 4u);
        t->close(false);
        EXPECT_EQ(read_all(path), dbf) << op;
        EXPECT_EQ(read_all(dir / "t.fpt"), fpt) << op;
        EXPECT_EQ(read_all(dir / "t.cdx"), cdx) << op;
        EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx"}));
        for (auto const& f : files_in(dir.path())) fs::remove(dir / f);
    }
}

TEST_F(Structure, DropColumnReadByATagsForExpressionIsRefused) {
    std::string path = make(3, {}, false);
    {
        object_ptr<Table_Object> t = use(path);
        internal_indexdef_st def;
        def.name = String("byname");
        def.key_expression = String("name");
        def.for_expression = String("num > 1");
        createopts_st o{};
        t->create_index(stack, &o, &def);
        t->close(false);
    }
    std::string dbf = read_all(path), cdx = read_all(dir / "t.cdx");
    object_ptr<Table_Object> t = use(path);
    RaisedError e = raised([&] { t->drop_column(stack, session(), String("NUM")); });
    EXPECT_EQ(e.number, 1531);
    EXPECT_NE(e.message.find("BYNAME"), std::string::npos) << e.message;
    EXPECT_EQ(t->cnt_fields(), 3u);
    t->close(false);
    EXPECT_EQ(read_all(path), dbf);
    EXPECT_EQ(read_all(dir / "t.cdx"), cdx);
}

// The takeover's k-th rename fails, for every k: the files already moved go
// back, the old table stays as it was and usable, and the error names the
// file. One past the last rename, the change goes through.
int renames_seen = 0, failing_rename = 0;

int rename_failing_once(char const* from, char const* to) {
    if (++renames_seen == failing_rename) {
        errno = EACCES;
        return -1;
    }
    return std::rename(from, to);
}

TEST_F(Structure, AFailedRenameInTheTakeoverPutsTheOldTableBack) {
    std::string path = make(3, {2});
    std::string dbf = read_all(path), fpt = read_all(dir / "t.fpt"), cdx = read_all(dir / "t.cdx");
    takeover_rename = rename_failing_once;
    struct Restore {
        ~Restore() { takeover_rename = std::rename; }
    } restore;
    for (failing_rename = 1;; ++failing_rename) {
        renames_seen = 0;
        object_ptr<Table_Object> t = use(path);
        fielddef_st added = def(I, "EXTRA");
        RaisedError e = raised([&] { t->add_column(stack, session(), &added); });
        if (e.number == 0) {
            // The intent file in place; .dbf, .fpt and .cdx aside; new .fpt,
            // .cdx, .dbf in.
            EXPECT_EQ(failing_rename, 8);
            EXPECT_EQ(t->cnt_fields(), 4u);
            break;
        }
        EXPECT_EQ(e.number, 1705) << failing_rename;
        EXPECT_EQ(e.message.rfind("File access denied", 0), 0u) << e.message;
        char const* moved[] = {"", ".swap", ".dbf", ".fpt", ".cdx", ".fpt", ".cdx", ".dbf"};
        if (failing_rename < 8) {
            EXPECT_NE(e.message.find(moved[failing_rename]), std::string::npos) << e.message;
        }
        EXPECT_EQ(t->cnt_fields(), 3u);
        t->go(stack, 2);
        EXPECT_EQ(name_of(t.get()), "n2");
        EXPECT_TRUE(t->deleted());
        t->close(false);
        EXPECT_EQ(read_all(path), dbf) << failing_rename;
        EXPECT_EQ(read_all(dir / "t.fpt"), fpt) << failing_rename;
        EXPECT_EQ(read_all(dir / "t.cdx"), cdx) << failing_rename;
        EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"t.dbf", "t.fpt", "t.cdx"}));
        ASSERT_LT(failing_rename, 10);
    }
    // The column change that went through left the deleted record out.
    EXPECT_EQ(records_of(path), (std::vector<std::string>{"n1|1|memo 1|0|", "n3|3|memo 3|0|"}));
    EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
}

// The files a swap may leave beside a table: its own, nothing made on the way.
bool only_table_files(std::set<std::string> const& files) {
    for (auto const& f : files)
        if (f != "t.dbf" && f != "t.fpt" && f != "t.cdx") return false;
    return files.count("t.dbf") == 1;
}

// A rebuild killed at each point of its takeover: before the intent file is
// put in place, then after each of its renames. The next open finds the
// whole old table or the whole new one (rows, memos, tags walking in step)
// and nothing else beside it.
int kill_after_rename = 0;

int rename_then_kill(char const* from, char const* to) {
    if (kill_after_rename == 0) ::kill(::getpid(), SIGKILL);
    int r = std::rename(from, to);
    if (++renames_seen == kill_after_rename) ::kill(::getpid(), SIGKILL);
    return r;
}

struct Rebuild {
    char const* name;
    void (*run)(Structure* s, Table_Object* t);
};

Rebuild const rebuilds[] = {
    {"pack", [](Structure* s, Table_Object* t) { t->pack(s->stack, s->session()); }},
    {"zap", [](Structure* s, Table_Object* t) { t->zap(s->stack, s->session()); }},
    {"add column",
     [](Structure* s, Table_Object* t) {
         fielddef_st added = def(M, "EXTRA");
         t->add_column(s->stack, s->session(), &added);
     }},
    {"drop the memo",
     [](Structure* s, Table_Object* t) { t->drop_column(s->stack, s->session(), String("NOTE")); }},
};

TEST_F(Structure, ARebuildKilledAtEachStepOfItsTakeoverLeavesAWholeTable) {
    for (Rebuild const& rebuild : rebuilds) {
        std::string path = make(4, {2});
        std::vector<std::string> old_rows = records_of(path);
        {
            object_ptr<Table_Object> t = use(path);
            rebuild.run(this, t.get());
            t->close(false);
        }
        std::vector<std::string> new_rows = records_of(path);
        std::set<std::string> new_files = files_in(dir.path());
        bool killed = true;
        for (kill_after_rename = 0; killed; ++kill_after_rename) {
            SCOPED_TRACE(std::string(rebuild.name) + ", killed after rename " +
                         std::to_string(kill_after_rename));
            for (auto const& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
            make(4, {2});
            std::fflush(nullptr);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                renames_seen = 0;
                takeover_rename = rename_then_kill;
                try {
                    object_ptr<Table_Object> t = use(path);
                    rebuild.run(this, t.get());
                } catch (...) {
                    _exit(3);
                }
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            killed = WIFSIGNALED(status);
            if (!killed) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
            }

            RaisedError opened = raised([&] { use(path)->close(false); });
            ASSERT_EQ(opened.number, 0) << opened.message;
            std::vector<std::string> rows = records_of(path);
            bool is_old = rows == old_rows, is_new = rows == new_rows;
            EXPECT_TRUE(is_old || is_new) << rows.size() << " rows";
            EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
            expect_tags_match(open_with_tags(path, FileRead).get());
            std::set<std::string> files = files_in(dir.path());
            // Killed before the intent file was in place, the rebuilt files
            // are left under their made names (the intent file's too), as a
            // kill during the copy leaves them; the table is the old one.
            if (kill_after_rename == 0) EXPECT_TRUE(is_old);
            else EXPECT_TRUE(only_table_files(files) && (is_old || files == new_files));
            // The next rebuild in the folder removes what the kill left
            // under made names.
            {
                object_ptr<Table_Object> t = use(path);
                t->pack(stack, session());
                t->close(false);
            }
            EXPECT_TRUE(only_table_files(files_in(dir.path())));
            if (HasFailure()) return;
        }
        EXPECT_GT(kill_after_rename, 5);
        for (auto const& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    }
}

// A child rebuilding the table over and over is killed at random moments:
// the table then opens with every record and its own memos (old or new
// structure) and consistent tags; never half replaced, never absent.
TEST_F(Structure, AKilledRebuildLeavesTheOldTableOrTheNewOne) {
    std::mt19937 random(27);
    for (int round = 0; round < 100; ++round) {
        std::string path = make(5);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (int i = 0;; ++i) {
                    object_ptr<Table_Object> t = use(path);
                    if (i % 2 == 0) {
                        t->pack(stack, session());
                    } else {
                        fielddef_st added = def(I, ("X" + std::to_string(i)).c_str());
                        t->add_column(stack, session(), &added);
                    }
                    t->close(false);
                }
            } catch (...) {
            }
            _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";
        RaisedError opened = raised([&] { use(path)->close(false); });
        ASSERT_EQ(opened.number, 0) << "round " << round << ": " << opened.message;
        std::vector<std::string> rows = records_of(path);
        ASSERT_EQ(rows.size(), 5u);
        for (int i = 1; i <= 5; ++i) {
            std::string n = std::to_string(i);
            EXPECT_EQ(rows[i - 1].rfind("n" + n + "|" + n + "|memo " + n + "|", 0), 0u)
                << rows[i - 1];
        }
        EXPECT_EQ(tags_of(path), (std::vector<std::string>{"NAME", "NUM"}));
        expect_tags_match(open_with_tags(path, FileRead).get());
        for (auto const& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    }
}

// A child copying the table (with its memos and tags) to one target over
// and over is killed at random moments: the target is then absent (no copy
// was finished yet) or a whole copy, every record, memo and tag; once a copy
// was whole, a later kill never takes the target away or leaves less.
TEST_F(Structure, AKilledCopyLeavesNoTargetOrAWholeOne) {
    std::string path = make(2000);
    std::vector<std::string> rows = records_of(path);
    std::string target = dir / "copy.dbf";
    auto started = std::chrono::steady_clock::now();
    use(path, true, true)->copyto(stack, String((dir / "timed.dbf").c_str()), true);
    auto one_copy = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started).count();
    std::mt19937 random(43);
    bool whole_before = false;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                object_ptr<Table_Object> t = use(path, true, true);
                for (;;) t->copyto(stack, String(target.c_str()), true);
            } catch (...) {
            }
            _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (one_copy * 3 / 2 + 1)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";
        // An open of the target finishes a swap the kill cut short.
        RaisedError opened = raised([&] { use(target)->close(false); });
        if (!fs::exists(target)) {
            EXPECT_FALSE(whole_before) << "a whole copy was taken away";
            continue;
        }
        ASSERT_EQ(opened.number, 0) << opened.message;
        std::vector<std::string> copied = records_of(target);
        ASSERT_EQ(copied.size(), rows.size()) << "a part of a copy";
        ASSERT_TRUE(copied == rows) << "a copy with other records";
        ASSERT_EQ(tags_of(target), (std::vector<std::string>{"NAME", "NUM"}));
        expect_tags_match(open_with_tags(target, FileRead).get());
        whole_before = true;
    }
}

}  // namespace
}  // namespace tarvokit::test
