// Character-set detection: the rule that names text UTF-8 without ICU's
// detector against the detector itself, over texts in many scripts (written
// here, and the translations installed packages ship under
// /usr/share/locale) and those texts in legacy encodings, doubly encoded,
// cut short, and with byte-order marks.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "text/charset_detect.h"

namespace tarvokit {
namespace {

// Paragraphs in several scripts, each with many non-ASCII characters.
char const* const written_texts[] = {
    "Où est la bibliothèque ? Le garçon a mangé une crème brûlée à côté de l'hôtel.",
    "Die Straße ist nass, weil es geregnet hat. Über Nacht fielen große Hagelkörner.",
    "Zażółć gęślą jaźń. Czy możesz mi pomóc? Dziękuję bardzo, to było świetne.",
    "Příliš žluťoučký kůň úpěl ďábelské ódy. Nejdůležitější je vždy včas přijít.",
    "Pijamalı hasta yağız şoföre çabucak güvendi. Öğretmen ışığı söndürdü.",
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Привет, мир!",
    "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Καλημέρα σας, τι κάνετε σήμερα;",
    "いろはにほへと ちりぬるを わかよたれそ つねならむ。今日は良い天気ですね。",
    "我能吞下玻璃而不伤身体。今天天气很好，我们去公园散步吧。",
    "다람쥐 헌 쳇바퀴에 타고파. 안녕하세요, 만나서 반갑습니다.",
    "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق.",
    "דג סקרן שט בים מאוכזב ולפתע מצא חברה. שלום עולם, מה שלומך היום?",
    "Party 🎉 time! 🍕🍺 Let's go 🚀 to the moon 🌕 and back 🔙.",
    "Tiếng Việt có nhiều dấu: Đường phố Hà Nội rất đông đúc vào buổi sáng.",
    // Few non-ASCII characters: the threshold of the rule.
    "café", "naïve café", "résumé café", "crème brûlée déjà vu", "x é y",
    "€5", "Ж", "日本", "a 🎉 b",
};

// A catalogue's translations (message strings other than the header).
std::vector<std::string> translations(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= data.size()) std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    std::vector<std::string> out;
    if (data.size() < 20 || word(0) != 0x950412deU) return out;
    uint32_t count = word(8), table = word(16);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
        if (offset + static_cast<uint64_t>(length) > data.size() || length == 0) continue;
        std::string s = data.substr(offset, length);
        if (s.find("Content-Type:") != std::string::npos) continue;
        for (char& c : s)
            if (c == '\0') c = '\n';  // plural forms
        out.push_back(std::move(s));
    }
    return out;
}

// UTF-8 → another set through ICU; false when a character does not fit.
bool from_utf8(std::string const& text, char const* charset, std::string* out) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string units(text.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return false;
    UConverter* cnv = ucnv_open(charset, &status);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    out->assign(static_cast<size_t>(length) * 4 + 16, '\0');
    int32_t written = ucnv_fromUChars(cnv, out->data(), static_cast<int32_t>(out->size()),
                                      units.data(), length, &status);
    ucnv_close(cnv);
    if (U_FAILURE(status)) return false;
    out->resize(static_cast<size_t>(written));
    return true;
}

// Bytes read in another set, written as UTF-8: doubly encoded text ("Ã©").
bool to_utf8(std::string const& bytes, char const* charset, std::string* out) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(charset, &status);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::u16string units(bytes.size() * 2 + 16, u'\0');
    int32_t length = ucnv_toUChars(cnv, units.data(), static_cast<int32_t>(units.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(cnv);
    if (U_FAILURE(status)) return false;
    out->assign(static_cast<size_t>(length) * 3 + 16, '\0');
    int32_t written = 0;
    u_strToUTF8(out->data(), static_cast<int32_t>(out->size()), &written, units.data(), length,
                &status);
    if (U_FAILURE(status)) return false;
    out->resize(static_cast<size_t>(written));
    return true;
}

struct Sample {
    std::string kind;
    std::string bytes;
};

char const* const legacy_sets[] = {
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
    "windows-1255", "windows-1256", "windows-1257", "windows-1258", "ibm-437",
    "ibm-850",      "ibm-866",      "KOI8-R",       "ISO-8859-2",   "ISO-8859-7",
    "Shift_JIS",    "EUC-JP",       "GB18030",      "Big5",         "EUC-KR",
    "UTF-16LE",     "UTF-16BE",
};
char const* const double_encoding_sets[] = {"windows-1252", "windows-1250", "windows-1251",
                                            "ibm-437"};
char const* const locales[] = {"fr", "de", "pl", "cs", "tr", "hu", "vi", "ru", "uk", "bg",
                               "el", "ja", "zh_CN", "zh_TW", "ko", "ar", "he", "fa", "th",
                               "hi", "ka", "hy", "am"};
char const* const catalogues[] = {"gdk-pixbuf.mo", "iso_3166-1.mo", "glib20.mo"};

// Every way a UTF-8 text is tried: as it is, with a mark, cut short, in
// each legacy set it fits, and doubly encoded through single-byte sets.
void add_variants(std::string const& kind, std::string const& text, std::vector<Sample>* out) {
    out->push_back({kind, text});
    out->push_back({kind + " +mark", "\xEF\xBB\xBF" + text});
    for (size_t cut : {7u, 16u, 41u, 200u})
        if (cut < text.size()) out->push_back({kind + " cut", text.substr(0, cut)});
    std::string converted;
    for (char const* set : legacy_sets)
        if (from_utf8(text, set, &converted) && converted != text)
            out->push_back({kind + " in " + set, converted});
    for (char const* set : double_encoding_sets)
        if (to_utf8(text, set, &converted)) out->push_back({kind + " doubled " + set, converted});
}

std::vector<Sample> corpus() {
    std::vector<Sample> samples;
    for (char const* text : written_texts) add_variants("written", text, &samples);
    std::string all_written;
    for (char const* text : written_texts) all_written += std::string(text) + "\n";
    add_variants("written, all", all_written, &samples);
    for (char const* locale : locales)
        for (char const* catalogue : catalogues) {
            std::string path =
                std::string("/usr/share/locale/") + locale + "/LC_MESSAGES/" + catalogue;
            std::vector<std::string> strings = translations(path);
            std::string whole;
            for (size_t i = 0; i < strings.size() && whole.size() < 16384; ++i)
                whole += strings[i] + "\n";
            if (!whole.empty()) add_variants(path, whole, &samples);
            for (size_t i = 0; i < strings.size() && i < 40; ++i)
                add_variants(path + " #" + std::to_string(i), strings[i], &samples);
        }
    return samples;
}

std::string const high_bytes = [] {
    std::string s;
    for (int b = 0x80; b <= 0xFF; ++b) s += static_cast<char>(b);
    return s;
}();

TEST(CharsetDetect, SureUtf8AgreesWithTheDetectorWhereverItAnswers) {
    std::vector<Sample> samples = corpus();
    ASSERT_GT(samples.size(), 1000u);
    size_t answered = 0, detector_utf8 = 0, legacy = 0, legacy_answered = 0;
    size_t few_multibyte = 0, few_multibyte_named_otherwise = 0;
    for (Sample const& s : samples) {
        String text = String::fromBytes(s.bytes.data(), s.bytes.size(), Charset::binary);
        int confidence = -1;
        Charset const* icu = _icu_c_detect_charset(&text, &confidence);
        bool icu_sure_utf8 = icu == Charset::utf8 || icu == Charset::utf8->bom_variant();
        if (icu_sure_utf8 && confidence == 100) ++detector_utf8;
        Charset const* sure = sure_utf8_charset(text);
        bool in_legacy_set = s.kind.find(" in ") != std::string::npos;
        legacy += in_legacy_set;
        if (sure != nullptr) {
            ++answered;
            legacy_answered += in_legacy_set;
            EXPECT_EQ(sure, icu) << s.kind << ": " << s.bytes;
            EXPECT_EQ(confidence, 100) << s.kind << ": " << s.bytes;
        }
        // Well-formed text with one to three multibyte characters and no
        // mark: the same text with four more would be answered.
        std::string more = s.bytes + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
        bool well_formed_few =
            sure == nullptr && s.bytes.find_first_of(high_bytes) != std::string::npos &&
            sure_utf8_charset(String::fromBytes(more.data(), more.size(), Charset::binary));
        if (well_formed_few) {
            ++few_multibyte;
            if (!icu_sure_utf8) ++few_multibyte_named_otherwise;
        }
        // The whole mechanism gives the detector's answer and confidence.
        int mechanism_confidence = -1;
        EXPECT_EQ(detect_charset(&text, DetectCharsetICU, &mechanism_confidence), icu) << s.kind;
        EXPECT_EQ(mechanism_confidence, confidence) << s.kind;
    }
    // The rule answers for most of what the detector calls UTF-8 for sure.
    EXPECT_GT(answered, detector_utf8 * 9 / 10);
    std::cout << samples.size() << " samples; the detector named " << detector_utf8
              << " UTF-8 with confidence 100, the rule answered " << answered << " (" << legacy_answered
              << " of the " << legacy << " in legacy sets); of " << few_multibyte
              << " well-formed with one to three multibyte characters and no mark, the detector"
              << " named " << few_multibyte_named_otherwise << " otherwise\n";
}

// A mark, or four multibyte characters, are what the rule needs; fewer
// without a mark, ill-formed bytes and NUL bytes leave the text to ICU.
TEST(CharsetDetect, SureUtf8Cases) {
    Charset const* marked = Charset::utf8->bom_variant();
    ASSERT_NE(marked, nullptr);
    struct Case {
        std::string bytes;
        Charset const* expected;
    } const cases[] = {
        {"\xEF\xBB\xBF" "plain text after a mark", marked},
        {"\xEF\xBB\xBF", Charset::utf8},  // only the mark
        {"façade, naïve, déjà", Charset::utf8},  // four
        {"façade, naïve, déj", nullptr},          // three
        {"日本語", nullptr},
        {"日本語の", Charset::utf8},
        {"plain ASCII only", nullptr},
        {"façade, naïve, déjà\xC3", nullptr},        // cut inside a character
        {"façade, naïve, déjà \xC0\xAF", nullptr},  // overlong
        {"façade, naïve, déjà \xED\xA0\x80", nullptr},  // surrogate
        {std::string("façade, naïve, déjà") + '\0', nullptr},
        {"\xEF\xBB\xBF" "a\xFF", nullptr},
        {"caf\xE9 na\xEFve d\xE9j\xE0 vu \xE0 la carte", nullptr},  // windows-1252
        // windows-1252 "Ã©tÃ© Ã  la plage, dÃ©jÃ": well-formed UTF-8, and
        // the detector takes it for UTF-8 too.
        {"\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage, d\xC3\xA9j\xC3\xA0", Charset::utf8},
    };
    for (Case const& c : cases) {
        String text = String::fromBytes(c.bytes.data(), c.bytes.size(), Charset::binary);
        EXPECT_EQ(sure_utf8_charset(text), c.expected) << c.bytes;
        int confidence = -1;
        Charset const* icu = _icu_c_detect_charset(&text, &confidence);
        if (c.expected != nullptr) {
            EXPECT_EQ(icu, c.expected) << c.bytes;
            EXPECT_EQ(confidence, 100) << c.bytes;
        }
    }
}

}  // namespace
}  // namespace tarvokit
