#pragma once

// The undo history: one step for each action of the user, whole (a stroke from press to
// release, a fill, a menu command, an Open), each the change it made to the picture. Undo and
// redo apply a step's old or new values, so a step stores only what changed.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "picture/picture_edits.h"

namespace cellpaint {

class History {
  public:
    // The oldest steps go first once there are more than this many, or once the steps take
    // more than max_bytes.
    static constexpr std::size_t max_steps = 1000;
    static constexpr std::size_t max_bytes = std::size_t{32} << 20;

    explicit History(PictureEdits& edits) : edits_(edits) {}
    ~History() { edits_.record_into(nullptr); }
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Changes of the picture are noted into a step named `name` from now on, ending the step
    // that was open.
    void begin_step(std::string_view name);
    // The open step turned out to be another action (a press that painted, then filled).
    void rename_step(std::string_view name);
    // A step that changed the picture is kept, and the steps that could have been redone are
    // dropped; one that changed nothing is forgotten.
    void end_step();
    bool step_open() const { return open_.has_value(); }

    // The picture back by the last step kept, or forward again by the last step undone; the
    // change applied and the step's name, none when there is no such step. An open step ends
    // first.
    struct Applied {
        const PictureChange& change;
        const std::string& name;
    };
    std::optional<Applied> undo();
    std::optional<Applied> redo();

    std::size_t steps() const { return steps_.size(); }
    std::size_t undone() const { return steps_.size() - done_; }
    // What the kept steps take in memory, roughly.
    std::size_t bytes() const { return bytes_; }

  private:
    struct Step {
        std::string name;
        PictureChange change;
    };
    static std::size_t size_of(const Step& step);
    void drop_oldest();

    PictureEdits& edits_;
    std::optional<Step> open_;
    std::deque<Step> steps_;
    std::size_t done_ = 0; // steps_[0, done_) are applied, the rest undone
    std::size_t bytes_ = 0;
};

} // namespace cellpaint
