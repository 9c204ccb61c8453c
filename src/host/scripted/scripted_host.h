#pragma once

// A host without a window: mouse readings, keys, passing time, close requests and termination
// signals come from a script, the clock is virtual and the screen can be read back. When the script
// runs out, the program is ended as if the window had been closed twice, so a test can never hang.
//
// The script is a timeline. Each mouse reading takes the next reading step; keys, idle time
// and close requests before it happen first. Keys right behind a reading arrive before the
// program's next key poll. A snapshot is taken when the program next reads the mouse or waits.
// While the program waits for typing, reading steps it meets are dropped, as button changes
// made then are never replayed.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host_api/host.h"
#include "platform/raster_screen.h"

namespace cellpaint {

// A copy of what the screen showed.
struct Frame {
    std::vector<std::uint8_t> pixels; // RasterScreen::width x height indices
    std::array<Rgb6, 16> palette{};
    int pixel(int x, int y) const { return pixels[y * RasterScreen::width + x]; }
};

struct ToneRecord {
    int hertz = 0;
    double start = 0;
    double seconds = 0;
};

class ScriptedHost : public Host {
  public:
    // The mouse driver the script offers; zero_on_first_call carries out its first call and then
    // reports failure, as a driver does whose first answer is AX = 0.
    enum class Driver { installed, absent, zero_on_first_call };

    explicit ScriptedHost(Driver driver = Driver::installed) : driver_(driver) {}

    // Building the script.
    ScriptedHost& reading(int buttons, int x, int y, int times = 1);
    ScriptedHost& key(Key key);
    ScriptedHost& type(std::string_view characters); // '\r' is Enter
    ScriptedHost& extended(std::uint8_t scan);
    ScriptedHost& idle(double seconds);
    ScriptedHost& close();
    ScriptedHost& terminate();            // a termination signal
    ScriptedHost& snapshot();             // keeps a Frame of the screen at that point
    ScriptedHost& drop(std::string path); // a file dropped on the window

    // What the run did.
    const Frame& last_frame() const { return last_frame_; }
    const std::vector<Frame>& snapshots() const { return snapshots_; }
    const std::vector<ToneRecord>& tones() const { return tones_; }
    bool script_exhausted() const { return exhausted_; }
    bool pointer_visible() const { return pointer_visible_; }
    // 'S' show, 'H' hide, 'R' reading: the order of the pointer calls that reached the host.
    const std::string& pointer_log() const { return pointer_log_; }
    int readings_taken() const { return readings_taken_; }
    int edit_cursor_row() const { return edit_row_; }
    int edit_cursor_column() const { return edit_column_; }
    // Every title the program set, in order.
    const std::vector<std::string>& titles() const { return titles_; }
    // Every note shown in the title, in order.
    struct TitleNote {
        std::string text;
        double start = 0;
        double seconds = 0;
    };
    const std::vector<TitleNote>& notes() const { return notes_; }
    // Steps of the script not yet run, so a long run can add more as it goes.
    std::size_t steps_left() const { return script_.size(); }
    void forget_snapshots() { snapshots_.clear(); }

    // Host.
    void attach_screen(const RasterScreen* screen) override;
    PointerPresence pointer_presence() override;
    PointerReading read_pointer() override;
    void show_pointer(bool shown) override;
    std::optional<Key> take_key() override;
    std::optional<Key> peek_key() override;
    std::optional<std::string> take_dropped_file() override {
        take_immediate_steps(true, false);
        return std::exchange(dropped_, {});
    }
    void discard_keys() override { keys_.clear(); }
    void wait_for_input(double until) override;
    double now() override { return clock_; }
    void show_edit_cursor(int row, int column, bool insert) override;
    void set_title(const std::string& title) override { titles_.push_back(title); }
    void show_title_note(const std::string& note, double seconds) override {
        notes_.push_back({note, now(), seconds});
    }

  protected:
    double sound(int hertz, double seconds) override;

  private:
    using Reading = PointerReading;
    struct Idle {
        double seconds;
    };
    struct Close {};
    struct Terminate {};
    struct Snapshot {};
    struct Drop {
        std::string path;
    };
    using Step = std::variant<Reading, Key, Idle, Close, Terminate, Snapshot, Drop>;

    // Runs the steps at the front that happen without time passing: keys, closes, snapshots.
    // Closes and snapshots wait behind buffered keys unless the program reads the mouse;
    // snapshots are taken when the program reads the mouse or waits, not when it polls keys.
    void take_immediate_steps(bool hold_behind_keys = true, bool take_snapshots = true);
    [[noreturn]] void run_out();
    Frame copy_screen() const;

    Driver driver_;
    std::deque<Step> script_;
    std::deque<Key> keys_;
    const RasterScreen* screen_ = nullptr;
    Frame last_frame_;
    std::vector<Frame> snapshots_;
    std::vector<ToneRecord> tones_;
    Reading pointer_{0, 0, 0};
    bool pointer_visible_ = false;
    bool exhausted_ = false;
    int readings_taken_ = 0;
    int edit_row_ = 0;
    int edit_column_ = 0;
    double clock_ = 0;
    std::string pointer_log_;
    std::vector<std::string> titles_;
    std::vector<TitleNote> notes_;
    std::optional<std::string> dropped_;
};

} // namespace cellpaint
