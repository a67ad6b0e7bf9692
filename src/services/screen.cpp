// The Screen base: output buffering, the output lock, the line helpers and
// the answers of hooks a host does not serve.
#include "tarvokit/screen.h"

#include <mutex>

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/runtime_error.h"
#include "text/required_pointer.h"

namespace tarvokit {

struct ScreenState {
    Concat* buffer = nullptr;  // the active output buffer; null when off
    bool interactive = false;
    std::mutex output;
};

Screen::Screen() : state(new ScreenState) {}

Screen::~Screen() {
    delete state->buffer;
    delete state;
}

size_t Screen::read(char*, size_t, size_t, Charset const**) { return 0; }
void Screen::errendl() { internal_err(String("\n")); }
void Screen::set_output_charset(Charset const*) {}
void Screen::set_input_charset(Charset const*) {}
int Screen::msgbox(String const&, String const&, int, int default_button, int) {
    return default_button;
}
void Screen::clear() {}
void Screen::header(ScrHeaderTypes, String const&, bool) {}
void Screen::on_load_module(VmStack*, String const&) {}

void Screen::modify_command(VmStack*, String const&) {
    throw RuntimeError(error_feature_not_available, String("modify command"));
}
void Screen::browse(VmStack*) { throw RuntimeError(error_feature_not_available, String("browse")); }
void Screen::wait(VmStack*) { throw RuntimeError(error_feature_not_available, String("wait")); }
void Screen::flush() {}
void Screen::end_statement_output() { flush(); }

void Screen::out(String const& text) {
    if (state->buffer)
        state->buffer->append(text);
    else
        internal_out(text);
}

void Screen::outendl(String const& text) {
    out(text);
    outendl();
}

void Screen::outendl() { out(String("\n")); }
void Screen::err(String const& text) { internal_err(text); }

void Screen::errendl(String const& text) {
    internal_err(text);
    internal_err(String("\n"));
}

void Screen::ob_start() {
    if (!state->buffer) state->buffer = new Concat();
}

void Screen::ob_get(String* out) {
    *out = state->buffer ? state->buffer->to_string(false) : String();
}

void Screen::ob_end_clean() {
    delete state->buffer;
    state->buffer = nullptr;
}

void Screen::ob_end_flush() {
    if (!state->buffer) return;
    // Detached first, so that the text reaches the host even if the host's
    // output starts a new buffer.
    Concat* buffer = state->buffer;
    state->buffer = nullptr;
    try {
        internal_out(buffer->to_string(false));
    } catch (...) {
        delete buffer;
        throw;
    }
    delete buffer;
    flush();
}

void Screen::lock_for_output() { state->output.lock(); }

void Screen::unlock_output() {
    // Text held in an output buffer has not reached the host: there is
    // nothing to flush, and a host's flush (the CGI header block) must not
    // act as if output had begun.
    if (state->buffer) {
        state->output.unlock();
        return;
    }
    try {
        end_statement_output();
    } catch (...) {
        state->output.unlock();
        throw;
    }
    state->output.unlock();
}

void Screen::set_interactive(bool on) { state->interactive = on; }
bool Screen::is_interactive() const { return state->interactive; }

void ReleaseScreen(Screen* screen) { delete screen; }

void PrintScreenUtf8(Screen* screen, char const* text) {
    required(screen)->out(String::fromBytes(required(text), Charset::utf8));
}

int SetInputCharset(Screen* screen, char const* name) {
    if (screen == nullptr || name == nullptr) return error_invalid_argument;
    Charset const* cs = get_charset_by_name(name);
    if (!cs) return 1;
    screen->set_input_charset(cs);
    return 0;
}

int SetOutputCharset(Screen* screen, char const* name) {
    if (screen == nullptr || name == nullptr) return error_invalid_argument;
    Charset const* cs = get_charset_by_name(name);
    if (!cs) return 1;
    screen->set_output_charset(cs);
    return 0;
}

}  // namespace tarvokit
