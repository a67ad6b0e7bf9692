// Helpers of the commit, locking and crash tests: tables on disk, a File
// that watches (and can interrupt) the writes and locks made through it,
// and probes of lock bytes from another process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "index_harness.h"
#include "table_harness.h"
#include "tables/dbf/dbf_tags.h"
#include "tarvokit/charset.h"

namespace tarvokit::test {

inline fielddef_st autoinc(char const* name, uint64_t next = 1, uint64_t step = 1) {
    fielddef_st d = def(3, name);
    d.autoincrement = 1;
    d.autoinc_next = next;
    d.autoinc_next_given = 1;
    d.autoinc_step = step;
    d.autoinc_step_given = 1;
    return d;
}

inline String str(std::string const& s) { return String::fromBytes(s.data(), s.size(), Charset::utf8); }

// Creates `path` with these fields and closes it again.
inline void create_disk_table(std::string const& path, std::vector<fielddef_st> defs) {
    createopts_st opts = options();
    File* file = create_file(str(path), 0);
    std::unique_ptr<DbfFile> table(DbfFile::create(file, &opts, defs.data(), defs.size()));
}

inline std::unique_ptr<DbfFile> open_table(std::string const& path,
                                           int flags = FileRead | FileWrite | FileShared) {
    return std::unique_ptr<DbfFile>(DbfFile::open(open_file(str(path), flags)));
}

// A File over another that records the writes and locks made through it
// and runs `before_write` ahead of each write (which may throw, or end the
// process).
class WatchedFile final : public File {
public:
    explicit WatchedFile(File* inner) : File(inner->name, inner->flags), inner_(inner) {}
    int64_t seek(int64_t position) override { return inner_->seek(position); }
    int64_t seek(int64_t offset, int origin) override {
        if (origin == 2) ++seeks_to_end;
        return inner_->seek(offset, origin);
    }
    void write(void const* data, size_t size) override {
        note_write(inner_->tell(), data, size);
        inner_->write(data, size);
    }
    void writeex(int64_t position, void const* data, size_t size) override {
        note_write(position, data, size);
        inner_->writeex(position, data, size);
    }
    size_t read(void* buffer, size_t size) override { return inner_->read(buffer, size); }
    size_t readex(int64_t position, void* buffer, size_t size) override {
        return inner_->readex(position, buffer, size);
    }
    int64_t tell() override { return inner_->tell(); }
    void close() override { inner_->close(); }
    void remove() override { inner_->remove(); }
    void truncate(int64_t size) override { inner_->truncate(size); }
    bool lock(int64_t position, int64_t size) override {
        locks.push_back(position);
        return inner_->lock(position, size);
    }
    bool unlock(int64_t position, int64_t size) override { return inner_->unlock(position, size); }
    int64_t size() override { return inner_->size(); }
    int64_t last_write_time() override { return inner_->last_write_time(); }
    int64_t creation_time() override { return inner_->creation_time(); }

    struct write_st {
        int64_t position;
        size_t size;
    };
    std::vector<write_st> writes;
    std::vector<int64_t> locks;
    size_t seeks_to_end = 0;  // measurements of the file's length
    // Called with the write's number (from 1), place and bytes.
    std::function<void(size_t, int64_t, void const*, size_t)> before_write;
    File* inner() const { return inner_.get(); }

private:
    void note_write(int64_t position, void const* data, size_t size) {
        writes.push_back({position, size});
        if (before_write) before_write(writes.size(), position, data, size);
    }
    std::unique_ptr<File> inner_;
};

// Whether another process finds the byte at `offset` of `path` locked
// (it asks with F_OFD_GETLK on its own open of the file).
inline bool byte_locked_elsewhere(std::string const& path, int64_t offset) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(path.c_str(), O_RDWR);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = offset;
        probe.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_OFD_GETLK, &probe) != 0) _exit(2);
        _exit(probe.l_type == F_UNLCK ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Runs `fn` in a forked child under a watchdog: a hang ends the child by
// SIGALRM after `seconds`. Answers the child's exit status (0 when `fn`
// returned), or 128 + the signal that ended it.
template <typename Fn>
int run_guarded(Fn&& fn, unsigned seconds = 20) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        int code = 0;
        try {
            code = fn();
        } catch (...) {
            code = 99;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

inline int64_t int_of(DbfFile& t, size_t n) {
    Variant v;
    t.get_variant(n, &v);
    return v.type == type_integer ? v.i.value : INT64_MIN;
}

inline std::string text_at(DbfFile& t, size_t n) {
    Variant v;
    t.get_variant(n, &v);
    if (v.type != type_string) return "<not text>";
    std::string s(v.string().read(), v.string().size());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline void set_int(DbfFile& t, size_t n, int64_t value) { t.set_integer(n, integer_type_st{value}); }

// Opens the table and its structural index.
inline std::unique_ptr<DbfFile> open_with_tags(std::string const& path, int flags) {
    auto t = open_table(path, flags);
    t->open_compound_auto_open_index_file(nullptr);
    return t;
}

// What a tag must hold: the key of every record, sorted.
inline std::vector<std::pair<std::string, uint64_t>> expected_entries(DbfFile* t, Index* tag) {
    std::set<std::pair<std::string, uint64_t>> all;
    uint8_t key[idx_max_key];
    uint64_t count = t->reccount();
    for (uint64_t r = 1; r <= count; ++r) {
        t->go_to(nullptr, r);
        tag->eval_key(t, key);
        all.insert({std::string(reinterpret_cast<char*>(key), tag->key_length()), r});
    }
    return {all.begin(), all.end()};
}

// Every tag but the binary ones walks exactly the keys of the records.
inline void expect_tags_match(DbfFile* t) {
    for (size_t i = 0; i < t->cnt_tags(); ++i) {
        Index* tag = t->get_tag(i);
        if (tag->header().binary) continue;
        EXPECT_EQ(walk(tag), expected_entries(t, tag)) << "tag " << i;
    }
}

// The description of a tag named `name` on the key expression `key`, every
// other setting at its default.
inline internal_indexdef_st tag_def(char const* name, char const* key) {
    internal_indexdef_st d;
    d.name = String(name);
    d.key_expression = String(key);
    return d;
}

// A table of name C(10) and num I with `records` records and tags on both
// fields, made while the table is exclusive (40 records: one leaf a tag).
inline std::string make_tagged_table(TempDir const& dir, std::string const& file, int records) {
    std::string path = dir / file;
    create_disk_table(path, {def(2, "name", 10), def(3, "num")});
    auto t = open_table(path, FileRead | FileWrite);
    for (int i = 1; i <= records; ++i) {
        t->begin_append();
        t->set_string(0, str("N" + std::to_string(i % 37)));
        set_int(*t, 1, i * 7 % 101);
        t->update(nullptr);
    }
    createopts_st o{};
    internal_indexdef_st name = tag_def("name", "name"), num = tag_def("num", "num");
    t->create_index_tag(nullptr, &o, &name);
    t->create_index_tag(nullptr, &o, &num);
    return path;
}

}  // namespace tarvokit::test
