#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/common/frame_conversion.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/termination_signals.h"
#include "host/sdl/utf8_text.h"
#include "host/sdl/window_mapping.h"
#include "host/sdl/x11_errors.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// A held, still button repeats its action at each reading, which shows nothing new faster than
// a display refreshes; any event ends the wait at once.
constexpr double button_pacing = 0.008;
constexpr double longest_sleep = 0.25;
constexpr double pump_interval = 0.0005;
constexpr std::size_t key_buffer_limit = 1024;
constexpr double note_seconds = 3;
constexpr const char* title_suffix = " - cellpaint";

std::int16_t button_bit(std::uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return PointerReading::left;
    case SDL_BUTTON_RIGHT:
        return PointerReading::right;
    case SDL_BUTTON_MIDDLE:
        return PointerReading::middle;
    default:
        return 0;
    }
}

bool is_button_event(const SDL_Event& e) {
    return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
}

// Starts the video driver the user named, or else the first real display found. Drivers that
// show nothing are never picked unasked, and display servers are tried only where their
// address is set, so a machine without a display fails at once and quietly.
bool start_video() {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    if (named && *named) return SDL_Init(SDL_INIT_VIDEO) == 0;
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    std::string first_error = "no display found";
    bool tried = false;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string_view driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        if (driver == "x11" && !(x11 && *x11)) continue;
        if (driver == "wayland" && !(wayland && *wayland)) continue;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, SDL_GetVideoDriver(i), SDL_HINT_OVERRIDE);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        // The first display tried is the one the user most likely meant.
        if (!tried) first_error = SDL_GetError();
        tried = true;
    }
    SDL_SetError("%s", first_error.c_str());
    return false;
}

} // namespace

Clock::Clock() : frequency_(SDL_GetPerformanceFrequency()), start_(SDL_GetPerformanceCounter()) {}

double Clock::now() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) /
           static_cast<double>(frequency_);
}

std::unique_ptr<SdlHost> SdlHost::open(const WindowChoices& choices) {
    // Real pixels on high-density displays, so the integer scale never blurs.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The pointer is captured by capture_as_held, after the press's frame: on X the grab is a
    // round trip that would otherwise come before the painted cell.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "cellpaint");
    // Termination signals are the program's (termination_signals.h): in SDL's quit event they
    // would count as a window close, which a waiting question holds back.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The software path by default; SDL's own environment variable can still ask for a renderer.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Before SDL starts: it puts back the X error handler it found when it shuts down, and the
    // late message's error comes in just then.
    let_late_window_messages_pass();
    if (!start_video()) {
        // Where nothing names a display, the likely cause is a session without one, not the
        // last driver that was tried.
        const auto set = [](const char* name) {
            const char* value = SDL_getenv(name);
            return value && *value;
        };
        if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
            std::fputs("cellpaint: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                       "--export-png and --import-png work without one\n",
                       stderr);
        else
            std::fprintf(stderr, "cellpaint: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlHost> host(new SdlHost);
    SDL_Rect usable{0, 0, RasterScreen::width, RasterScreen::height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int fitting = fitting_scale(usable.w, usable.h);
    const int scale = choices.scale > 0 ? std::min(choices.scale, fitting) : fitting;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (choices.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    host->window_ =
        SDL_CreateWindow("cellpaint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         RasterScreen::width * scale, RasterScreen::height * scale, flags);
    if (!host->window_) {
        std::fprintf(stderr, "cellpaint: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(host->window_, RasterScreen::width, RasterScreen::height);
    // The frame decorations are known only once the window is up; the scale must fit with them.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(host->window_, &top, &left, &bottom, &right) == 0) {
        const int framed = fitting_scale(usable.w - left - right, usable.h - top - bottom);
        if (framed < scale) {
            SDL_SetWindowSize(host->window_, RasterScreen::width * framed,
                              RasterScreen::height * framed);
            SDL_SetWindowPosition(host->window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    host->presenter_.emplace(host->window_, host->clock_);
    host->speaker_.emplace(host->clock_);
    SDL_StartTextInput();
    return host;
}

SdlHost::~SdlHost() {
    speaker_.reset();
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::attach_screen(const RasterScreen* screen) {
    presenter_->attach_screen(screen);
}

// ---- Events ----

void SdlHost::drain(Drain how) {
    if (termination_signalled()) request_termination();
    end_note_when_due();
    speaker_->settle();
    // Each pump asks the display server; the calls of one pass, or the drain right after a
    // wait that pumped, find nothing new there.
    if (now() - last_pump_ >= pump_interval) {
        SDL_PumpEvents();
        last_pump_ = now();
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (is_button_event(event)) {
            // A button event is left for the next mouse reading, so no click goes unread.
            if (how == Drain::before_button_event) return;
            // Where a held button moved to before it changes is a reading of its own, so a
            // stroke reaches the place the button went up.
            const bool moved = pointer_.x != last_reading_.x || pointer_.y != last_reading_.y;
            if (how == Drain::to_button_change && pointer_.buttons != 0 && moved) return;
        }
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (handle(event) && how == Drain::to_button_change) return;
    }
}

bool SdlHost::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        request_close();
        return false;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            presenter_->update_geometry();
            return false;
        case SDL_WINDOWEVENT_EXPOSED:
            // A window manager that carries out a fullscreen switch late resizes the window to
            // the size SDL has noted already, so only the exposure tells of it.
            presenter_->update_geometry();
            return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            shift_held_ = (SDL_GetModState() & KMOD_SHIFT) != 0;
            return resync_buttons();
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Releases made elsewhere are not seen; a drag must not go on painting meanwhile,
            // nor the list of controls stay up.
            letterbox_presses_ = 0;
            shift_chord_ = right_held_ = false;
            presenter_->show_help(false);
            return set_buttons(0);
        default:
            return false;
        }
    case SDL_MOUSEMOTION:
        move_pointer(event.motion.x, event.motion.y);
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return handle_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN, event.button.x,
                             event.button.y);
    case SDL_KEYDOWN: {
        shift_held_ = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        const KeyMapping mapping =
            map_key(event.key.keysym.sym, event.key.keysym.mod, event.key.keysym.scancode);
        // A character key's text comes next; one already given as a code must not also type.
        const SDL_Keycode sym = event.key.keysym.sym;
        drop_next_text_ = mapping.action == KeyAction::key && sym >= ' ' && sym != SDLK_DELETE &&
                          (sym & SDLK_SCANCODE_MASK) == 0;
        if (mapping.action == KeyAction::toggle_fullscreen) {
            // A held key would flip the window back and forth.
            if (event.key.repeat) return false;
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                              SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            presenter_->update_geometry();
        } else if (mapping.action == KeyAction::show_help) {
            presenter_->show_help(true);
        } else if (mapping.action == KeyAction::screenshot) {
            if (!event.key.repeat) take_screenshot();
        } else if (mapping.action == KeyAction::key) {
            push_key(mapping.key);
        }
        return false;
    }
    case SDL_KEYUP:
        shift_held_ = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        drop_next_text_ = false;
        if (event.key.keysym.sym == SDLK_F1) presenter_->show_help(false);
        return false;
    case SDL_DROPFILE:
        // The program takes it when the editing loop runs next; a later one replaces it.
        dropped_ = event.drop.file;
        SDL_free(event.drop.file);
        return false;
    case SDL_DROPTEXT:
        SDL_free(event.drop.file);
        return false;
    case SDL_TEXTINPUT:
        if (drop_next_text_) {
            drop_next_text_ = false;
            return false;
        }
        for (char32_t c : decode_utf8(event.text.text)) {
            if (auto code = character_code(c))
                push_key(Key{*code, 0});
            else
                beep();
        }
        return false;
    default:
        return false;
    }
}

void SdlHost::push_key(Key key) {
    if (keys_.size() >= key_buffer_limit) {
        beep();
        return;
    }
    keys_.push_back(key);
    ++keys_pushed_;
}

bool SdlHost::move_pointer(int window_x, int window_y) {
    const ScreenPoint p = presenter_->to_screen(window_x, window_y);
    pointer_.x = static_cast<std::int16_t>(p.x);
    pointer_.y = static_cast<std::int16_t>(p.y);
    return p.inside;
}

bool SdlHost::set_buttons(std::int16_t buttons) {
    if (buttons == pointer_.buttons) return false;
    pointer_.buttons = buttons;
    return true;
}

void SdlHost::capture_as_held() {
    // Captured while held, so a release outside the window still arrives.
    const bool held = pointer_.buttons != 0;
    if (held == captured_) return;
    SDL_CaptureMouse(held ? SDL_TRUE : SDL_FALSE);
    captured_ = held;
}

bool SdlHost::handle_button(std::uint8_t button, bool down, int window_x, int window_y) {
    constexpr std::int16_t left = PointerReading::left, right = PointerReading::right;
    std::int16_t bit = button_bit(button);
    const bool inside = move_pointer(window_x, window_y);
    if (bit == 0) return false;
    if (down) {
        if (!inside) {
            letterbox_presses_ |= bit;
            return false;
        }
        if (bit == right) right_held_ = true;
        if (bit == left && shift_held_) {
            shift_chord_ = true;
            bit = left | right;
        }
        return set_buttons(pointer_.buttons | bit);
    }
    if (letterbox_presses_ & bit) {
        letterbox_presses_ &= ~bit;
        return false;
    }
    if (bit == right) {
        right_held_ = false;
        // The Shift chord still holds it.
        if (shift_chord_) return false;
    }
    if (bit == left && shift_chord_) {
        shift_chord_ = false;
        if (!right_held_) bit = left | right;
    }
    return set_buttons(pointer_.buttons & ~bit);
}

bool SdlHost::resync_buttons() {
    int global_x = 0, global_y = 0, window_x = 0, window_y = 0;
    const Uint32 state = SDL_GetGlobalMouseState(&global_x, &global_y);
    SDL_GetWindowPosition(window_, &window_x, &window_y);
    const bool inside = move_pointer(global_x - window_x, global_y - window_y);
    std::int16_t buttons = 0;
    for (std::uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
        const std::int16_t bit = button_bit(button);
        if (!(state & SDL_BUTTON(button))) {
            letterbox_presses_ &= ~bit;
            continue;
        }
        // A button still held counts only if it went down over the image.
        if ((pointer_.buttons & bit) || (inside && !(letterbox_presses_ & bit))) buttons |= bit;
    }
    right_held_ = (buttons & PointerReading::right) != 0;
    if (shift_chord_ && (buttons & PointerReading::left)) buttons |= PointerReading::right;
    return set_buttons(buttons);
}

// ---- Host calls ----

PointerReading SdlHost::read_pointer() {
    // What the last pass drew goes out before any wait: a click shows as soon as it is painted.
    presenter_->present_if_due();
    capture_as_held();
    // Readings with a button held come at most once per pacing step, unless an event or a
    // present falls due first.
    if (pointer_.buttons != 0 && now() < last_reading_time_ + button_pacing) {
        const int ms = sleep_budget_ms(last_reading_time_ + button_pacing);
        if (ms > 0) wait_for_event(ms);
    }
    const std::uint64_t keys_before = keys_pushed_;
    const bool closed_before = close_requested();
    drain(Drain::to_button_change);
    const bool nothing_new = pointer_ == last_reading_ && pointer_.buttons == 0 &&
                             keys_pushed_ == keys_before && close_requested() == closed_before &&
                             !dropped_;
    if (nothing_new) {
        presenter_->present_if_due();
        const int ms = sleep_budget_ms(forever);
        if (ms > 0) wait_for_event(ms);
        drain(Drain::to_button_change);
    }
    presenter_->present_if_due();
    last_reading_ = pointer_;
    last_reading_time_ = now();
    return pointer_;
}

std::optional<Key> SdlHost::take_key() {
    if (keys_.empty()) drain(Drain::before_button_event);
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<Key> SdlHost::peek_key() {
    if (keys_.empty()) drain(Drain::before_button_event);
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
}

void SdlHost::wait_for_input(double until) {
    // Only input new to this call ends it early: a key left in the buffer must not turn a
    // timed wait into a busy loop.
    const std::uint64_t keys_before = keys_pushed_;
    const bool closed_before = close_requested();
    for (;;) {
        // Button changes while the program waits for typing are taken now and never replayed.
        drain(Drain::everything);
        presenter_->present_if_due();
        capture_as_held();
        if (keys_pushed_ != keys_before || close_requested() != closed_before || now() >= until)
            return;
        const int ms = sleep_budget_ms(until);
        if (ms > 0) wait_for_event(ms);
    }
}

void SdlHost::show_pointer(bool shown) {
    presenter_->show_pointer(shown);
}

void SdlHost::show_edit_cursor(int row, int column, bool insert) {
    presenter_->show_edit_cursor(row, column, insert);
}

void SdlHost::set_title(const std::string& title) {
    program_title_ = valid_utf8(title);
    if (note_until_ < 0) SDL_SetWindowTitle(window_, program_title_.c_str());
}

void SdlHost::show_title_note(const std::string& note, double seconds) {
    if (note.empty()) {
        note_until_ = -1;
        SDL_SetWindowTitle(window_, program_title_.c_str());
        return;
    }
    note_until_ = now() + seconds;
    SDL_SetWindowTitle(window_, (valid_utf8(note) + title_suffix).c_str());
}

void SdlHost::end_note_when_due() {
    if (note_until_ < 0 || now() < note_until_) return;
    note_until_ = -1;
    SDL_SetWindowTitle(window_, program_title_.c_str());
}

void SdlHost::take_screenshot() {
    const RasterScreen* screen = presenter_->screen();
    if (!screen) return;
    const ScreenshotResult shot = save_screenshot(*screen);
    if (shot.saved) {
        show_title_note("Saved " + shot.name, note_seconds);
    } else {
        std::fprintf(stderr, "cellpaint: cannot save a screenshot: %s\n", shot.reason.c_str());
        show_title_note("No screenshot: " + shot.reason, note_seconds);
    }
}

void SdlHost::set_icon(int side, std::span<const std::uint8_t> indices,
                       const std::array<Rgb6, 16>& palette) {
    IconPixels image = icon_pixels(side, indices, palette);
    if (image.pixels.empty()) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        image.pixels.data(), image.size, image.size, 32, image.size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

double SdlHost::sound(int hertz, double seconds) {
    return speaker_->sound(hertz, seconds);
}

void SdlHost::wait_for_event(int ms) {
    SDL_WaitEventTimeout(nullptr, ms);
    // The next drain pumps again: the events that ended the wait may bring others behind them.
    last_pump_ = -1;
}

int SdlHost::sleep_budget_ms(double until) {
    const double t = now();
    double wake =
        std::min({until, t + longest_sleep, presenter_->next_wake(t), speaker_->next_wake(t)});
    if (note_until_ >= 0) wake = std::min(wake, note_until_);
    if (wake <= t) return 0;
    return std::max(1, static_cast<int>(std::ceil((wake - t) * 1000)));
}

} // namespace cellpaint
