/*
 * Plays a script of steps against the program in virtual time. The builder calls append steps to a
 * queue; the program's own calls take them off the front. take_immediate_steps handles what needs
 * no time, such as keys and closes, while read_pointer and wait_for_input deal with readings and
 * idle time and move the clock. A run that needs more input than the script holds is ended through
 * run_out.
 */
#include "host/scripted/scripted_host.h"

#include "platform/errors.h"

namespace cellpaint {

ScriptedHost& ScriptedHost::reading(int buttons, int x, int y, int times) {
    for (int n = 0; n < times; ++n)
        script_.push_back(Reading{static_cast<std::int16_t>(buttons), static_cast<std::int16_t>(x),
                                  static_cast<std::int16_t>(y)});
    return *this;
}

ScriptedHost& ScriptedHost::key(Key key) {
    script_.push_back(key);
    return *this;
}

ScriptedHost& ScriptedHost::type(std::string_view characters) {
    for (char c : characters)
        script_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    return *this;
}

ScriptedHost& ScriptedHost::extended(std::uint8_t scan) {
    return key(Key{0, scan});
}

ScriptedHost& ScriptedHost::idle(double seconds) {
    script_.push_back(Idle{seconds});
    return *this;
}

ScriptedHost& ScriptedHost::close() {
    script_.push_back(Close{});
    return *this;
}

ScriptedHost& ScriptedHost::terminate() {
    script_.push_back(Terminate{});
    return *this;
}

ScriptedHost& ScriptedHost::snapshot() {
    script_.push_back(Snapshot{});
    return *this;
}

ScriptedHost& ScriptedHost::drop(std::string path) {
    script_.push_back(Drop{std::move(path)});
    return *this;
}

// The final picture is copied here, while the old screen can still be read; after this the host no
// longer points at it.
void ScriptedHost::attach_screen(const RasterScreen* screen) {
    if (!screen && screen_) last_frame_ = copy_screen();
    screen_ = screen;
}

Frame ScriptedHost::copy_screen() const {
    Frame frame;
    frame.pixels.assign(screen_->pixels(),
                        screen_->pixels() + RasterScreen::width * RasterScreen::height);
    frame.palette = screen_->palette();
    return frame;
}

void ScriptedHost::run_out() {
    exhausted_ = true;
    throw ProgramEnd{0};
}

// Stops at the first reading or idle step, and at a step that has to wait, which stays at the
// front for a later call. Given a key, a close and a reading, take_key buffers and returns the
// key; the close runs at the next call, when the buffer is empty.
void ScriptedHost::take_immediate_steps(bool hold_behind_keys, bool take_snapshots) {
    while (!script_.empty()) {
        Step& front = script_.front();
        if (auto* key = std::get_if<Key>(&front)) {
            keys_.push_back(*key);
        } else if (hold_behind_keys && !keys_.empty()) {
            // Closes and snapshots come after the keys before them have been taken.
            return;
        } else if (std::holds_alternative<Close>(front)) {
            script_.pop_front();
            request_close();
            continue;
        } else if (std::holds_alternative<Terminate>(front)) {
            script_.pop_front();
            request_termination();
        } else if (auto* drop = std::get_if<Drop>(&front)) {
            // One path is held at a time: a second drop before take_dropped_file replaces the
            // first.
            dropped_ = std::move(drop->path);
        } else if (std::holds_alternative<Snapshot>(front)) {
            if (!take_snapshots) return;
            if (screen_) snapshots_.push_back(copy_screen());
        } else {
            return;
        }
        script_.pop_front();
    }
}

PointerPresence ScriptedHost::pointer_presence() {
    switch (driver_) {
    case Driver::absent:
        return PointerPresence::absent;
    case Driver::zero_on_first_call:
        return PointerPresence::failing;
    default:
        return PointerPresence::present;
    }
}

void ScriptedHost::show_pointer(bool shown) {
    pointer_visible_ = shown;
    pointer_log_ += shown ? 'S' : 'H';
}

PointerReading ScriptedHost::read_pointer() {
    for (;;) {
        // Reading the mouse, the program has moved past any keys it left in the buffer.
        take_immediate_steps(false);
        if (script_.empty()) run_out();
        // Time passes inside the call: with an idle of 0.5 before a reading, the clock moves on by
        // 0.5 and that reading is still returned by the same call.
        if (auto* idle = std::get_if<Idle>(&script_.front())) {
            clock_ += idle->seconds;
            script_.pop_front();
            continue;
        }
        pointer_ = std::get<Reading>(script_.front());
        script_.pop_front();
        break;
    }
    ++readings_taken_;
    pointer_log_ += 'R';
    return pointer_;
}

std::optional<Key> ScriptedHost::take_key() {
    // A poll is no moment to look at the screen: the pass that polls has not drawn yet.
    take_immediate_steps(true, false);
    if (keys_.empty()) return std::nullopt;
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<Key> ScriptedHost::peek_key() {
    take_immediate_steps();
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
}

void ScriptedHost::wait_for_input(double until) {
    // Measured at entry, so keys already buffered and a close already requested do not end the
    // wait; only something new does.
    const std::size_t keys_before = keys_.size();
    const bool closed_before = close_requested();
    const auto arrived = [&] {
        return keys_.size() > keys_before || close_requested() != closed_before;
    };
    take_immediate_steps();
    while (!arrived() && !script_.empty()) {
        if (auto* idle = std::get_if<Idle>(&script_.front())) {
            // An idle step longer than the wait is split. At clock 1.0 with `until` 1.5, an idle
            // of 2.0 becomes 1.5 and the clock stops at 1.5.
            if (clock_ + idle->seconds > until) {
                idle->seconds -= until - clock_;
                clock_ = until;
                return;
            }
            clock_ += idle->seconds;
            script_.pop_front();
        } else if (until != forever) {
            // A timed wait leaves the reading for read_pointer; the clock then goes to `until`
            // below.
            break;
        } else {
            // Waiting for typing: the mouse is not read, so its changes are not kept.
            pointer_ = std::get<Reading>(script_.front());
            script_.pop_front();
        }
        take_immediate_steps();
    }
    // Arrival is tested before running out, so the script's last key still reaches the program.
    if (arrived()) return;
    if (until == forever) run_out();
    if (clock_ < until) clock_ = until;
}

// The clock stays put: a tone is only recorded and its end time returned, and passing that time is
// left to later waits and idle steps.
double ScriptedHost::sound(int hertz, double seconds) {
    tones_.push_back({hertz, clock_, seconds});
    return clock_ + seconds;
}

void ScriptedHost::show_edit_cursor(int row, int column, bool) {
    edit_row_ = row;
    edit_column_ = column;
}

} // namespace cellpaint
