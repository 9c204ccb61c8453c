/*
 * Keeps finished steps in a deque, with done_ as the border between applied and undone ones.
 * begin_step directs the edits' recording into the open step, and end_step files it; undo and redo
 * close an open step first, then move the border by one.
 */
#include "picture/history.h"

namespace cellpaint {

void History::begin_step(std::string_view name) {
    end_step();
    open_.emplace(Step{std::string(name), {}});
    edits_.record_into(&open_->change);
}

void History::rename_step(std::string_view name) {
    if (open_) open_->name = name;
}

void History::end_step() {
    if (!open_) return;
    // Recording points into open_, so it must stop before the step is moved out.
    edits_.record_into(nullptr);
    Step step = std::move(*open_);
    open_.reset();
    if (step.change.empty()) return;
    while (steps_.size() > done_) {
        bytes_ -= size_of(steps_.back());
        steps_.pop_back();
    }
    // Trimmed before counting, because size_of measures capacity.
    step.change.cells.shrink_to_fit();
    step.change.palette.shrink_to_fit();
    bytes_ += size_of(step);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
    // done_ equals the step count here, so drop_oldest can lower it safely. The newest step stays
    // even when it alone exceeds max_bytes.
    while (steps_.size() > max_steps || (bytes_ > max_bytes && steps_.size() > 1))
        drop_oldest();
}

std::optional<History::Applied> History::undo() {
    end_step();
    if (done_ == 0) return std::nullopt;
    const Step& step = steps_[--done_];
    edits_.undo(step.change);
    return Applied{step.change, step.name};
}

std::optional<History::Applied> History::redo() {
    end_step();
    if (done_ == steps_.size()) return std::nullopt;
    const Step& step = steps_[done_++];
    edits_.redo(step.change);
    return Applied{step.change, step.name};
}

std::size_t History::size_of(const Step& step) {
    return sizeof(Step) + step.name.capacity() +
           step.change.cells.capacity() * sizeof(PictureChange::CellChange) +
           step.change.palette.capacity() * sizeof(PictureChange::EntryChange);
}

void History::drop_oldest() {
    bytes_ -= size_of(steps_.front());
    steps_.pop_front();
    --done_;
}

} // namespace cellpaint
