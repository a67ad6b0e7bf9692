// The index file's mapping under a cut: a file another program cuts under
// the mapping answers a damaged index, to a writer and to a reader, instead
// of ending the process (the mapping itself: tests/platform/shared_map_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "commit_harness.h"
#include "tables/index/index_file.h"

namespace tarvokit::test {
namespace {

constexpr size_t NAME = 0, NUM = 1;

// A shared writer whose tag's nodes another program cut away (the file
// keeps its first page, with the stamp unchanged, so nothing tells the
// writer the file changed) is refused with the index's damage when its next
// change reads them, and lives on. The changed tag's leaf lies on the
// second page, wholly past the cut: a plain copy from it would fault.
TEST(IndexMap, WriterOfAnIndexCutUnderItsMappingIsToldOfDamage) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    std::string cdx = dir / "t.cdx";
    int status = run_guarded([&] {
        auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
        Index* num = t->find_tag(str("NUM"));
        if (num == nullptr || num->header().root < 4096) return 4;
        auto change = [&](uint64_t record) {
            t->go_to(nullptr, record);
            set_int(*t, NUM, 100 + static_cast<int64_t>(record));
            t->update(nullptr);
        };
        change(3);  // the stamp this process wrote is the next lock's
        t->get_index_file()->cache().clear();
        if (::truncate(cdx.c_str(), 1536) != 0) return 3;
        try {
            change(5);
        } catch (dbf_index_file_corrupted const&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "128 + " << SIGBUS << " is a fault";
}

// A reader, which takes no lock, meets the same cut on its next move.
TEST(IndexMap, ReaderOfAnIndexCutUnderItsMappingIsToldOfDamage) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    std::string cdx = dir / "t.cdx";
    int status = run_guarded([&] {
        auto t = open_with_tags(path, FileRead | FileShared);
        Index* num = t->find_tag(str("NUM"));
        if (num == nullptr || num->header().root < 4096) return 4;
        t->set_order(num);
        t->go_top();  // the stamp read after the move is the next move's
        t->get_index_file()->cache().clear();
        if (::truncate(cdx.c_str(), 1536) != 0) return 3;
        try {
            t->go_bottom();
        } catch (dbf_index_file_corrupted const&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "128 + " << SIGBUS << " is a fault";
}

}  // namespace
}  // namespace tarvokit::test
