// The tags of a table: opening the structural index with the table and
// creating it with the first tag, creating a tag by sorting the keys of
// every record, deleting one tag or all, rebuilding them, and choosing the
// controlling tag.
//
// A key that is one field of the table is read straight from the record;
// other keys and FOR expressions are compiled and run by the table's
// expression host (the cursor). Without a host such a tag opens for seeks
// and travel but refuses to build keys (dbf_error_not_impl), which also
// refuses record changes before anything is written.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "platform/file_move.h"
#include "program/program.h"
#include "services/file.h"
#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/expression_host.h"
#include "tables/dbf/uniqify.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/collation_group.h"
#include "tables/index/index.h"
#include "tables/index/index_expression.h"
#include "tables/index/index_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

// The field a key text names, or -1: the text is one field name.
int64_t field_named(DbfFile const* table, String const& text) {
    String name = text;
    name.alltrim();
    String upper = name.upper();
    for (size_t i = 0; i < table->cnt_fields(); ++i) {
        DbfField const* f = table->get_field(i);
        size_t n = std::strlen(f->name);
        if (n == upper.size() && strncasecmp(f->name, upper.read(), n) == 0) return static_cast<int64_t>(i);
    }
    return -1;
}

// The key length and result of a field's keys; 0 for a field no key holds.
uint64_t field_key_length(DbfField const* f, bool* logical) {
    *logical = f->type == 'L';
    switch (f->type) {
    case 'L': return 1;
    case 'I': return 4;
    case 'N': case 'F': case 'B': case 'Y': case 'D': case 'T': return 8;
    case 'C': case 'V': case 'Q': return f->width;
    default: return 0;
    }
}

// Whether a tag on the field alone builds its keys through a language
// collation's weights, which take more bytes a character than the field
// (a nullable or binary field's keys are its bytes).
bool collated_field(DbfField const* f, Collation const* collation) {
    return (f->type == 'C' || f->type == 'V') && !f->is_binary && !f->is_nullable &&
           collation->get_row()->group != 1;
}

bool same_name(String const& a, String const& b) {
    String x = a.upper(), y = b.upper();
    return x.size() == y.size() && std::memcmp(x.read(), y.read(), x.size()) == 0;
}

String directory_key(String const& name, Charset const* charset) {
    std::string bytes(name.read(), name.size());
    bytes.resize(idx_directory_key_length, ' ');
    return String::fromBytes(bytes.data(), bytes.size(), charset);
}

}  // namespace

Index* DbfFile::find_tag(String const& name) const {
    for (auto const& t : tags_)
        if (same_name(t->name(), name)) return t.get();
    return nullptr;
}

bool DbfFile::private_index() const noexcept { return (file_->flags & FileTemporary) != 0; }

// ".dbf" gives ".cdx", ".dbc" ".dcx"; a new index of any other table is ".cdx".
String DbfFile::index_file_path(bool creating) const {
    std::string path(file_->name.read(), file_->name.size());
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? std::string() : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string base = ext.empty() ? path : path.substr(0, dot);
    if (ext == "dbf" || creating) return String((base + ".cdx").c_str());
    if (ext == "dbc") return String((base + ".dcx").c_str());
    throw dbf_cdx_file_missing();
}

// The compiled key (unless it is one plain field) and FOR of a tag; a key
// program's builder follows its value on the current record buffer. A tag
// whose texts cannot be compiled or run stays unbound and is refused like a
// damaged one: its keys cannot be built, so it can neither be travelled in
// step with the table nor kept in step with record changes.
void DbfFile::bind_tag_expression(Index* tag) {
    idx_header_st const& h = tag->header();
    int64_t field = field_named(this, h.key_expression);
    if (field >= 0) tag->bind_field(this, static_cast<size_t>(field));
    if (host_ == nullptr || (field >= 0 && !h.has_for)) return;
    try {
        std::unique_ptr<Program const> key, filter;
        if (field < 0) key.reset(host_->compile_expression_text(h.key_expression));
        if (h.has_for) filter.reset(host_->compile_expression_text(h.for_expression));
        if (key) {
            Variant value;
            host_->run_expression(key.get(), &value);
            size_t per_char = tag->collation() ? key_bytes_per_char(tag->collation()) : 1;
            IndexExpressionInfo info = analyse_expression_value(key->result_type, value, per_char);
            tag->bind_key(info.type, info.binary, info.nocptrans);
        }
        tag->bind_programs(key.release(), filter.release());
        learn_tag_reads(tag);
    } catch (RuntimeError const&) {
        tag->refuse();
    } catch (dbf_exception const&) {
        tag->refuse();
    }
}

// What the tag's key and FOR read, from their programs: a key bound to a
// field reads that field; a program missing reads everything.
void DbfFile::learn_tag_reads(Index* tag) {
    ExpressionReads key = tag->key_reads();
    if (!tag->key_is_field()) key = host_->reads_of(tag->key_program());
    ExpressionReads filter = tag->header().has_for ? host_->reads_of(tag->for_program())
                                                   : ExpressionReads::none();
    tag->set_reads(std::move(key), std::move(filter));
}

// The old image is put in the place of the current one while the program
// runs, so that every field read (and DELETED()) sees the record as read;
// an old image that is the current one's bytes needs no swap.
void DbfFile::run_tag_expression(Program const* program, Variant* out, bool old) {
    if (host_ == nullptr) throw dbf_error_not_impl();
    if (!old || old_is_current_) return host_->run_expression(program, out);
    struct Swap {
        RecordImage& a;
        RecordImage& b;
        ~Swap() { a.swap(b); }
    } swapped{current_, old_};
    current_.swap(old_);
    host_->run_expression(program, out);
}

void DbfFile::describe_tag(Index const* tag, internal_indexdef_st* out) const {
    idx_header_st const& h = tag->header();
    out->name = tag->name();
    out->number = tag->number();
    out->key_expression = h.key_expression;
    out->plain_field = field_named(this, h.key_expression) >= 0 ? 0 : 1;
    out->for_expression = h.for_expression;
    out->collation = h.collation;
    out->unique = h.unique;
    out->candidate = h.candidate;
    out->descending = h.descending;
    out->binary = h.binary;
}

// Every tag the directory names, numbered by header offset. A tag whose
// header cannot be read is listed and refused; a directory that cannot be
// walked leaves the table without tags. Either way the index is unreadable
// and record changes are refused, so that no tag falls out of step.
void DbfFile::read_tag_directory() {
    directory_.reset(new Index(cdx_.get(), 0));
    index_node_st node;
    key_iterator_st it;
    directory_->go_top(&node, &it);
    std::vector<std::unique_ptr<Index>> found;
    while (it.entry >= 0 && it.entry < node.count) {
        std::string bytes(reinterpret_cast<char*>(it.key), idx_directory_key_length);
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
        String name = String::fromBytes(bytes.data(), bytes.size(), ctx_.charset);
        bool known = false;
        for (auto const& t : found) known = known || same_name(t->name(), name);
        if (!known) {
            std::unique_ptr<Index> tag;
            try {
                tag.reset(new Index(cdx_.get(), it.record));
            } catch (dbf_index_file_corrupted const&) {
                tag.reset(Index::unreadable(cdx_.get(), it.record));
                directory_unreadable_ = true;
            }
            // A collation or key type the header names that keys cannot be
            // built with refuses the tag as well.
            try {
                if (!tag->refused()) bind_tag_expression(tag.get());
            } catch (dbf_exception const&) {
                tag->refuse();
            }
            tag->set_name(name);
            found.push_back(std::move(tag));
        }
        directory_->go_next(&node, &it);
    }
    std::sort(found.begin(), found.end(),
              [](auto const& a, auto const& b) { return a->header_offset() < b->header_offset(); });
    for (size_t i = 0; i < found.size(); ++i) found[i]->set_number(i);
    tags_ = std::move(found);
    for (auto const& t : tags_) {
        internal_indexdef_st d;
        describe_tag(t.get(), &d);
        tag_defs_.push_back(d);
    }
}

void DbfFile::open_compound_auto_open_index_file(VmStack*) {
    TARVOKIT_TRACE();
    if (!has_index_) return;
    BusyMark busy(this);
    String path = index_file_path(false);
    File* f = nullptr;
    try {
        f = open_file(path, file_->flags & ~(FileTemporary | FileDeleteOnClose));
    } catch (...) {
        throw dbf_cdx_file_missing();
    }
    if (f == nullptr) throw dbf_cdx_file_missing();
    cdx_.reset(new IndexFile(f, ctx_.charset, private_index()));
    tags_.clear();
    tag_defs_.clear();
    directory_unreadable_ = false;
    try {
        read_tag_directory();
    } catch (dbf_exception const&) {
        // Damage, or a directory header naming a collation no key is built
        // with: either way no tag can be found.
        tags_.clear();
        directory_unreadable_ = true;
    }
    // The change mark: under the lock for a writable table, which repairs
    // what a dead writer left; else once no writer holds the lock byte.
    if (ctx_.writable) {
        try {
            lock_index_for_writing();
        } catch (dbf_index_file_corrupted const&) {
            return;
        }
        cdx_->unlock();
    } else {
        cdx_->check_mark();
    }
}

void DbfFile::create_compound_auto_open_index_file(VmStack*) {
    create_index_file(index_file_path(true));
    has_index_ = true;
    update_dbf_header();
}

// A new index file at `path` holding an empty tag directory.
void DbfFile::create_index_file(String const& path) {
    File* f = nullptr;
    try {
        f = create_file(path, (file_->flags & ~(FileTemporary | FileDeleteOnClose)) | FileRead | FileWrite);
    } catch (...) {
        throw dbf_error_cannot_create_cdx();
    }
    cdx_.reset(new IndexFile(f, ctx_.charset, private_index()));
    cdx_->lock();
    try {
        idx_header_st h;
        h.key_length = idx_directory_key_length;
        h.compact = h.compound = h.directory = h.machine = true;
        h.root = idx_header_size;
        uint64_t at = cdx_->allocate(idx_header_size + idx_node_size);
        if (at != 0) throw dbf_error_cannot_create_cdx();
        cdx_->write_header(&h, 0);
        directory_.reset(new Index(cdx_.get(), 0));
        index_node_st root;
        directory_->init_compact_node(&root, idx_directory_key_length, 0xFFFFFFFFu, 10, 10, true);
        root.root = true;
        root.offset = idx_header_size;
        cdx_->write_node(&root);
    } catch (...) {
        cdx_->unlock();
        throw;
    }
    cdx_->unlock();
}

// Keys of every record (deleted ones too) in file order, sorted within
// the sort budget and written as a whole tree; a candidate tag fails on
// equal keys.
void DbfFile::build_tag_keys(Index* tag) {
    uint64_t count = record_count_;
    uint8_t key[idx_key_capacity];
    if (tag->header().binary) {
        for (uint64_t r = 1; r <= count; ++r) {
            go_to_in_file(r);
            tag->eval_key(this, key);
            tag->insert_key(key, r);
        }
        return;
    }
    KeySorter sorter(tag->key_length(), sort_budget_, count);
    // A key of a field's text is built from the record's bytes, the field's
    // kind looked up once for the whole build.
    DbfField const* text = tag->keys_field_text() ? visible_[tag->key_field()] : nullptr;
    FieldText kind = text != nullptr ? field_text(*text) : FieldText::none;
    for (uint64_t r = 1; r <= count; ++r) {
        go_to_in_file(r);
        if (!tag->eval_filter(this)) continue;
        if (kind == FieldText::none) {
            tag->eval_key(this, key);
        } else {
            size_t size = 0;
            char const* bytes = text_of(*text, kind, current_.get(), &size);
            tag->field_text_key(bytes, size, ctx_.charset, key);
        }
        sorter.add(key, r);
    }
    sorter.finish();
    tag->build_sorted(&sorter, count);
}

// Runs `program` on the first record, or on the blank record of an empty
// table, to learn what it yields; the position is kept.
void DbfFile::sample_expression(Program const* program, Variant* out) {
    uint64_t saved = recno_;
    bool was_eof = eof_;
    try {
        if (record_count_ > 0) go_to_in_file(1);
        else to_blank();
        host_->run_expression(program, out);
    } catch (...) {
        if (was_eof || saved == 0 || saved > record_count_) go_eof();
        else go_to_in_file(saved);
        throw;
    }
    if (was_eof || saved == 0 || saved > record_count_) go_eof();
    else go_to_in_file(saved);
}

void DbfFile::create_index_tag(VmStack* stack, createopts_st const* options,
                               internal_indexdef_st const* def) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (is_shared()) throw dbf_error_need_exclusive_access();
    if (!ctx_.writable) throw dbf_error_file_readonly();
    if (cdx_ && (cdx_->damaged() || directory_unreadable_)) throw dbf_index_file_corrupted(cdx_.get());
    Collation* collation =
        collation_for_group(ctx_.charset, def->collation, private_index());

    int64_t field = field_named(this, def->key_expression);
    std::unique_ptr<Program const> key_program, for_program;
    IndexExpressionInfo info;
    if (field >= 0) {
        DbfField const* f = get_field(static_cast<size_t>(field));
        bool logical = false;
        info.key_length = field_key_length(f, &logical);
        if (collated_field(f, collation))
            info.key_length = text_field_bytes(*f) / ctx_.charset->get_row().max_bytes *
                              key_bytes_per_char(collation);
        if (info.key_length == 0 && f->type != 'C' && f->type != 'V' && f->type != 'Q')
            throw dbf_error_type_index_expression();
        info.type = logical ? IndexKeyType::logical : IndexKeyType::character;
        info.nullable = f->is_nullable;
        if (info.nullable) ++info.key_length;
    } else {
        if (host_ == nullptr) throw dbf_error_not_impl();
        key_program.reset(host_->compile_expression_text(def->key_expression));
        Variant value;
        sample_expression(key_program.get(), &value);
        info = analyse_expression_value(key_program->result_type, value,
                                        key_bytes_per_char(collation));
    }
    uint64_t key_length = info.key_length;
    bool nullable = info.nullable;
    size_t key_limit = idx_tag_key_limit(
        private_index(), std::max(ctx_.charset->get_row().max_bytes, key_bytes_per_char(collation)));
    if (key_length < 1 || key_length > key_limit || (nullable && key_length < 2))
        throw dbf_invalid_index_key_len();
    if (def->binary) {
        if (info.type != IndexKeyType::logical) throw RuntimeError(error_invalid_binary_index);
        if (!def->for_expression.is_empty())
            throw RuntimeError(error_feature_not_available, String("Binary index with filter"));
        if (nullable) {
            --key_length;
            nullable = false;
        }
    }
    if (!def->for_expression.is_empty()) {
        if (host_ == nullptr) throw dbf_error_not_impl();
        for_program.reset(host_->compile_expression_text(def->for_expression));
        int32_t static_type = for_program->result_type.type;
        if (static_type != 0 && (static_type & 0x10) == 0 && static_type != 1)
            throw dbf_index_filter_must_be_logical();
        Variant value;
        sample_expression(for_program.get(), &value);
        if (value.type != type_true && value.type != type_false && !value.is_null())
            throw dbf_index_filter_must_be_logical();
    }

    // The name, upper case, valid and new.
    name_set names;
    for (auto const& t : tags_) names.insert(t->name());
    bool changed = false, numbered = false, truncated = false;
    size_t limit = 11 - ctx_.charset->get_row().min_bytes;
    String name = uniqify(names, def->name.upper(), ctx_.charset, limit, &changed, &numbered, &truncated);
    if (!options || !options->rename_fields) {
        if (changed) throw dbf_error_index_tag_name_invalid_characters();
        if (truncated) throw dbf_error_index_tag_name_too_long();
        if (numbered) throw dbf_error_index_tag_name_duplicate();
    }

    if (!cdx_) create_compound_auto_open_index_file(stack);
    uint64_t saved = recno_;
    bool was_eof = eof_;
    // Blocks are allocated under the index lock, so that no other user of
    // the file can be handed the same ones.
    cdx_->lock_for_changes();
    cdx_->begin_changes();
    // Until the directory names the new tag its blocks are only abandoned
    // ones: a failure before that leaves the file sound, and cut back to
    // its former end (the table is ours alone).
    bool listed = false;
    uint64_t former_end = cdx_->end_offset();
    try {
        idx_header_st h;
        h.collation = collation->get_row()->group == 1 ? String() : def->collation.upper();
        h.unique = def->unique;
        h.candidate = def->candidate;
        h.descending = def->descending;
        h.nullable = nullable;
        h.compact = h.compound = true;
        h.binary = def->binary;
        h.machine = collation->get_row()->group == 1;
        h.other_collation = !h.machine;
        h.key_expression = def->key_expression;
        h.for_expression = def->for_expression;
        h.has_for = !def->for_expression.is_empty();
        h.key_length = def->binary ? 0 : key_length;
        uint64_t header_at = cdx_->allocate(idx_header_size);
        h.root = cdx_->allocate(idx_node_bytes(h.key_length));
        cdx_->write_header(&h, header_at);
        std::unique_ptr<Index> tag(new Index(cdx_.get(), header_at));
        tag->set_name(name);
        index_node_st root;
        tag->init_empty_root(&root, record_count_);
        root.offset = h.root;
        cdx_->write_node(&root);
        if (field >= 0) tag->bind_field(this, static_cast<size_t>(field));
        else tag->bind_key(info.type, info.binary, info.nocptrans);
        tag->bind_programs(key_program.release(), for_program.release());
        learn_tag_reads(tag.get());
        build_tag_keys(tag.get());
        String key = directory_key(name, ctx_.charset);
        listed = true;
        directory_->insert_key(reinterpret_cast<uint8_t const*>(key.read()), header_at);
        tag->set_number(tags_.size());
        Index* made = tag.get();
        tags_.push_back(std::move(tag));
        internal_indexdef_st d;
        describe_tag(made, &d);
        tag_defs_.push_back(d);
        cdx_->end_changes(true);
        cdx_->unlock();
        if (was_eof || saved == 0 || saved > record_count_) go_eof();
        else go_to_in_file(saved);
        if (!made->header().binary) set_order(made);
    } catch (...) {
        if (listed) {
            abandon_indexes(false);
        } else {
            cut_index_back(former_end);
            withdraw_index_changes();
        }
        if (was_eof || saved == 0 || saved > record_count_) go_eof();
        else go_to_in_file(saved);
        throw;
    }
}

void DbfFile::cut_index_back(uint64_t end) noexcept {
    try {
        cdx_->file()->truncate(static_cast<int64_t>(end));
        cdx_->refresh_end();
        cdx_->cache().clear();
    } catch (...) {
    }
}

void DbfFile::withdraw_index_changes() noexcept {
    try {
        cdx_->withdraw_changes();
    } catch (...) {
    }
    try {
        cdx_->unlock();
    } catch (...) {
    }
}

void DbfFile::abandon_indexes(bool sound) noexcept {
    if (!cdx_) return;
    try {
        cdx_->end_changes(sound);
        cdx_->unlock();
    } catch (...) {
    }
}

void DbfFile::delete_index_tag(String const& name) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (!has_index_ || !cdx_) return;
    if (is_shared()) throw dbf_error_need_exclusive_access();
    if (cdx_->damaged() || directory_unreadable_) throw dbf_index_file_corrupted(cdx_.get());
    Index* tag = find_tag(name);
    if (tag == nullptr) throw dbf_error_unknown_index_tag();
    if (order_ == tag) order_ = nullptr;
    String key = directory_key(tag->name().upper(), ctx_.charset);
    cdx_->lock_for_changes();
    cdx_->begin_changes();
    try {
        if (!directory_->delete_key(reinterpret_cast<uint8_t const*>(key.read()), tag->header_offset()))
            throw dbf_error_file_corruption();
        cdx_->end_changes(true);
        cdx_->unlock();
    } catch (...) {
        abandon_indexes();
        throw;
    }
    size_t at = 0;
    while (tags_[at].get() != tag) ++at;
    tags_.erase(tags_.begin() + static_cast<long>(at));
    tag_defs_.erase(tag_defs_.begin() + static_cast<long>(at));
    for (size_t i = 0; i < tags_.size(); ++i) tags_[i]->set_number(i);
}

void DbfFile::delete_all_index_tags() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (!has_index_) return;
    if (is_shared()) throw dbf_error_need_exclusive_access();
    order_ = nullptr;
    tags_.clear();
    tag_defs_.clear();
    directory_.reset();
    // The table stops naming its index before the file goes: a process
    // killed in between leaves a file nobody opens, not a table whose
    // index is missing.
    has_index_ = false;
    update_dbf_header();
    if (cdx_) {
        File* f = cdx_->file();
        cdx_->end_run();
        f->close();
        try {
            f->remove();
        } catch (...) {
            cdx_.reset();
            throw;
        }
        cdx_.reset();
    }
}

// A new index file holding the tags of the old one, each built again from
// the records; the way back from a change cut short. Tags whose header
// could not be read have no description and are left out. The controlling
// tag stays the one of its name, travelled the same way.
void DbfFile::reindex(VmStack* stack) {
    TARVOKIT_TRACE();
    if (!has_index_) return;
    if (is_shared()) throw dbf_error_need_exclusive_access();
    if (!ctx_.writable) throw dbf_error_file_readonly();
    std::vector<internal_indexdef_st> defs;
    for (auto const& d : tag_defs_)
        if (!d.key_expression.is_empty()) defs.push_back(d);
    String order = order_ != nullptr ? order_->name() : String();
    bool descending = descending_travel_;
    // The old file is left whole, should the rebuild fail.
    if (cdx_) cdx_->end_run();
    if (cdx_ && dynamic_cast<DiskFile*>(cdx_->file()) != nullptr) {
        replace_index_file(stack, defs);
    } else {
        // A table in memory is no process's but this one's: its index is
        // made again in place.
        delete_all_index_tags();
        createopts_st options{};
        for (auto const& d : defs) create_index_tag(stack, &options, &d);
    }
    set_order(order.is_empty() ? nullptr : find_tag(order));
    if (order_ != nullptr && descending != descending_travel_) {
        descending_travel_ = descending;
        std::swap(top_, bottom_);
        std::swap(next_, prev_);
    }
}

// The index file is built again beside the old one and moved over it once
// every tag is built: a process killed on the way leaves the old file as it
// was (marked, when a change of it had been cut short) and a half-made one
// that the next rebuild writes over; the table never loses its tags.
void DbfFile::replace_index_file(VmStack* stack, std::vector<internal_indexdef_st> const& defs) {
    String target = cdx_->file()->name;
    std::string path = target.u8str();
    String scratch((path + ".new").c_str());
    Index* order = order_;
    struct Held {
        std::unique_ptr<IndexFile> cdx;
        std::unique_ptr<Index> directory;
        std::vector<std::unique_ptr<Index>> tags;
        std::vector<internal_indexdef_st> defs;
        bool unreadable;
    } old{std::move(cdx_), std::move(directory_), std::move(tags_), std::move(tag_defs_),
          directory_unreadable_};
    order_ = nullptr;
    tags_.clear();
    tag_defs_.clear();
    directory_unreadable_ = false;
    try {
        create_index_file(scratch);
        createopts_st options{};
        for (auto const& d : defs) create_index_tag(stack, &options, &d);
        if (os_move_file((path + ".new").c_str(), path.c_str()) != 0) throw dbf_error_cannot_create_cdx();
        cdx_->file()->name = target;
    } catch (...) {
        if (cdx_) {
            try {
                cdx_->file()->close();
                cdx_->file()->remove();
            } catch (...) {
            }
        }
        tags_ = std::move(old.tags);
        directory_ = std::move(old.directory);
        cdx_ = std::move(old.cdx);
        tag_defs_ = std::move(old.defs);
        directory_unreadable_ = old.unreadable;
        order_ = order;
        throw;
    }
}

void DbfFile::select_index(VmStack* stack, String const& name, SeekDir direction) {
    Index* tag = nullptr;
    {
        BusyMark busy(this);
        tag = find_tag(name);
        if (tag == nullptr) throw dbf_error_unknown_index_tag();
    }
    select_index(stack, static_cast<size_t>(tag->number()), direction);
}

void DbfFile::select_index(VmStack*, size_t number, SeekDir direction) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    repair_index_for_reading();
    if (cdx_ && cdx_->damaged() && reads_shared_index()) settle_index();
    if (cdx_ && cdx_->damaged()) throw dbf_index_file_corrupted(cdx_.get());
    if (number >= tags_.size()) throw dbf_error_unknown_index_tag();
    Index* tag = tags_[number].get();
    if (tag->refused()) throw dbf_index_file_corrupted(cdx_.get());
    if (tag->header().binary) throw dbf_select_binary_index_not_supported();
    set_order(tag);
    bool descending = direction == seek_backward || (direction == seek_current && tag->descending());
    if (descending != descending_travel_) {
        descending_travel_ = descending;
        std::swap(top_, bottom_);
        std::swap(next_, prev_);
    }
}

void DbfFile::unselect_index() {
    BusyMark busy(this);
    order_ = nullptr;
}

}  // namespace tarvokit
