// The key of a tag on one character field, built from the field's bytes in
// the record, against the key built from the field's value as text: the
// same bytes for every code page and collation, every byte value, blank,
// short and full fields, from the current and the old record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit_harness.h"
#include "tarvokit/charset.h"

namespace tarvokit::test {
namespace {

struct TextKeyCase {
    uint64_t codepage;
    char const* collation;
    bool raw;  // the field is read as its bytes (a single-byte code page)
};

// Field texts: every byte value from 0x20 up in runs of eight, pads,
// blanks inside, a full field and an empty one; UTF-8 text with runs of
// ASCII before, between and after wider characters, up to the full width.
std::vector<std::string> field_texts() {
    std::vector<std::string> texts = {"", "a", "A", "   x", "Zz Zz", "abcdefghijkl", "ABCDEFGHIJKL",
                                      "\xe6\xbc\xa2" "abcdefghij", "abcdefghij\xe6\xbc\xa2\xe5\xad\x97",
                                      "abc\xd0\x96" "defghi\xf0\x9f\x98\x80k", "\xd0\x96\xd0\xb0 abcdefgh",
                                      "abcdefgh\xce\xb1"};
    for (int b = 0x20; b < 0x100; b += 8) {
        std::string s;
        for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(b + i));
        texts.push_back(s);
        texts.push_back(s.substr(3, 2) + "ss" + s.substr(0, 1));
    }
    return texts;
}

std::string key_text(uint8_t const* key, size_t length) {
    return std::string(reinterpret_cast<char const*>(key), length);
}

TEST(TagTextKeys, FieldBytesBuildTheKeyOfTheFieldsText) {
    TextKeyCase const cases[] = {
        {1252, "MACHINE", true}, {1252, "GENERAL", true}, {1252, "GERMAN", true},
        {1252, "SPANISH", true}, {1252, "NORDAN", true},  {1250, "GENERAL", true},
        {1250, "CZECH", true},   {1250, "POLISH", true},  {1251, "RUSSIAN", true},
        {1253, "GREEK", true},   {437, "GENERAL", true},  {850, "MACHINE", true},
        {65001, "MACHINE", true}, {65001, "GENERAL", true}, {936, "MACHINE", true},
    };
    std::vector<std::string> const texts = field_texts();
    for (TextKeyCase const& c : cases) {
        SCOPED_TRACE(std::to_string(c.codepage) + " " + c.collation);
        TempDir dir;
        std::string path = dir / "t.dbf";
        {
            createopts_st opts = options(c.codepage);
            std::vector<fielddef_st> defs = {def(2, "name", 12)};
            std::unique_ptr<DbfFile> t(DbfFile::create(create_file(str(path), 0), &opts, defs.data(), defs.size()));
        }
        // A UTF-8 language collation is for a cursor's own (temporary) files.
        bool cursor = c.codepage == 65001 && std::string(c.collation) != "MACHINE";
        auto t = open_table(path, FileRead | FileWrite | (cursor ? FileTemporary : 0));
        Charset const* cs = t->field_context()->charset;
        size_t written = 0;
        std::vector<std::string> values;  // the bytes of each record's value: the text, padded
        for (std::string const& s : texts) {
            t->begin_append();
            String text = String::fromBytes(s.data(), s.size(), cs);
            try {
                t->set_string(0, text);
            } catch (...) {
                text = str("?");  // not text in this code page, or too long
                t->set_string(0, text);
            }
            t->update(nullptr);
            ++written;
            // Its first twelve characters (a longer text is cut), then spaces.
            char const* p = text.read();
            size_t chars = 0;
            for (; chars < 12 && p < text.end(); ++chars) cs->next(&p, text.end());
            values.push_back(std::string(text.read(), p) + std::string(12 - chars, ' '));
        }
        createopts_st o{};
        internal_indexdef_st d = tag_def("name", "name");
        d.collation = String(c.collation);
        try {
            t->create_index_tag(nullptr, &o, &d);
        } catch (...) {
            ADD_FAILURE() << "no tag";
            continue;
        }
        Index* tag = t->find_tag(String("name"));
        ASSERT_NE(tag, nullptr);
        size_t size = 0;
        Charset const* field_cs = nullptr;
        t->go_to(nullptr, 1);
        EXPECT_EQ(t->tag_field_text(0, false, &size, &field_cs) != nullptr, c.raw);
        for (uint64_t r = 1; r <= written; ++r) {
            t->go_to(nullptr, r);
            // An edit not yet written: the old record is the file's.
            t->set_string(0, str("edited"));
            for (bool old : {false, true}) {
                Variant v;
                if (old) t->get_old_value(0, &v);
                else t->get_variant(0, &v);
                String value = static_cast<String>(v);
                if (old) {
                    EXPECT_EQ(std::string(value.read(), value.size()), values[r - 1]) << "record " << r;
                }
                uint8_t from_text[idx_max_key], from_bytes[idx_max_key];
                tag->create_key(&v, from_text, sizeof from_text, true);
                tag->eval_key(t.get(), from_bytes, old);
                EXPECT_EQ(key_text(from_bytes, tag->key_length()), key_text(from_text, tag->key_length()))
                    << "record " << r << (old ? " old" : "");
            }
            t->revert();
        }
        // The tag the build made holds those keys.
        expect_tags_match(t.get());
    }
}

}  // namespace
}  // namespace tarvokit::test
