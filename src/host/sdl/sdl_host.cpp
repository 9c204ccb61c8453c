#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/sdl/frame_conversion.h"
#include "host/sdl/key_mapping.h"
#include "platform/errors.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// The pointer image: 'X' outline, '.' fill, blank transparent; the hot spot is the tip.
constexpr const char* arrow_rows[] = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "X    X..X  ", "     X..X  ", "      XX   ",
};
constexpr int arrow_width = 11;
constexpr int arrow_height = sizeof(arrow_rows) / sizeof(arrow_rows[0]);

constexpr double button_pacing = 0.001;
constexpr double longest_sleep = 0.25;
constexpr double blink_phase = 0.25;
constexpr std::size_t key_buffer_limit = 1024;
constexpr double longest_tone = 10;

std::int16_t button_bit(std::uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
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

std::unique_ptr<SdlHost> SdlHost::open() {
    // Real pixels on high-density displays, so the integer scale never blurs.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "cellpaint");
    // The software path by default; SDL's own environment variable can still ask for a renderer.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (!start_video()) {
        std::fprintf(stderr, "cellpaint: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlHost> host(new SdlHost);
    SDL_Rect usable{0, 0, RasterScreen::width, RasterScreen::height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = fitting_scale(usable.w, usable.h);
    host->window_ = SDL_CreateWindow("cellpaint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     RasterScreen::width * scale, RasterScreen::height * scale,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(host->window_)), &mode) ==
            0 &&
        mode.refresh_rate > 0)
        host->refresh_period_ = 1.0 / mode.refresh_rate;
    host->counter_frequency_ = SDL_GetPerformanceFrequency();
    host->counter_start_ = SDL_GetPerformanceCounter();
    // The driver starts with its pointer hidden.
    SDL_ShowCursor(SDL_DISABLE);
    host->cursor_applied_shown_ = false;
    SDL_StartTextInput();
    host->update_geometry();
    return host;
}

SdlHost::~SdlHost() {
    if (audio_device_) SDL_CloseAudioDevice(audio_device_);
    if (cursor_) SDL_FreeCursor(cursor_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::attach_screen(const RasterScreen* screen) {
    screen_ = screen;
    presented_anything_ = false;
}

double SdlHost::now() {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start_) /
           static_cast<double>(counter_frequency_);
}

// ---- Events ----

void SdlHost::drain(Drain how) {
    settle_audio();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        // A button event is left for the next mouse reading, so no click goes unread.
        if (how == Drain::before_button_event && is_button_event(event)) return;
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
            update_geometry();
            return false;
        case SDL_WINDOWEVENT_EXPOSED:
            window_dirty_ = true;
            return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return resync_buttons();
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Releases made elsewhere are not seen; a drag must not go on painting meanwhile.
            letterbox_presses_ = 0;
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
            update_geometry();
        } else if (mapping.action == KeyAction::key) {
            push_key(mapping.key);
        }
        return false;
    }
    case SDL_KEYUP:
        drop_next_text_ = false;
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
    const ScreenPoint p = map_to_screen(viewport_, static_cast<int>(window_x * pixels_per_point_x_),
                                        static_cast<int>(window_y * pixels_per_point_y_));
    pointer_.x = static_cast<std::int16_t>(p.x);
    pointer_.y = static_cast<std::int16_t>(p.y);
    return p.inside;
}

bool SdlHost::set_buttons(std::int16_t buttons) {
    if (buttons == pointer_.buttons) return false;
    const bool was_held = pointer_.buttons != 0;
    pointer_.buttons = buttons;
    // Captured while held, so a release outside the window still arrives.
    if (was_held != (buttons != 0)) SDL_CaptureMouse(buttons != 0 ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool SdlHost::handle_button(std::uint8_t button, bool down, int window_x, int window_y) {
    const std::int16_t bit = button_bit(button);
    const bool inside = move_pointer(window_x, window_y);
    if (bit == 0) return false;
    if (down) {
        if (!inside) {
            letterbox_presses_ |= bit;
            return false;
        }
        return set_buttons(pointer_.buttons | bit);
    }
    if (letterbox_presses_ & bit) {
        letterbox_presses_ &= ~bit;
        return false;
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
    return set_buttons(buttons);
}

// ---- Host calls ----

PointerReading SdlHost::read_pointer() {
    if (pointer_.buttons != 0 && now() - last_reading_time_ < button_pacing)
        SDL_WaitEventTimeout(nullptr, 1);
    const std::uint64_t keys_before = keys_pushed_;
    const bool closed_before = close_requested();
    drain(Drain::to_button_change);
    const bool nothing_new = pointer_ == last_reading_ && pointer_.buttons == 0 &&
                             keys_pushed_ == keys_before && close_requested() == closed_before;
    if (nothing_new) {
        present_if_due();
        const int ms = sleep_budget_ms(forever);
        if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
        drain(Drain::to_button_change);
    }
    present_if_due();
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

bool SdlHost::key_waiting() {
    if (keys_.empty()) drain(Drain::before_button_event);
    return !keys_.empty();
}

void SdlHost::wait_for_input(double until) {
    // Only input new to this call ends it early: a key left in the buffer must not turn a
    // timed wait into a busy loop.
    const std::uint64_t keys_before = keys_pushed_;
    const bool closed_before = close_requested();
    for (;;) {
        // Button changes while the program waits for typing are taken now and never replayed.
        drain(Drain::everything);
        present_if_due();
        if (keys_pushed_ != keys_before || close_requested() != closed_before || now() >= until)
            return;
        const int ms = sleep_budget_ms(until);
        if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
    }
}

double SdlHost::sound(int hertz, double seconds) {
    const double end = now() + std::max(0.0, seconds);
    if (!audio_device_ && !audio_failed_) {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        // Without a sound device the tone is silent but keeps its time.
        audio_failed_ = audio_device_ == 0;
        audio_rate_ = want.freq;
    }
    if (!audio_device_ || hertz <= 0 || !(seconds > 0)) return end;
    const std::int64_t frequency = std::min(hertz, audio_rate_ / 2);
    const auto count = static_cast<std::int64_t>(std::min(seconds, longest_tone) * audio_rate_);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            ((i * 2 * frequency / audio_rate_) & 1) ? -3000 : 3000;
    SDL_ClearQueuedAudio(audio_device_);
    SDL_QueueAudio(audio_device_, samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
    SDL_PauseAudioDevice(audio_device_, 0);
    audio_running_ = true;
    tone_end_ = end;
    return end;
}

void SdlHost::settle_audio() {
    // A running device wakes its thread all the time, even with nothing to play.
    if (audio_running_ && SDL_GetQueuedAudioSize(audio_device_) == 0) {
        SDL_PauseAudioDevice(audio_device_, 1);
        audio_running_ = false;
    }
}

void SdlHost::show_edit_cursor(int row, int column, bool insert) {
    if (row == edit_row_ && column == edit_column_ && insert == edit_insert_) return;
    edit_row_ = row;
    edit_column_ = column;
    edit_insert_ = insert;
    // A cursor that moves is lit at once, so typing never shows it missing.
    edit_since_ = now();
    window_dirty_ = true;
}

// ---- Presenting ----

bool SdlHost::edit_cursor_lit() const {
    if (edit_row_ < 1 || edit_row_ > RasterScreen::text_rows || edit_column_ < 1 ||
        edit_column_ > RasterScreen::text_columns)
        return false;
    const double t = const_cast<SdlHost*>(this)->now() - edit_since_;
    return std::fmod(t, 2 * blink_phase) < blink_phase;
}

bool SdlHost::frame_stale() const {
    return window_dirty_ || !presented_anything_ ||
           (screen_ && screen_->changes() != presented_changes_) ||
           edit_cursor_lit() != presented_cursor_lit_;
}

int SdlHost::sleep_budget_ms(double until) {
    const double t = now();
    double wake = std::min(until, t + longest_sleep);
    if (frame_stale()) wake = std::min(wake, last_present_ + refresh_period_);
    // Waking when the tone is over lets the sound device be paused.
    if (audio_running_) wake = std::min(wake, std::max(t + 0.01, tone_end_));
    if (edit_row_ != 0) {
        const double phase = (t - edit_since_) / blink_phase;
        wake = std::min(wake, edit_since_ + (std::floor(phase) + 1) * blink_phase);
    }
    if (wake <= t) return 0;
    return std::max(1, static_cast<int>(std::ceil((wake - t) * 1000)));
}

void SdlHost::present_if_due() {
    if (pointer_shown_ != cursor_applied_shown_) {
        SDL_ShowCursor(pointer_shown_ ? SDL_ENABLE : SDL_DISABLE);
        cursor_applied_shown_ = pointer_shown_;
    }
    if (frame_stale() && now() - last_present_ >= refresh_period_) present();
}

void SdlHost::update_geometry() {
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window_, &points_w, &points_h);
    SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
    if (points_w > 0 && points_h > 0) {
        pixels_per_point_x_ = static_cast<double>(pixels_w) / points_w;
        pixels_per_point_y_ = static_cast<double>(pixels_h) / points_h;
    }
    viewport_ = fit_viewport(pixels_w, pixels_h);
    update_cursor_image();
    window_dirty_ = true;
    surface_ = nullptr;
}

void SdlHost::update_cursor_image() {
    const int s = cursor_scale(viewport_.scale, pixels_per_point_x_);
    if (s == cursor_scale_) return;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, arrow_width * s, arrow_height * s, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!image) return;
    for (int y = 0; y < arrow_height * s; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(image->pixels) +
                                                     y * image->pitch);
        for (int x = 0; x < arrow_width * s; ++x) {
            const char c = arrow_rows[y / s][x / s];
            row[x] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0u;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(image, 0, 0);
    SDL_FreeSurface(image);
    // Where colour pointers are not available the system's own pointer stays.
    if (!cursor) return;
    SDL_SetCursor(cursor);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cursor;
    cursor_scale_ = s;
}

void SdlHost::present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        // Tried again a refresh later, never in a tight loop.
        last_present_ = now();
        return;
    }
    if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
        surface_ = surface;
        surface_width_ = surface->w;
        surface_height_ = surface->h;
        viewport_ = fit_viewport(surface->w, surface->h);
        update_cursor_image();
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const int s = viewport_.scale;
    const bool lit = edit_cursor_lit();
    if (screen_) {
        std::array<std::uint32_t, 16> colours{};
        std::array<std::uint32_t, 16> argb{};
        for (int k = 0; k < 16; ++k) {
            const Rgb6 c = screen_->palette(k);
            const std::uint8_t r = expand_6_to_8(c.red), g = expand_6_to_8(c.green),
                               b = expand_6_to_8(c.blue);
            colours[k] = SDL_MapRGB(surface->format, r, g, b);
            argb[k] = 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
        }
        // The image is clipped to a window too small for it at scale 1.
        const int w = std::min(RasterScreen::width * s, surface->w - viewport_.left);
        const int h = std::min(RasterScreen::height * s, surface->h - viewport_.top);
        const bool direct = surface->format->BytesPerPixel == 4 && w == RasterScreen::width * s &&
                            h == RasterScreen::height * s;
        if (direct) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                           viewport_.top * surface->pitch + viewport_.left * 4;
            convert_frame(screen_->pixels(), colours, s, reinterpret_cast<std::uint32_t*>(origin),
                          surface->pitch / 4);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        } else {
            std::vector<std::uint32_t> staging(static_cast<std::size_t>(RasterScreen::width) * s *
                                               RasterScreen::height * s);
            convert_frame(screen_->pixels(), argb, s, staging.data(), RasterScreen::width * s);
            SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
                staging.data(), RasterScreen::width * s, RasterScreen::height * s, 32,
                RasterScreen::width * s * 4, SDL_PIXELFORMAT_ARGB8888);
            if (image) {
                SDL_Rect to{viewport_.left, viewport_.top, w, h};
                SDL_BlitSurface(image, nullptr, surface, &to);
                SDL_FreeSurface(image);
            }
        }
        if (lit) {
            // Rows 14-15 of the text cell, or its lower half while inserting.
            const int first_row = edit_insert_ ? 8 : 14;
            SDL_Rect bar{viewport_.left + (edit_column_ - 1) * 8 * s,
                         viewport_.top + ((edit_row_ - 1) * 16 + first_row) * s, 8 * s,
                         (16 - first_row) * s};
            SDL_FillRect(surface, &bar, colours[RasterScreen::default_colour]);
        }
        presented_changes_ = screen_->changes();
    }
    SDL_UpdateWindowSurface(window_);
    presented_anything_ = true;
    presented_cursor_lit_ = lit;
    window_dirty_ = false;
    last_present_ = now();
}

} // namespace cellpaint
