// The web helpers and HASH() through their rows: URL encoding, query
// strings, HTML and MIME text, MIME dates, STRCONV() and the digests, with
// expected values from python3 (data/web_json_expected.txt, written by
// tools/gen_web_json_expected.py), JSON documents among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "builtins/json.h"
#include "builtins/row_fixture.h"
#include "builtins/row_value.h"
#include "vm/objects/collection_object.h"
#include "support/source_paths.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Takes two digits at a time, so "4142" gives "AB"; a single digit left at the end is ignored, and
// std::stoi throws on a pair that does not start with a hex digit.
std::string unhex(std::string const& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Lower case is the default because the python table writes its digests and URL results that way.
std::string hex(std::string const& b, bool upper = false) {
    static char const lower_digits[] = "0123456789abcdef", upper_digits[] = "0123456789ABCDEF";
    char const* d = upper ? upper_digits : lower_digits;
    std::string out;
    for (unsigned char c : b) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// The rows of the python table.
std::vector<std::vector<std::string>> expected_rows() {
    std::ifstream in(in_source("tests/builtins/data/web_json_expected.txt"));
    EXPECT_TRUE(in.good());
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        // Each pass takes the field before a tab, and the rest of the line is added after the
        // loop. A line "a\t" thus gives "a" and an empty field, so empty columns keep their place.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// Pins the zone for mime.ttoc and puts the old one back.
struct ZoneGuard {
    explicit ZoneGuard(char const* zone) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag separates a TZ that was unset from one that was set but empty.
        if (char const* old = std::getenv("TZ")) saved = old, had = true;
        setenv("TZ", zone, 1);
    }
    ~ZoneGuard() {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
    }
    std::string saved;
    bool had = false;
};

struct Web : RowFixture {
    // Runs after RowFixture is built and before the test body.
    Web() { setenv("LANG", "C.UTF-8", 1); }
    // The result's bytes, or "error N".
    std::string text(char const* name, std::vector<Arg> const& args) {
        // The error message stays in the fixture for the caller to compare.
        int error = keep(name, args);
        return error ? "error " + std::to_string(error) : bytes();
    }
};

TEST_F(Web, AgreesWithPython) {
    std::string megabyte;
    // The table names this input by a word instead of listing its bytes, so the expected digests
    // hold for exactly this pattern and length. Changing the formula breaks the megabyte rows.
    for (int i = 0; i < (1 << 20); ++i) megabyte.push_back(static_cast<char>(i * 7 % 251));
    int checked = 0;
    for (auto const& r : expected_rows()) {
        // The first field selects the check, the second is the input, in hex except for the word
        // megabyte, and the last is the expected result.
        std::string const& kind = r[0];
        if (kind == "quote") {
            EXPECT_EQ(hex(text("http.urlencode", {Cs(unhex(r[1]), Charset::utf8)})), r[2]) << r[1];
        } else if (kind == "unquote") {
            EXPECT_EQ(hex(text("http.urldecode", {Cs(unhex(r[1]), Charset::utf8)})), r[2]) << r[1];
        } else if (kind == "date") {
            int y, m, d, h, mi, s;
            std::sscanf(unhex(r[1]).c_str(), "%d %d %d %d %d %d", &y, &m, &d, &h, &mi, &s);
            // The guard lives to the end of this branch, so the zone is set before the conversion
            // and put back before the next row.
            ZoneGuard zone(unhex(r[2]).c_str());
            EXPECT_EQ(text("mime.ttoc", {DateTime(y, m, d, h, mi, s)}), unhex(r[3])) << unhex(r[2]);
        } else if (kind == "json") {
            ASSERT_EQ(keep("Json.Decode", {Cs(unhex(r[1]), Charset::utf8)}), 0) << unhex(r[1]);
            Variant decoded;
            // The decoded value has to leave last first, because text() stores the encoded result
            // there.
            decoded.assign_move(last, stack);
            EXPECT_EQ(text("Json.Encode", {Value(&decoded)}), unhex(r[2])) << unhex(r[1]);
            decoded.release(stack);
        } else {
            // The mixed upper and lower case is deliberate input: HASH() must accept algorithm
            // names in either.
            static char const* const names[][2] = {
                {"md5", "MD5"}, {"sha1", "sha1"}, {"sha256", "SHA2_256"}, {"sha384", "sha2_384"}, {"sha512", "SHA2_512"}};
            char const* algorithm = nullptr;
            for (auto const& n : names)
                if (kind == n[0]) algorithm = n[1];
            // A row of an unknown kind stops the test here instead of passing a null name on.
            ASSERT_NE(algorithm, nullptr) << kind;
            std::string data = r[1] == "megabyte" ? megabyte : unhex(r[1]);
            EXPECT_EQ(hex(text("hash", {Cs(data, Charset::binary), C(algorithm)})), r[2]) << kind << " " << r[1];
            EXPECT_EQ(last.string().get_charset(), Charset::binary);
        }
        ++checked;
    }
    // Catches a table that was read only in part. Adding or removing rows means changing this
    // number.
    EXPECT_EQ(checked, 47);
}

TEST_F(Web, UrlDecodingErrors) {
    EXPECT_EQ(text("http.urldecode", {C("%4")}), "error 11");
    EXPECT_EQ(text("http.urldecode", {C("%")}), "error 11");
    EXPECT_EQ(text("http.urldecode", {C("%G0")}), "error 11");
    // The escape itself is well formed, but the byte FF cannot occur in UTF-8, so the error is a
    // conversion error and not the 11 of a broken escape.
    EXPECT_EQ(text("http.urldecode", {C("%FF")}), "error 9009");
    EXPECT_EQ(message, "Cannot convert byte sequence to valid 'utf-8' characters.");
}

TEST_F(Web, ParsesQueryStringsIntoCollections) {
    // Writes the collection as key=value; in entry order, so one comparison covers the keys, the
    // values and their order.
    auto parse = [&](char const* query) -> std::string {
        int error = keep("http.parsequery", {C(query)});
        if (error) return "error " + std::to_string(error);
        auto* c = dynamic_cast<Collection_Object*>(last.o.object);
        if (c == nullptr) return "not a collection";
        std::string s;
        for (int64_t i = 0; i < static_cast<int64_t>(c->entries.size()); ++i)
            s += c->at(i)->key.u8str() + "=" + show(c->at(i)->value) + ";";
        return s;
    };
    // A name without "=" gets an empty text, just like one with nothing after it.
    EXPECT_EQ(parse("a=1&b=&c"), "a=C:1;b=C:;c=C:;");
    EXPECT_EQ(parse(""), "");
    // Empty pieces between "&" signs add no entry, "+" becomes a space in names too, and the
    // second "=" does not show in the value.
    EXPECT_EQ(parse("&&x+y=caf%C3%A9=&z"), "x y=C:caf\xC3\xA9;z=C:;");
    // Keys that differ only in case are two entries; the same key twice is refused.
    EXPECT_EQ(parse("a=1&A=2"), "a=C:1;A=C:2;");
    EXPECT_EQ(parse("a=1&a=2"), "error 2062");
    EXPECT_EQ(message, "The specified Key already exists.");
    EXPECT_EQ(parse("a=%ZZ"), "error 11");
}

TEST_F(Web, EscapesHtml) {
    EXPECT_EQ(text("html.escape", {C("<a href=\"x\">&'</a> \xC3\xA9")}),
              "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt; \xC3\xA9");
    EXPECT_EQ(last.string().get_charset(), Charset::utf8);
    // Each character set keeps its own: UTF-8 and the single-byte sets byte
    // by byte, the others through the character search.
    struct Case {
        char const* text;
        char const* charset;
        char const* expected;
    } const cases[] = {
        {"", "utf-8", ""},
        {"plain text, no markup \xC3\xA9", "utf-8", "plain text, no markup \xC3\xA9"},
        {"&&<>", "utf-8", "&amp;&amp;&lt;&gt;"},
        {"x>y", "ascii", "x&gt;y"},
        {"caf\xE9 <b>", "windows-1252", "caf\xE9 &lt;b&gt;"},
        {"\x82\xA0<\x82\xA2>", "windows-932", "\x82\xA0&lt;\x82\xA2&gt;"},
    };
    // The E9 of windows-1252 must stay one byte, and the two-byte characters of windows-932 must
    // stay whole around the escaped signs.
    for (Case const& c : cases) {
        Charset const* cs = get_charset_by_name(c.charset);
        ASSERT_NE(cs, nullptr) << c.charset;
        EXPECT_EQ(text("html.escape", {Cs(c.text, cs)}), c.expected) << c.text;
        // Compares pointers: the result must carry the very character set object the argument had,
        // not one that merely behaves alike.
        EXPECT_EQ(last.string().get_charset(), cs) << c.text;
    }
}

TEST_F(Web, MimeHeaderWords) {
    EXPECT_EQ(text("mime.header", {C("abc")}), "abc");
    EXPECT_EQ(text("mime.header", {C("\xC3\xA9?")}), "=?utf-8?Q?=C3=A9=3F?=");
    // Pure ASCII passes through even with "_" and "=" in it. Once one character needs encoding,
    // the whole text is encoded: the space turns into "_", so a real "_" must become =5F and "="
    // must become =3D.
    EXPECT_EQ(text("mime.header", {C("a b_=")}), "a b_=");
    EXPECT_EQ(text("mime.header", {C("\xC3\xA9 b_=")}), "=?utf-8?Q?=C3=A9_b=5F=3D?=");
    // A text read with its byte-order mark is labelled as its plain set.
    Charset const* bom = get_charset_by_name("utf-8-bom");
    ASSERT_NE(bom, nullptr);
    EXPECT_EQ(text("mime.header", {Cs("\xC3\xA9", bom)}), "=?utf-8?Q?=C3=A9?=");
    EXPECT_EQ(text("mime.header", {Cs("\xE9", get_charset_by_name("windows-1252"))}),
              "=?windows-1252?Q?=E9?=");
}

TEST_F(Web, LongMimeHeadersFoldWithoutDividingCharacters) {
    std::string long_text;
    // Mixing two-byte and three-byte characters keeps the word limit from falling on a character
    // boundary by luck. The 467 bytes take three characters each once encoded, far more than one
    // word holds.
    for (int i = 0; i < 200; ++i) long_text += i % 3 ? "\xC3\xA9" : "\xE2\x82\xAC";  // é and €
    std::string out = text("mime.header", {C(long_text.c_str())});
    std::string joined;
    size_t start = 0;
    int words = 0;
    for (;;) {
        size_t stop = out.find("\r\n ", start);
        std::string word = out.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        ++words;
        // Of the 75 characters, 10 go to the opening and 2 to the closing, which leaves 63, or 21
        // encoded bytes.
        EXPECT_LE(word.size(), 75u) << word;
        ASSERT_EQ(word.rfind("=?utf-8?Q?", 0), 0u) << word;
        ASSERT_EQ(word.substr(word.size() - 2), "?=");
        std::string bytes;
        // Starts after the 10 characters of the opening. Steps of three work because every byte of
        // these characters is above 7F and so is written as =XX.
        for (size_t i = 10; i < word.size() - 2; i += 3) {
            ASSERT_EQ(word[i], '=') << word;
            bytes.push_back(static_cast<char>(std::stoi(word.substr(i + 1, 2), nullptr, 16)));
        }
        // The function returns the end pointer when all bytes are valid. Checking each word alone
        // proves that no character was split, which the joined text could not show.
        EXPECT_EQ(json_first_invalid_utf8(bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
        joined += bytes;
        if (stop == std::string::npos) break;
        // Skips the line break and the space that starts the folded line.
        start = stop + 3;
    }
    EXPECT_GT(words, 1);
    EXPECT_EQ(joined, long_text);
}

TEST_F(Web, MimeDateOfTheEmptyDatetimeRaises11) {
    ZoneGuard zone("UTC");
    EXPECT_EQ(text("mime.ttoc", {EmptyDateTime()}), "error 11");
}

TEST_F(Web, StrconvAndHash) {
    EXPECT_EQ(text("strconv", {C("AB"), I(15)}), "4142");
    EXPECT_EQ(text("strconv", {C("AB"), I(1)}), "error 1001");
    // MD5 gives 16 bytes, which STRCONV() with 15 writes as 32 upper-case digits.
    ASSERT_EQ(keep("hash", {C("abc"), C("MD5")}), 0);
    Variant digest;
    // The digest needs its own variable because the next text() stores a new result in last.
    digest.assign(last, stack);
    EXPECT_EQ(text("strconv", {Value(&digest), I(15)}), "900150983CD24FB0D6963F7D28E17F72");
    digest.release(stack);
    EXPECT_EQ(text("hash", {C("x"), C("SHA3")}), "error 11");
    EXPECT_EQ(call("hash", {Null(), C("MD5")}), "X");
    EXPECT_EQ(call("hash", {C("x"), Null()}), "X");
    std::string u8 = text("hash", {Cs("\xC3\xA9", Charset::utf8), C("sha1")});
    // HASH() works on the stored bytes, so the same letter as C3 A9 and as E9 00 gives different
    // digests. The explicit length keeps the zero byte, where a plain literal would end.
    std::string u16 = text("hash", {Cs(std::string("\xE9\x00", 2), Charset::utf16le), C("SHA1")});
    EXPECT_EQ(u8.size(), 20u);
    EXPECT_NE(u8, u16);
    // This algorithm gives 4 bytes, and its name ignores case as well.
    std::string a = text("hash", {C("x"), C("__tarvo__")});
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(last.string().get_charset(), Charset::binary);
    EXPECT_NE(text("hash", {C("y"), C("__TARVO__")}), a);
}

}  // namespace
