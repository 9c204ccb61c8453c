#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "host/common/frame_conversion.h"
#include "host/common/help_overlay.h"
#include "host/web/web_keys.h"
#include "platform/colour_depth.h"

// ---- The page's side (page/cellpaint.js sets up Module.cellpaint before the module starts) ----

// Sleeps until the page wakes the program or `ms` pass; infinity sleeps until woken.
EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.cellpaint.sleep(ms); });

EM_JS(void, web_request_frame, (), { Module.cellpaint.requestFrame(); });

// Copies a rectangle of the RGBA frame at `pixels` (640 x 480) onto the canvas.
EM_JS(void, web_put, (const void* pixels, int x, int y, int w, int h),
      { Module.cellpaint.put(pixels, x, y, w, h); });

EM_JS(void, web_tone, (int hertz, double seconds), { Module.cellpaint.tone(hertz, seconds); });

EM_JS(void, web_title, (const char* title), { Module.cellpaint.title(UTF8ToString(title)); });

EM_JS(void, web_pointer_shown, (int shown), { Module.cellpaint.pointerShown(shown); });

// Where the edit cursor is (row 0 for none), for the page's tests.
EM_JS(void, web_edit_cursor, (int row, int column), {
    Module.cellpaint.editCursor = [ row, column ];
});

namespace cellpaint {

namespace {

// A held, still button repeats its action at each reading; a display refreshes no faster.
constexpr double button_pacing = 0.008;
// The longest the program runs without giving the browser its turn, whatever it does.
constexpr double longest_run = 0.05;
constexpr std::size_t key_buffer_limit = 1024;
constexpr double blink_phase = 0.25;

// The one host the page's entry points reach; set while it exists.
WebHost* the_host = nullptr;

constexpr std::array<std::string_view, 9> help_keys = {
    "  Ctrl+O, Ctrl+Q .. Open, Exit (Ctrl+N is the browser's)",
    "  Esc ............. empty an answer; on an empty one, leave",
    "                    the question",
    "  Ctrl+End ........ quit at once; unsaved changes are kept",
    "                    for the next visit",
    "  Ctrl+C .......... quit while a question waits",
    "  F1 .............. this list, while held",
    "Touch: one finger is the left button, two are both",
    "Beside the picture: files, screenshot, full screen",
};

std::uint32_t rgba(Rgb6 c) {
    return 0xFF000000u | std::uint32_t{expand_6_to_8(c.blue)} << 16 |
           std::uint32_t{expand_6_to_8(c.green)} << 8 | expand_6_to_8(c.red);
}

std::uint32_t argb_to_rgba(std::uint32_t argb) {
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
}

} // namespace

WebHost::WebHost() : rgba_(static_cast<std::size_t>(RasterScreen::width * RasterScreen::height)) {
    the_host = this;
}

WebHost::~WebHost() {
    the_host = nullptr;
}

double WebHost::now() {
    return emscripten_get_now() / 1000;
}

void WebHost::attach_screen(const RasterScreen* screen) {
    screen_ = screen;
    presented_anything_ = false;
    request_present_if_stale();
}

// ---- Events ----

void WebHost::queue(const Event& event) {
    if (event.kind == Event::Kind::key && keys_.size() + events_.size() >= key_buffer_limit) {
        beep_due_ = true;
        return;
    }
    events_.push_back(event);
}

void WebHost::show_help(bool shown) {
    if (shown == help_shown_) return;
    help_shown_ = shown;
    request_present_if_stale();
}

void WebHost::drain(Drain how) {
    settle();
    while (!events_.empty()) {
        const Event& event = events_.front();
        const bool button_change =
            event.kind != Event::Kind::key && event.pointer.buttons != pointer_.buttons;
        // A button change is left for the next mouse reading, so no click goes unread.
        if (how == Drain::before_button_event && button_change) return;
        switch (event.kind) {
        case Event::Kind::pointer:
        case Event::Kind::focus_lost:
            pointer_.buttons = event.pointer.buttons;
            if (event.kind == Event::Kind::pointer) {
                pointer_.x = event.pointer.x;
                pointer_.y = event.pointer.y;
            }
            break;
        case Event::Kind::key:
            keys_.push_back(event.key);
            ++keys_pushed_;
            break;
        }
        events_.pop_front();
        if (button_change && how == Drain::to_button_change) return;
    }
}

void WebHost::settle() {
    if (note_until_ >= 0 && now() >= note_until_) {
        note_until_ = -1;
        show_title(title_);
    }
    if (beep_due_) {
        beep_due_ = false;
        beep();
    }
    if (keep_due_) {
        keep_due_ = false;
        keep_work();
    }
}

void WebHost::sleep_until(double until) {
    request_present_if_stale();
    double wake = until;
    if (edit_row_ != 0) wake = std::min(wake, next_blink(now()));
    if (note_until_ >= 0) wake = std::min(wake, note_until_);
    const double ms = (wake - now()) * 1000;
    web_sleep(wake == forever ? std::numeric_limits<double>::infinity() : std::max(0.0, ms));
    last_yield_ = now();
}

// ---- Host calls ----

PointerReading WebHost::read_pointer() {
    // Readings with a button held come at most once per pacing step, unless an event comes.
    if (pointer_.buttons != 0 && events_.empty() && now() < last_reading_time_ + button_pacing)
        sleep_until(last_reading_time_ + button_pacing);
    const std::uint64_t keys_before = keys_pushed_;
    drain(Drain::to_button_change);
    const bool nothing_new =
        pointer_ == last_reading_ && pointer_.buttons == 0 && keys_pushed_ == keys_before;
    if (nothing_new) {
        sleep_until(forever);
        drain(Drain::to_button_change);
    } else if (now() - last_yield_ > longest_run) {
        sleep_until(now());
    }
    request_present_if_stale();
    last_reading_ = pointer_;
    last_reading_time_ = now();
    return pointer_;
}

std::optional<Key> WebHost::take_key() {
    if (keys_.empty()) drain(Drain::before_button_event);
    // A loop that only polls still lets the browser run.
    if (now() - last_yield_ > longest_run) sleep_until(now());
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<Key> WebHost::peek_key() {
    if (keys_.empty()) drain(Drain::before_button_event);
    if (now() - last_yield_ > longest_run) sleep_until(now());
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
}

void WebHost::wait_for_input(double until) {
    // Only input new to this call ends it early.
    const std::uint64_t keys_before = keys_pushed_;
    for (;;) {
        // Button changes while the program waits for typing are taken now and never replayed.
        drain(Drain::everything);
        if (keys_pushed_ != keys_before || now() >= until) {
            request_present_if_stale();
            return;
        }
        sleep_until(until);
    }
}

void WebHost::show_pointer(bool shown) {
    web_pointer_shown(shown ? 1 : 0);
}

void WebHost::show_edit_cursor(int row, int column, bool insert) {
    if (row == edit_row_ && column == edit_column_ && insert == edit_insert_) return;
    edit_row_ = row;
    edit_column_ = column;
    edit_insert_ = insert;
    // A cursor that moves is lit at once, so typing never shows it missing.
    edit_since_ = now();
    web_edit_cursor(row, column);
    request_present_if_stale();
}

void WebHost::set_title(const std::string& title) {
    title_ = title;
    if (note_until_ < 0) show_title(title_);
}

void WebHost::show_title_note(const std::string& note, double seconds) {
    // An empty note ends the one shown.
    note_until_ = note.empty() ? -1 : now() + seconds;
    show_title(note.empty() ? title_ : note + " - cellpaint");
}

void WebHost::show_title(const std::string& title) {
    if (title == shown_title_) return;
    shown_title_ = title;
    web_title(shown_title_.c_str());
}

double WebHost::sound(int hertz, double seconds) {
    const double end = now() + std::max(0.0, seconds);
    if (hertz > 0 && seconds > 0) web_tone(hertz, seconds);
    return end;
}

// ---- Presenting ----

bool WebHost::edit_cursor_lit() const {
    if (edit_row_ < 1 || edit_row_ > RasterScreen::text_rows || edit_column_ < 1 ||
        edit_column_ > RasterScreen::text_columns)
        return false;
    const double t = emscripten_get_now() / 1000 - edit_since_;
    return std::fmod(t, 2 * blink_phase) < blink_phase;
}

double WebHost::next_blink(double t) const {
    const double phase = (t - edit_since_) / blink_phase;
    return edit_since_ + (std::floor(phase) + 1) * blink_phase;
}

WebHost::EditCursor WebHost::edit_cursor_now() const {
    return edit_cursor_lit() ? EditCursor{edit_row_, edit_column_, edit_insert_, true}
                             : EditCursor{};
}

void WebHost::request_present_if_stale() {
    if (present_requested_ || !screen_) return;
    const bool stale = !presented_anything_ || screen_->changes() != presented_changes_ ||
                       edit_cursor_now() != shown_cursor_ || help_shown_ != help_drawn_;
    if (!stale) return;
    present_requested_ = true;
    web_request_frame();
}

void WebHost::present() {
    present_requested_ = false;
    if (!screen_) return;
    constexpr int tile = RasterScreen::tile_size;
    constexpr int width = RasterScreen::width;
    const EditCursor cursor = edit_cursor_now();
    const bool whole =
        !presented_anything_ || screen_->palette() != shown_palette_ || help_shown_ || help_drawn_;
    // The bounds of the tiles changed since the last frame, and of the edit cursor's cell where
    // it was and where it is.
    int left = RasterScreen::width, top = RasterScreen::height, right = 0, bottom = 0;
    const auto include = [&](int x0, int y0, int x1, int y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    };
    if (whole) {
        include(0, 0, RasterScreen::width, RasterScreen::height);
    } else {
        for (int row = 0; row < RasterScreen::tile_rows; ++row)
            for (int column = 0; column < RasterScreen::tile_columns; ++column)
                if (screen_->tile_changed_at(column, row) > presented_changes_)
                    include(column * tile, row * tile, (column + 1) * tile, (row + 1) * tile);
        if (cursor != shown_cursor_)
            for (const EditCursor& c : {cursor, shown_cursor_})
                if (c.lit) include((c.column - 1) * 8, (c.row - 1) * 16, c.column * 8, c.row * 16);
    }
    std::array<std::uint32_t, 16> colours{};
    for (int k = 0; k < 16; ++k)
        colours[static_cast<std::size_t>(k)] = rgba(screen_->palette(k));
    if (colours != colours_.single) colours_ = PixelColours(colours);
    if (right > left && bottom > top)
        convert_rect(screen_->pixels(), colours_, 1, rgba_.data(), width,
                     {left, top, right - left, bottom - top});
    if (cursor.lit) {
        // Rows 14-15 of the text cell, or its lower half while inserting.
        const int first_row = cursor.insert ? 8 : 14;
        for (int y = (cursor.row - 1) * 16 + first_row; y < cursor.row * 16; ++y)
            for (int x = (cursor.column - 1) * 8; x < cursor.column * 8; ++x)
                rgba_[static_cast<std::size_t>(y * width + x)] =
                    colours_.single[RasterScreen::default_colour];
    }
    if (help_shown_) {
        static const HelpImage help = build_help_image(help_keys);
        for (int y = 0; y < help.height; ++y)
            for (int x = 0; x < help.width; ++x)
                rgba_[static_cast<std::size_t>((help.top + y) * width + help.left + x)] =
                    argb_to_rgba(help.argb[static_cast<std::size_t>(y * help.width + x)]);
    }
    if (right > left && bottom > top) web_put(rgba_.data(), left, top, right - left, bottom - top);
    presented_anything_ = true;
    presented_changes_ = screen_->changes();
    shown_palette_ = screen_->palette();
    shown_cursor_ = cursor;
    help_drawn_ = help_shown_;
}

// ---- Entry points for the page's script ----

std::optional<std::string> WebHost::take_dropped_file() {
    return std::exchange(dropped_file_, std::nullopt);
}

namespace {

void wake_program() {
    EM_ASM({
        if (Module.cellpaint.wake) Module.cellpaint.wake();
    });
}

} // namespace

extern "C" {

// Where the page writes the text an entry point reads: a key's code and meaning, a file's name.
EMSCRIPTEN_KEEPALIVE char* cellpaint_text(int which) {
    return the_host ? (which == 0 ? the_host->page_text_a : the_host->page_text_b) : nullptr;
}

// Buttons (1 left, 2 right, 4 middle) and a screen position, the page having mapped the canvas.
EMSCRIPTEN_KEEPALIVE void cellpaint_pointer(int buttons, int x, int y) {
    if (!the_host) return;
    WebHost::Event event;
    event.pointer = {static_cast<std::int16_t>(buttons & 7), static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y)};
    the_host->queue(event);
    wake_program();
}

// A key went down, its code in text 0 and its meaning in text 1; modifier bits 1 Ctrl, 2 Alt,
// 4 Shift. Returns whether the key was the program's, so the browser must not act on it.
EMSCRIPTEN_KEEPALIVE int cellpaint_key_down(int modifiers) {
    if (!the_host) return 0;
    const WebKeyMapping mapping =
        map_web_key(the_host->page_text_a, the_host->page_text_b,
                    {(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0});
    switch (mapping.action) {
    case WebKeyAction::none:
        // Ctrl with a letter stays the program's even where it means nothing to it, so the
        // browser never saves or prints the page instead.
        return (modifiers & 3) == 1 ? 1 : 0;
    case WebKeyAction::show_help:
        the_host->show_help(true);
        return 1;
    case WebKeyAction::unknown_character:
        the_host->refuse_key();
        break;
    case WebKeyAction::key: {
        WebHost::Event event;
        event.kind = WebHost::Event::Kind::key;
        event.key = mapping.key;
        the_host->queue(event);
        break;
    }
    }
    wake_program();
    return 1;
}

EMSCRIPTEN_KEEPALIVE void cellpaint_key_up() {
    if (the_host && std::string_view(the_host->page_text_a) == "F1") the_host->show_help(false);
}

// Releases made elsewhere are not seen; a drag must not go on painting meanwhile.
EMSCRIPTEN_KEEPALIVE void cellpaint_focus_lost() {
    if (!the_host) return;
    WebHost::Event event;
    event.kind = WebHost::Event::Kind::focus_lost;
    the_host->queue(event);
    the_host->show_help(false);
    wake_program();
}

EMSCRIPTEN_KEEPALIVE void cellpaint_page_hidden() {
    if (!the_host) return;
    the_host->note_page_hidden();
    wake_program();
}

// The page put a file in the program's folder, its name in text 0.
EMSCRIPTEN_KEEPALIVE void cellpaint_file_given() {
    if (!the_host) return;
    the_host->give_file(the_host->page_text_a);
    wake_program();
}

EMSCRIPTEN_KEEPALIVE void cellpaint_present() {
    if (the_host) the_host->present();
}

} // extern "C"

} // namespace cellpaint
