// DbfFile: construction, opening with every check of the header and the
// field layout, the record engine's buffers, closing and destruction.
#include "tables/dbf/dbf_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

#include "services/file.h"
#include "tables/dbf/dbf_append_lock.h"
#include "tables/fields/fpt_file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// Byte-wise ASCII case folding is enough for the extension and for file
// names that differ only in the case of their letters.
bool same_ci(std::string const& a, std::string const& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The existing file of that path, its name compared without regard to
// case; empty when there is none.
std::string existing_ci(std::string const& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string wanted = p.filename().string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (same_ci(it->path().filename().string(), wanted) && it->is_regular_file(ec))
            return it->path().string();
    }
    return {};
}

}  // namespace

DbfFile::DbfFile(File* file) noexcept : file_(file) {}

// A failure of the close is lost here: close() reports it to callers that
// close on purpose.
DbfFile::~DbfFile() {
    try {
        close();
    } catch (...) {
    }
    free();
    delete fpt_;
    delete file_;
}

DbfFile* DbfFile::open(File* file) {
    TARVOKIT_TRACE();
    std::unique_ptr<DbfFile> table(new DbfFile(file));
    table->open();
    return table.release();
}

// Closing drops the file's byte locks with its descriptor; a file written
// through its mapping is cut to its true length first, and the index's open
// run of changes is written and its mark cleared. The table is closed
// whatever fails; the first failure then passes on, so that a close never
// reports success for tags it could not finish (their mark stays, and the
// next writer rebuilds them).
void DbfFile::close() {
    std::exception_ptr failed;
    settle_file();
    if (cdx_ != nullptr) {
        try {
            cdx_->end_run();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    records_.reset();
    locked_.clear();
    statement_lock_ = 0;
    order_ = nullptr;
    tags_.clear();
    directory_.reset();
    cdx_.reset();
    if (file_) file_->close();
    if (fpt_ && fpt_->file()) fpt_->file()->close();
    if (failed) std::rethrow_exception(failed);
}

void DbfFile::free() {
    setup_ = field_setup_st{};
    visible_.clear();
    system_.clear();
    fields_.reset();
    field_count_ = 0;
    version_ = 0;
    mark_ = 0;
    has_memo_ = has_index_ = false;
    terminator_position_ = backlink_position_ = 0;
    data_offset_ = header_length_ = record_length_ = 0;
    lock_base_ = record_count_ = 0;
    std::memset(backlink_, 0, sizeof backlink_);
    last_update_ = 0;
    header_date_known_ = false;
    header_kept_ = 0;
    end_byte_ = false;
}

void DbfFile::remove() {
    if (file_) file_->remove();
    if (fpt_ && fpt_->file()) fpt_->file()->remove();
}

void DbfFile::moved_to(std::string const& table_path) {
    file_->name = String::fromBytes(table_path.data(), table_path.size(), Charset::utf8);
    if (fpt_ == nullptr || fpt_->file() == nullptr) return;
    std::string memo = std::filesystem::path(table_path).replace_extension("fpt").string();
    fpt_->file()->name = String::fromBytes(memo.data(), memo.size(), Charset::utf8);
}

int DbfFile::codepage() const { return codepage_of_mark(mark_); }

void DbfFile::last_modified(int* year, int* month, int* day) const {
    dbf_date_of_moment(last_update_, year, month, day);
}

// ---- opening ----

void DbfFile::open() {
    TARVOKIT_TRACE();
    ctx_.writable = (file_->flags & FileWrite) != 0;
    read_dbf_header();
    read_dbf_field_headers();
    read_backlink();
    setup_record_engine();
    set_fields_readwrite();
    set_autoinc_fields_readonly();
    check_record_count();
    map_records();
    if (!setup_.memo_fields.empty() && fpt_ == nullptr) open_memo_file();
    ctx_.fpt = fpt_;
}

void DbfFile::read_dbf_header() {
    uint8_t bytes[dbf_header_size];
    if (file_->readex(0, bytes, sizeof bytes) < sizeof bytes) throw dbf_error_buffer_underrun();
    dbf_version_st const* v = find_dbf_version(bytes[0]);
    if (v == nullptr) throw dbf_unsupported_version();
    version_ = v->version;
    lock_base_ = v->lock_base;
    setup_.map = v->setup;
    apply_header(bytes);
    header_length_ = load_le16(bytes + 8);
    record_length_ = load_le16(bytes + 10);
    header_kept_ = load_le64(bytes + 20);
    has_index_ = (bytes[28] & table_flag_structural_index) != 0;
    has_memo_ = (bytes[28] & table_flag_memo) != 0;
    mark_ = bytes[29];
    int cp = codepage_of_mark(mark_);
    if (cp == 0) throw dbf_error_codepage_not_supported();
    ctx_.charset = get_charset_by_codepage(cp, false);
    ctx_.charset_nocptrans = get_charset_by_codepage(cp, true);
    if (ctx_.charset == nullptr || ctx_.charset_nocptrans == nullptr)
        throw dbf_error_codepage_not_supported();
    setup_.charset = ctx_.charset;
}

// The values that change while the table is shared: count and last update.
void DbfFile::apply_header(uint8_t const* bytes) {
    dbf_header_st h{};
    load_dbf_header(bytes, &h);
    record_count_ = h.record_count;
    // A shared table's header is read at every append; its date, turned
    // into a moment through the local time zone, is worked out again only
    // when its bytes changed since this object last read or wrote them.
    uint8_t const date[3] = {h.year, h.month, h.day};
    if (header_date_known_ && std::memcmp(date, header_date_, sizeof date) == 0) return;
    last_update_ = dbf_moment_from_header(h.year, h.month, h.day);
    std::memcpy(header_date_, date, sizeof date);
    header_date_known_ = true;
}

// Descriptors follow the header up to the terminator, which must lie
// within the header length. A cursor's temporary file, which this engine
// alone writes and reads, has text fields wider than a byte counts.
void DbfFile::read_dbf_field_headers() {
    std::vector<uint8_t> raw;
    uint64_t p = dbf_header_size;
    for (;;) {
        if (p >= header_length_) throw dbf_error_file_corruption();
        uint8_t block[dbf_descriptor_size];
        size_t got = file_->readex(static_cast<int64_t>(p), block, sizeof block);
        if (got == 0) throw dbf_error_buffer_underrun();
        if (block[0] == dbf_terminator) break;
        if (got < sizeof block) throw dbf_error_buffer_underrun();
        raw.insert(raw.end(), block, block + sizeof block);
        p += dbf_descriptor_size;
    }
    terminator_position_ = p;
    backlink_position_ = p + 1;
    field_count_ = raw.size() / dbf_descriptor_size;
    fields_.reset(new DbfField[field_count_]);
    for (size_t i = 0; i < field_count_; ++i) {
        load_dbf_descriptor(raw.data() + i * dbf_descriptor_size, &fields_[i],
                            (file_->flags & FileTemporary) != 0);
        fields_[i].descriptor_position = dbf_header_size + i * dbf_descriptor_size;
    }
}

void DbfFile::read_backlink() {
    std::memset(backlink_, 0, sizeof backlink_);
    if (!find_dbf_version(version_)->has_backlink) return;
    if (file_->readex(static_cast<int64_t>(backlink_position_), backlink_, dbf_backlink_size) <
        dbf_backlink_size)
        throw dbf_error_buffer_underrun();
}

void DbfFile::setup_record_engine() {
    TARVOKIT_TRACE();
    visible_.clear();
    system_.clear();
    for (size_t i = 0; i < field_count_; ++i) {
        DbfField& f = fields_[i];
        (f.is_system ? system_ : visible_).push_back(&f);
        setup_field(setup_, f);
    }
    check_layout();
    check_field_names();
    data_offset_ = header_length_;
    ctx_.nullflags_offset = setup_.nullflags ? setup_.nullflags->offset : 0;

    blank_.reset(new uint8_t[record_length_]());
    blank_[0] = ' ';
    for (size_t i = 0; i < field_count_; ++i) fields_[i].fill(ctx_, fields_[i], blank_.get());
    disk_.reset(new uint8_t[record_length_]());
    old_.reset(new uint8_t[record_length_]);
    current_.reset(new uint8_t[record_length_]);
    std::memcpy(old_.get(), blank_.get(), record_length_);
    std::memcpy(current_.get(), blank_.get(), record_length_);
    setup_readahead();
}

// Header length, field offsets, record length and the bits of _NullFlags
// must agree; anything else is a damaged file.
void DbfFile::check_layout() {
    uint64_t expected = dbf_header_size * (field_count_ + 1) + 1;
    if (find_dbf_version(version_)->has_backlink) expected += dbf_backlink_size;
    if (header_length_ != expected) throw dbf_error_file_corruption();
    uint64_t offset = 1;
    for (size_t i = 0; i < field_count_; ++i) {
        if (fields_[i].offset != offset) throw dbf_error_file_corruption();
        offset += fields_[i].width;
    }
    if (offset != record_length_) throw dbf_error_file_corruption();
    if (setup_.bit_counter > 0 &&
        (setup_.nullflags == nullptr || setup_.nullflags->width * 8 < setup_.bit_counter))
        throw dbf_error_file_corruption();
}

// Two fields of one name, compared without regard to case as CREATE
// compares them, are refused as CREATE refuses them.
void DbfFile::check_field_names() const {
    std::set<std::string> names;
    for (size_t i = 0; i < field_count_; ++i) {
        std::string name(fields_[i].name, strnlen(fields_[i].name, sizeof fields_[i].name));
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!names.insert(std::move(name)).second) throw dbf_error_field_name_dup_or_inv();
    }
}

void DbfFile::setup_readahead() {
    uint64_t g = std::max<uint64_t>(4096, 10 * record_length_);
    window_capacity_ = g / record_length_ + g % record_length_;
    window_.reset(new uint8_t[window_capacity_ * record_length_]);
    window_first_ = 0;
    window_count_ = 0;
}

// A disk table's records are read through a mapping of its file. A table
// open for writing, except a cursor's temporary file, is also written
// through it: one that no other process may open grows its file ahead of
// its records; a shared one stores only into the bytes its file holds (the
// check of the count has just made sure the file holds the counted ones)
// and appends with write calls, other processes' byte locks ordering both.
// A table whose file cannot be mapped is read and written through the
// file, as is a read-only table with a torn record (dbf_redo.cpp).
void DbfFile::map_records() {
    records_.reset();
    auto* disk = dynamic_cast<DiskFile*>(file_);
    if (disk == nullptr) return;
    if (ctx_.writable && (file_->flags & FileTemporary) == 0) {
        if (is_shared() ? records_.attach_shared(disk->descriptor(), kept_length())
                        : records_.attach_writable(disk->descriptor(), kept_length(), record_length_))
            return;
    }
    if (torn_recno_ == 0) records_.attach(disk->descriptor());
}

uint64_t DbfFile::counted_length() const noexcept {
    return data_offset_ + record_count_ * record_length_;
}

void DbfFile::settle_file() noexcept {
    if (records_.alone()) records_.settle(kept_length());
}

// The file must hold every record the header counts. Bytes past the
// counted records are what a writer killed between writing a new record
// and the header that counts it leaves: at most one record, or part of
// one (or the end-of-file byte other programs write), followed by nothing
// but zero bytes where the writer had grown the file ahead of its records
// (no record begins with a zero byte), and the redo slot at the end, put
// in place first (redo_slot.h). An open for writing drops them under the
// append lock, which no live appender holds then. Anything else past the
// count (a second record) is not ours to drop: the header is damaged or
// another program appends without counting, and the open is refused with
// every byte left as it is. A read-only open reads only the records the
// header counts, the slot's image in place of its record.
void DbfFile::check_record_count() {
    if (ctx_.writable) {
        DbfAppendLock append(this);
        uint8_t bytes[dbf_header_size];
        if (file_->readex(0, bytes, sizeof bytes) < sizeof bytes) throw dbf_error_buffer_underrun();
        record_count_ = load_le32(bytes + 4);
        int64_t size = file_->size();
        uint64_t counted = counted_length();
        end_byte_ = static_cast<uint64_t>(size) == counted + 1 && end_byte_at(counted);
        if (size > 0 && static_cast<uint64_t>(size) > counted && !end_byte_) {
            uint64_t room_end = redo_from_slot(static_cast<uint64_t>(size));
            if (!zero_from(counted + record_length_, room_end)) throw dbf_invalid_reccount_detected();
            file_->truncate(static_cast<int64_t>(counted));
        }
        append.release();
    }
    int64_t size = file_->size();
    if (!ctx_.writable && size > 0 && static_cast<uint64_t>(size) > counted_length())
        keep_torn_image(static_cast<uint64_t>(size));
    if (size < 0 || static_cast<uint64_t>(size) < header_length_ ||
        (static_cast<uint64_t>(size) - header_length_) / record_length_ < record_count_)
        throw dbf_invalid_reccount_detected();
}

// Whether the byte at `offset` is the end-of-file byte other programs put
// after the last record.
bool DbfFile::end_byte_at(uint64_t offset) {
    uint8_t byte = 0;
    return file_->readex(static_cast<int64_t>(offset), &byte, 1) == 1 && byte == dbf_end_of_file;
}

// Whether the file's bytes from `from` to `end` are all zero (none: true).
bool DbfFile::zero_from(uint64_t from, uint64_t end) {
    uint8_t block[64 * 1024];
    while (from < end) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof block, end - from));
        size_t got = file_->readex(static_cast<int64_t>(from), block, want);
        if (got == 0) return true;  // cut meanwhile
        for (size_t i = 0; i < got; ++i)
            if (block[i] != 0) return false;
        from += got;
    }
    return true;
}

void DbfFile::open_memo_file() {
    TARVOKIT_TRACE();
    std::string path(file_->name.read(), file_->name.size());
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        throw dbf_fpt_file_missing();
    char const* ext = memo_extension_of(std::string_view(path).substr(dot + 1));
    if (ext == nullptr) throw dbf_fpt_file_missing();
    std::string found = existing_ci(path.substr(0, dot + 1) + ext);
    if (found.empty()) throw dbf_fpt_file_missing();
    File* memo = open_file(String::fromBytes(found.data(), found.size(), Charset::utf8),
                           file_->flags);
    fpt_ = new FptFile(memo);
    fpt_->open();
}

}  // namespace tarvokit
