// Screen: everything the engine shows or asks passes through it.
//
// A host creates one Screen (CreateScreen for the console; the CGI host
// derives its own), hands it to the runtime and keeps it until the runtime
// is released. The base class buffers output (ob_start ... ob_end_flush),
// holds the output lock that print statements take around their pieces,
// and answers the hooks a host does not serve. Hosts derive from it across
// the library boundary, so the virtual operations keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
class VmStack;
struct ScreenState;

// The kind of an HTTP header line; every caller passes ScrHeaderLine.
enum ScrHeaderTypes : int32_t {
    ScrHeaderLine = 0,
};

// Button bits of msgbox: the buttons argument is their sum; the default
// and the result are one bit each.
enum MsgBoxButtons : int32_t {
    MsgBoxOk = 1,
    MsgBoxYes = 2,
    MsgBoxNo = 4,
    MsgBoxCancel = 8,
    MsgBoxAbort = 16,
    MsgBoxRetry = 32,
    MsgBoxIgnore = 64,
};

class TARVOKIT_API Screen {
public:
    Screen();
    virtual ~Screen();
    Screen(Screen const&) = delete;
    Screen& operator=(Screen const&) = delete;

    // Up to `count` characters of input into buffer (room for `size`
    // bytes); *charset names the bytes' charset. Base: no input.
    virtual size_t read(char* buffer, size_t size, size_t count, Charset const** charset);
    virtual void errendl();
    virtual void set_output_charset(Charset const* cs);
    virtual void set_input_charset(Charset const* cs);
    // One of the buttons; base: the default. The last argument is unused.
    virtual int msgbox(String const& title, String const& text, int buttons, int default_button,
                       int reserved);
    virtual void clear();
    virtual void header(ScrHeaderTypes type, String const& line, bool replace);
    virtual void on_load_module(VmStack* stack, String const& path);
    // Base: RuntimeError 1001 ("modify command", "browse", "wait").
    virtual void modify_command(VmStack* stack, String const& name);
    virtual void browse(VmStack* stack);
    virtual void wait(VmStack* stack);
    virtual void flush();
    virtual void internal_out(String const& text) = 0;
    virtual void internal_err(String const& text) = 0;
    // A print statement has put out all its pieces (unlock_output calls it
    // when no output buffer holds them). Base: flush(); a host that sends
    // its output in blocks may hold it longer.
    virtual void end_statement_output();

    // Program output: into the active output buffer, else internal_out.
    // None of these takes the output lock.
    void out(String const& text);
    void outendl(String const& text);
    void outendl();
    // Error output, never buffered.
    void err(String const& text);
    void errendl(String const& text);

    // Output buffering; buffers do not nest.
    void ob_start();
    void ob_get(String* out);
    void ob_end_clean();
    // The buffered text goes to the host, and the host flushes.
    void ob_end_flush();

    // The output mutex (not recursive); unlocking ends the statement's
    // output first (end_statement_output), unless an output buffer holds it.
    void lock_for_output();
    void unlock_output();

    void set_interactive(bool on);
    bool is_interactive() const;

private:
    ScreenState* state;
};

// Holds a screen's output lock for a scope: one print statement's pieces
// come out together.
class ScreenOutputLock {
public:
    explicit ScreenOutputLock(Screen* screen) : screen(screen) { screen->lock_for_output(); }
    // unlock_output releases the mutex even when the flush fails; a
    // destructor cannot pass that failure on.
    ~ScreenOutputLock() {
        try {
            screen->unlock_output();
        } catch (...) {
        }
    }
    ScreenOutputLock(ScreenOutputLock const&) = delete;
    ScreenOutputLock& operator=(ScreenOutputLock const&) = delete;

private:
    Screen* screen;
};

// A console screen; bit 0x100 of flags makes it interactive.
TARVOKIT_API Screen* CreateScreen(int flags);
// Deletes the screen; null is ignored.
TARVOKIT_API void ReleaseScreen(Screen* screen);
// NUL-terminated UTF-8 text through the screen's out path; a null screen or
// text raises RuntimeError 11.
TARVOKIT_API void PrintScreenUtf8(Screen* screen, char const* text);
// 1 for a name that is no charset name or alias (nothing changes), 11 for a
// null screen or name, else 0.
TARVOKIT_API int SetInputCharset(Screen* screen, char const* name);
TARVOKIT_API int SetOutputCharset(Screen* screen, char const* name);

// Up to `count` whole characters from descriptor `fd` into buffer, at most
// `size` bytes; adds the characters to *chars_read, answers the bytes
// stored. A terminal is read as UTF-8 (and *charset says so); anything else
// in *charset (binary when null). Blocks until the characters arrive or the
// input ends. A null buffer of a size above 0, a null chars_read or a null
// charset (the pointer, not what it points at) raises RuntimeError 11.
TARVOKIT_API size_t ReadCharsFromHandleWin(int fd, char* buffer, size_t size, size_t count,
                                           size_t* chars_read, Charset const** charset);
// The same from a library stream, in `charset` (binary when null), with
// the same refusals of a null buffer or chars_read.
TARVOKIT_API size_t ReadCharsFromStream(std::istream& in, char* buffer, size_t size,
                                        size_t count, size_t* chars_read,
                                        Charset const* charset);

}  // namespace tarvokit
