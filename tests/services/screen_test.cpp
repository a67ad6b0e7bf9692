// The Screen base (output buffering, the output lock, the hooks a host does
// not serve) and the console screen's output over redirected descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "services/console_screen.h"
#include "support/child_process.h"
#include "support/error_of.h"
#include "support/redirect.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
using tarvokit::test::Capture;
using tarvokit::test::error_of;

namespace {

// Records what reaches the host side.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out_text += text.u8str(); }
    void internal_err(String const& text) override { err_text += text.u8str(); }
    void flush() override { ++flushes; }
    std::string out_text, err_text;
    // Atomic because the lock test flushes from two threads.
    std::atomic<int> flushes{0};
};

std::unique_ptr<Screen> console(int flags = 0) { return std::unique_ptr<Screen>(CreateScreen(flags)); }

}  // namespace

TEST(Screen, OutputBufferCollectsUntilFlushed) {
    RecordingScreen s;
    s.ob_start();
    s.out(String("one "));
    s.outendl(String("two"));
    EXPECT_EQ(s.out_text, "");
    String got;
    // Getting the text does not end or empty the buffer: the same words are written out again by
    // ob_end_flush below.
    s.ob_get(&got);
    EXPECT_EQ(got.u8str(), "one two\n");
    s.ob_start();  // buffers do not nest: the first one and its text stay
    s.out(String("three"));
    s.err(String("E"));
    s.errendl(String("F"));
    EXPECT_EQ(s.err_text, "EF\n");  // error output is never buffered
    s.ob_end_flush();
    EXPECT_EQ(s.out_text, "one two\nthree");
    // The flush also ended the buffer, so this goes straight to the host.
    s.out(String("!"));
    EXPECT_EQ(s.out_text, "one two\nthree!");
}

TEST(Screen, OutputBufferDiscardedAndAbsent) {
    RecordingScreen s;
    // Starts with text to show that ob_get empties the string when no buffer is active, rather
    // than leaving it alone.
    String got("stale");
    s.ob_get(&got);
    EXPECT_EQ(got.size(), 0u);
    s.ob_end_flush();  // nothing active: nothing written
    s.ob_start();
    s.out(String("dropped"));
    s.ob_end_clean();
    s.outendl();
    EXPECT_EQ(s.out_text, "\n");
    s.ob_start();
    // Leaves a buffer active on purpose, so that the destructor has to deal with one.
    s.out(String("left at destruction"));
}

TEST(Screen, BaseHooks) {
    RecordingScreen s;
    char buffer[4];
    Charset const* cs = nullptr;
    EXPECT_EQ(s.read(buffer, sizeof buffer, 1, &cs), 0u);
    // The base class cannot ask, so it answers with the default button.
    EXPECT_EQ(s.msgbox(String("t"), String("x"), 3, 2, 0), 2);
    s.errendl();
    EXPECT_EQ(s.err_text, "\n");
    EXPECT_EQ(error_of([&] { s.modify_command(nullptr, String("x")); }), 1001);
    EXPECT_EQ(error_of([&] { s.browse(nullptr); }), 1001);
    try {
        s.wait(nullptr);
        // Without this the test would pass silently if wait returned normally.
        ADD_FAILURE() << "wait must raise";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.message.u8str(), "Feature 'wait' is not available.");
    }
    EXPECT_FALSE(s.is_interactive());
    s.set_interactive(true);
    EXPECT_TRUE(s.is_interactive());
}

TEST(Screen, OutputLockSerialisesAndFlushesOnRelease) {
    RecordingScreen s;
    std::atomic<bool> second_in{false};
    // Lives outside the block so that it can be joined after the lock is released. Joining while
    // the lock is held would wait forever, as the thread needs that lock to finish.
    std::thread other;
    {
        ScreenOutputLock lock(&s);
        other = std::thread([&] {
            ScreenOutputLock inner(&s);
            second_in = true;
        });
        // Gives the second thread time to get in if the lock did not hold it back. A thread that
        // starts late cannot fail a working lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(second_in);
        EXPECT_EQ(s.flushes, 0);
    }
    other.join();
    EXPECT_TRUE(second_in);
    // One flush for each lock released, and none while the first was still held.
    EXPECT_EQ(s.flushes, 2);
}

TEST(ConsoleScreen, CreateScreenFlags) {
    // The flags settle this, so the result does not depend on where the test's own input comes
    // from.
    EXPECT_TRUE(console(0x100)->is_interactive());
    EXPECT_FALSE(console(1)->is_interactive());
    ReleaseScreen(nullptr);
}

TEST(ConsoleScreen, BinaryShowsAsHexOnOutputAndRawOnError) {
    auto s = console();
    // The length is explicit and the charset is binary, which is what selects the hex form: bytes
    // 41 and FF print as "0h41FF" on output but pass unchanged to the error stream.
    String bytes = String::fromBytes("\x41\xFF", 2, Charset::binary);
    std::string shown, errors;
    {
        Capture out(1), err(2);
        s->out(bytes);
        s->err(bytes);
        shown = out.text();
        errors = err.text();
    }
    EXPECT_EQ(shown, "0h41FF");
    EXPECT_EQ(errors, "\x41\xFF");
    // An empty value still shows the prefix, so it can be told from no output.
    EXPECT_EQ(binary_as_hex(String::fromBytes("", 0, Charset::binary)).u8str(), "0h");
}

TEST(ConsoleScreen, RedirectedOutputUsesTheOutputCharset) {
    auto s = console();
    String euro("\xE2\x82\xAC");
    // Captured output is checked once the descriptors are back, so that a
    // failure's message is not captured with it.
    std::string unchanged, shown, errors;
    // An unknown name returns 1 and must leave the charset as it was, so the euro sign still comes
    // out as its three UTF-8 bytes.
    EXPECT_EQ(SetOutputCharset(s.get(), "no-such-charset"), 1);
    {
        Capture out(1);
        s->out(euro);
        unchanged = out.text();
    }
    EXPECT_EQ(unchanged, "\xE2\x82\xAC");
    // In windows-1252 the euro sign is the single byte 80. It is expected twice on descriptor 1,
    // once from out and once from PrintScreenUtf8, and once on the error stream.
    EXPECT_EQ(SetOutputCharset(s.get(), "windows-1252"), 0);
    {
        Capture out(1), err(2);
        s->out(euro);
        s->errendl(euro);
        PrintScreenUtf8(s.get(), "\xE2\x82\xAC!");
        shown = out.text();
        errors = err.text();
    }
    EXPECT_EQ(shown, "\x80\x80!");
    EXPECT_EQ(errors, "\x80\n");
}

TEST(ConsoleScreen, InputCharsetByName) {
    auto s = console();
    auto* c = static_cast<ConsoleScreen*>(s.get());
    // A name that is not known leaves the input charset at UTF-8.
    EXPECT_EQ(SetInputCharset(s.get(), "nonsense"), 1);
    EXPECT_EQ(c->input_charset(), Charset::utf8);
    EXPECT_EQ(SetInputCharset(s.get(), "UTF16LE"), 0);
    EXPECT_EQ(c->input_charset(), Charset::utf16le);
}

TEST(ConsoleScreen, ClosedPipeDoesNotEndTheProcess) {
    // Runs in a child because an unhandled SIGPIPE would end the whole test program.
    auto result = tarvokit::test::run_in_child([] {
        int fds[2];
        if (pipe(fds) != 0) _exit(3);
        // With no reader left, every write to the other end fails and raises SIGPIPE.
        close(fds[0]);
        dup2(fds[1], 1);
        auto s = console();
        s->out(String("nobody reads this"));
        // A second write shows that the screen survives the first failure.
        s->out(String("nor this"));
        sigset_t pending;
        // A signal that was merely blocked would still be waiting and could strike later, so
        // status 4 reports one left pending.
        sigpending(&pending);
        _exit(sigismember(&pending, SIGPIPE) ? 4 : 0);
    });
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, 0);
}

TEST(ConsoleScreen, ClearWritesNothingWhenRedirected) {
    auto s = console();
    // Holds a value that the capture must replace, so that an empty result is known to come from
    // it.
    std::string shown = "unread";
    {
        Capture out(1);
        // Redirected output must not receive the escape sequence that a terminal gets.
        s->clear();
        s->flush();
        shown = out.text();
    }
    EXPECT_EQ(shown, "");
}

TEST(ConsoleScreen, TerminalGetsUtf8AndTheClearSequence) {
    // A pseudo-terminal plays the user's side at the master end. O_NOCTTY keeps it from becoming
    // the controlling terminal of the test, and it has to be granted and unlocked before the other
    // end can be opened.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw;
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    // Raw mode passes bytes through unchanged, does not echo input back and does not wait for a
    // full line, so the two bytes typed below can be read without a newline.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);

    auto s = console();
    // Set to show that it has no effect here: a terminal gets UTF-8, where redirected output would
    // get the byte 80.
    ASSERT_EQ(SetOutputCharset(s.get(), "windows-1252"), 0);
    {
        tarvokit::test::Redirect out(1, terminal);
        s->out(String("\xE2\x82\xAC"));
        s->clear();
    }
    // The euro sign is followed by two escape sequences, the first moving the cursor home and the
    // second erasing the display.
    std::string const expected = "\xE2\x82\xAC\x1b[H\x1b[2J";
    std::string shown;
    pollfd ready = {master, POLLIN, 0};
    // The bytes may arrive in several pieces, so reading goes on until enough are there. The
    // two-second limit makes missing output fail the test instead of hanging it.
    while (shown.size() < expected.size() && poll(&ready, 1, 2000) == 1) {
        char chunk[64];
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) break;
        shown.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_EQ(shown, expected);

    // Typed text is UTF-8 whatever charset the caller expected.
    ASSERT_EQ(write(master, "\xC3\xA9", 2), 2);
    char buffer[8];
    size_t chars = 0;
    // Goes in as windows-1252 and must come back as UTF-8. The typed letter is two bytes but one
    // character, so the byte count and chars differ.
    Charset const* cs = get_charset_by_name("windows-1252");
    size_t got = ReadCharsFromHandleWin(terminal, buffer, sizeof buffer, 1, &chars, &cs);
    EXPECT_EQ(std::string(buffer, got), "\xC3\xA9");
    EXPECT_EQ(cs, Charset::utf8);
    EXPECT_EQ(chars, 1u);
    close(terminal);
    close(master);
}
