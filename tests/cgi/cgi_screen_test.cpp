// The CGI screen: the header block before the first output, field names and
// their order, replacement, line ends in the body, refused header lines, the
// request body's length, the answer of a failed page, and the writes the
// answer goes out in.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cgi_screen.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {
namespace {

constexpr char default_line[] = "Content-type: text/html; charset=utf-8\n";

std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string all;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
    return all;
}

// One screen writing into temporary files; `run` acts on it, then the
// screen is destroyed, and the output is what the client would receive.
template <class Run>
std::string cgi_output(Run run, std::string* errors = nullptr) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    {
        CgiScreen screen(fileno(out), err, -1);
        run(screen);
    }
    std::string text = contents(out);
    if (errors) *errors = contents(err);
    std::fclose(out);
    std::fclose(err);
    return text;
}

TEST(CgiScreen, HeaderBlockComesFirstAndAlsoWithoutOutput) {
    EXPECT_EQ(cgi_output([](CgiScreen& s) { s.out(String("Hello")); }),
              std::string(default_line) + "\nHello");
    EXPECT_EQ(cgi_output([](CgiScreen&) {}), std::string(default_line) + "\n");
    std::string errors;
    EXPECT_EQ(cgi_output([](CgiScreen& s) { s.errendl(String("failed")); }, &errors),
              std::string(default_line) + "\n");
    EXPECT_EQ(errors, "failed\n");  // error output never touches the response
}

TEST(CgiScreen, HeaderLinesByKey) {
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, bool>> lines;  // line, replace
        std::string expected_block;
    } cases[] = {
        {"program's Content-type wins", {{"Content-type: application/json", true}},
         "Content-type: application/json\n"},
        {"field names match without regard to case: one Content-Type",
         {{"Content-Type: text/plain", true}}, "Content-Type: text/plain\n"},
        {"a later line of another case replaces", {{"X-A: 1", true}, {"x-a: 2", true}},
         std::string(default_line) + "x-a: 2\n"},
        {"no replace keeps the first of any case", {{"X-A: 1", true}, {"X-a: 2", false}},
         std::string(default_line) + "X-A: 1\n"},
        {"replace keeps the second", {{"X-A: 1", true}, {"X-A: 2", true}},
         std::string(default_line) + "X-A: 2\n"},
        {"no replace keeps the first", {{"X-A: 1", true}, {"X-A: 2", false}},
         std::string(default_line) + "X-A: 1\n"},
        {"sorted by name without regard to case, not by setting order",
         {{"x-powered: t", true}, {"Set-Cookie: a=1", true}},
         std::string(default_line) + "Set-Cookie: a=1\nx-powered: t\n"},
        {"every token character makes a name", {{"A1!#$%&'*+-.^_`|~: v", true}},
         "A1!#$%&'*+-.^_`|~: v\n" + std::string(default_line)},
        {"non-ascii text is substituted", {{"X-Name: Gr\xC3\xBC\xC3\x9F" "e", true}},
         std::string(default_line) + "X-Name: Gr??e\n"},
    };
    for (Case const& c : cases) {
        std::string got = cgi_output([&](CgiScreen& s) {
            for (auto const& [line, replace] : c.lines) s.header(ScrHeaderLine, String(line), replace);
            s.out(String("body"));
        });
        EXPECT_EQ(got, c.expected_block + "\nbody") << c.name;
    }
}

TEST(CgiScreen, HeaderAfterFirstOutputIsNeverSent) {
    EXPECT_EQ(cgi_output([](CgiScreen& s) {
                  s.out(String("a"));
                  s.header(ScrHeaderLine, String("X-Late: 1"), true);
                  s.out(String("b"));
              }),
              std::string(default_line) + "\nab");
}

TEST(CgiScreen, CrLfInTheBodyBecomesLf) {
    struct Case {
        char const* printed;
        char const* sent;
    };
    Case const cases[] = {
        {"a\r\nb\r\n", "a\nb\n"}, {"\r\r\n", "\r\n"}, {"a\rb", "a\rb"},
        {"ab\r", "ab\r"},           {"\r\n\r\n", "\n\n"}, {"plain", "plain"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(cgi_output([&](CgiScreen& s) { s.out(String(c.printed)); }),
                  std::string(default_line) + "\n" + c.sent)
            << c.printed;
    // Within one piece only: a CR ending one piece and an LF starting the
    // next are both kept.
    EXPECT_EQ(cgi_output([](CgiScreen& s) {
                  s.out(String("a\r"));
                  s.out(String("\nb"));
              }),
              std::string(default_line) + "\na\r\nb");
    // Body text is sent as UTF-8.
    EXPECT_EQ(cgi_output([](CgiScreen& s) {
                  String text = String::fromBytes("caf\xE9", 4, get_charset_by_name("windows-1252"));
                  s.out(text);
              }),
              std::string(default_line) + "\ncaf\xC3\xA9");
}

// A control character anywhere, or a field name that is no HTTP token (no
// ":", an empty name, a space, a separator, a non-ASCII letter), is refused.
TEST(CgiScreen, HeaderLineWithControlCharacterOrBadNameIsRefused) {
    std::string got = cgi_output([](CgiScreen& s) {
        for (char const* bad : {"X-Echo: a\r\nSet-Cookie: evil=1", "X-A: 1\n", "X-B: \r",
                                "X-C: \x0b", "X-D: \x7f", "X\tE: 1", "X A: b", "X-A b",
                                ": b", " X-A: b", "X-A : b", "X(A): b", "X\"A: b", "X/A: b",
                                "Gr\xC3\xBC\xC3\x9F" "e: b", "Content-Type text/plain"}) {
            try {
                s.header(ScrHeaderLine, String(bad), true);
                ADD_FAILURE() << "accepted " << bad;
            } catch (RuntimeError const& e) {
                EXPECT_EQ(e.number, 11);
            }
        }
    });
    EXPECT_EQ(got, std::string(default_line) + "\n");
    EXPECT_EQ(cgi_output([](CgiScreen& s) { s.header(ScrHeaderLine, String("X-Tab: a\tb"), true); }),
              std::string(default_line) + "X-Tab: a\tb\n\n");
}

TEST(CgiScreen, RequestBodyBytesPassUnchanged) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string body = "name=Gr\xC3\xBC\xC3\x9F" "e&x=\xE2\x82\xAC";
    ASSERT_EQ(write(fds[1], body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(fds[1]);
    std::FILE* out = std::tmpfile();
    {
        CgiScreen screen(fileno(out), stderr, fds[0]);
        std::string got;
        char buffer[1024];
        Charset const* cs = Charset::utf8;
        size_t n;
        while ((n = screen.read(buffer, sizeof buffer, 128, &cs)) > 0) got.append(buffer, n);
        EXPECT_EQ(got, body);
        EXPECT_EQ(cs, Charset::utf8);
    }
    close(fds[0]);
    std::fclose(out);
}

// Bytes of standard input past the body's announced length are not read:
// they stay for whoever reads the descriptor next.
TEST(CgiScreen, RequestBodyEndsAtItsLength) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string input = "0123456789tail";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    std::FILE* out = std::tmpfile();
    {
        CgiScreen screen(fileno(out), stderr, fds[0], 10);
        std::string got;
        char buffer[1024];
        Charset const* cs = Charset::binary;
        size_t n;
        while ((n = screen.read(buffer, sizeof buffer, sizeof buffer, &cs)) > 0) got.append(buffer, n);
        EXPECT_EQ(got, "0123456789");
    }
    char rest[16];
    EXPECT_EQ(read(fds[0], rest, sizeof rest), 4);
    close(fds[0]);
    std::fclose(out);
}

// A failure before any output replaces the program's header lines and its
// buffered output by the status and its reason; after output it changes
// nothing.
TEST(CgiScreen, FailureAnswersWithStatusBeforeOutputOnly) {
    struct Case {
        int status;
        char const* expected;
    } const cases[] = {
        {500, "Content-type: text/plain; charset=utf-8\nStatus: 500 Internal Server Error\n\n"
              "Internal Server Error\n"},
        {404, "Content-type: text/plain; charset=utf-8\nStatus: 404 Not Found\n\nNot Found\n"},
        {403, "Content-type: text/plain; charset=utf-8\nStatus: 403 Forbidden\n\nForbidden\n"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(cgi_output([&](CgiScreen& s) {
                      s.header(ScrHeaderLine, String("Set-Cookie: session=1"), true);
                      s.ob_start();
                      s.out(String("half a page"));
                      s.fail(c.status);
                  }),
                  c.expected);
    }
    EXPECT_EQ(cgi_output([](CgiScreen& s) {
                  s.out(String("partial"));
                  s.fail(500);
              }),
              std::string(default_line) + "\npartial");
}

// One print statement: its pieces under the output lock, as the engine
// prints them.
void print_line(CgiScreen& screen, std::string const& text) {
    ScreenOutputLock lock(&screen);
    screen.outendl(String(text.c_str()));
}

// The write(2) calls of the screen's output, each seen as one message: the
// screen writes to one end of a sequenced-packet socket pair, a thread
// reads the other.
class WriteRecorder {
public:
    WriteRecorder() {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        reader = std::thread([this] {
            std::vector<char> buffer(1 << 20);
            ssize_t n;
            while ((n = recv(fds[1], buffer.data(), buffer.size(), 0)) > 0) {
                std::lock_guard<std::mutex> hold(lock);
                writes.emplace_back(buffer.data(), static_cast<size_t>(n));
                bytes += static_cast<size_t>(n);
            }
        });
    }
    ~WriteRecorder() { finish(); }
    int fd() const { return fds[0]; }
    size_t seen() const { return bytes; }
    // Waits up to five seconds for `n` bytes in all; the bytes seen.
    size_t wait_for(size_t n) {
        for (int i = 0; i < 500 && bytes < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return bytes;
    }
    // Closes the writing end and waits for the reader; the writes seen.
    std::vector<std::string> finish() {
        if (fds[0] >= 0) {
            close(fds[0]);
            fds[0] = -1;
            reader.join();
            close(fds[1]);
        }
        return writes;
    }

private:
    int fds[2] = {-1, -1};
    std::thread reader;
    std::mutex lock;
    std::vector<std::string> writes;
    std::atomic<size_t> bytes{0};
};

std::string joined(std::vector<std::string> const& writes) {
    std::string all;
    for (std::string const& w : writes) all += w;
    return all;
}

// Also an answer larger than the block a page starts with: the block grows
// instead of going out early.
TEST(CgiScreen, HeaderBlockAndBodyGoOutInOneWrite) {
    for (int rows : {50, 2000}) {
        SCOPED_TRACE(rows);
        WriteRecorder recorder;
        std::string expected = std::string(default_line) + "\n";
        {
            CgiScreen screen(recorder.fd(), stderr, -1);
            for (int i = 0; i < rows; ++i) {
                std::string row = "<tr><td>" + std::to_string(i) + "</td></tr>";
                print_line(screen, row);
                expected += row + "\n";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(recorder.seen(), 0u) << "written before the page ended";
        }
        if (rows > 50) {
            EXPECT_GT(expected.size(), ResponseWriter::first_capacity);
            EXPECT_LT(expected.size(), ResponseWriter::capacity);
        }
        std::vector<std::string> writes = recorder.finish();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], expected);
    }
}

// A large answer goes out while the page still runs, in writes no larger
// than a block, and arrives whole.
TEST(CgiScreen, LargeAnswerGoesOutInBlocksBeforeThePageEnds) {
    WriteRecorder recorder;
    std::string line(999, 'x');
    size_t const lines = 2000;  // about 2 MB: many blocks
    {
        CgiScreen screen(recorder.fd(), stderr, -1);
        for (size_t i = 0; i < lines; ++i) print_line(screen, line);
        EXPECT_GE(recorder.wait_for(lines * 1000 - ResponseWriter::capacity),
                  lines * 1000 - ResponseWriter::capacity);
    }
    std::vector<std::string> writes = recorder.finish();
    for (std::string const& w : writes) EXPECT_LE(w.size(), ResponseWriter::capacity);
    EXPECT_LT(writes.size(), 2 * lines * 1000 / ResponseWriter::capacity + 2);
    std::string all = joined(writes);
    EXPECT_EQ(all.size(), std::string(default_line).size() + 1 + lines * 1000);
    EXPECT_EQ(all.substr(all.size() - 2), "x\n");
}

// ob_end_flush() sends what it held at once, and so does a flush (before a
// child process writes); text held past the hold limit goes out at the end
// of the next print statement.
TEST(CgiScreen, FlushesSendAtOnce) {
    struct Case {
        char const* name;
        void (*act)(CgiScreen&);
    } const cases[] = {
        {"ob_end_flush", [](CgiScreen& s) {
             s.ob_start();
             s.out(String("held"));
             s.ob_end_flush();
         }},
        {"flush", [](CgiScreen& s) {
             print_line(s, "held");
             s.flush();
         }},
        {"hold limit", [](CgiScreen& s) {
             print_line(s, "held");
             std::this_thread::sleep_for(std::chrono::milliseconds(ResponseWriter::hold_limit_ms + 50));
             print_line(s, "next");
         }},
    };
    for (Case const& c : cases) {
        WriteRecorder recorder;
        CgiScreen screen(recorder.fd(), stderr, -1);
        c.act(screen);
        EXPECT_GE(recorder.wait_for(std::string(default_line).size() + 5),
                  std::string(default_line).size() + 5)
            << c.name;
    }
}

// An error report follows the output printed before it, where both reach
// the same file (a page run by hand, its output and errors on one terminal).
TEST(CgiScreen, ErrorOutputFollowsTheOutputBeforeIt) {
    std::FILE* f = std::tmpfile();
    {
        CgiScreen screen(fileno(f), f, -1);
        print_line(screen, "before");
        screen.errendl(String("failed"));
        print_line(screen, "after");
    }
    EXPECT_EQ(contents(f), std::string(default_line) + "\nbefore\nfailed\nafter\n");
    std::fclose(f);
}

// A page that crashes has its output up to the crash sent before the
// crash report.
TEST(CgiScreenDeathTest, OutputBeforeACrashGoesOut) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EXIT(
        {
            CgiScreen screen(fds[1], stderr, -1);
            write_out_on_crash(screen.response());
            print_line(screen, "before the crash");
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(SIGSEGV), "abnormally terminated after SIGSEGV");
    close(fds[1]);
    std::string got;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_EQ(got, std::string(default_line) + "\nbefore the crash\n");
}

}  // namespace
}  // namespace tarvokit
