#pragma once

// The one place where the program's picture changes. Every command goes through here, so a
// change can be recorded whole: what each touched cell, the size and each palette entry were and
// became, with no copy of the picture.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/picture.h"

namespace cellpaint {

// Undoing applies the old values in reverse order and redoing the new ones in order, so a cell
// changed twice within one change comes back right either way.
struct PictureChange {
    struct CellChange {
        std::uint8_t column = 0, row = 0;
        std::int16_t before = 0, after = 0;
    };
    struct EntryChange {
        std::uint8_t index = 0;
        float before = 0, after = 0;
    };
    std::vector<CellChange> cells;
    std::vector<EntryChange> palette;
    // Equal while the size stayed.
    std::int16_t size_before = 0, size_after = 0;

    bool empty() const { return cells.empty() && palette.empty() && size_before == size_after; }
    void undo(Picture& picture) const;
    void redo(Picture& picture) const;
};

class PictureEdits {
  public:
    const Picture& picture() const { return picture_; }

    // A value equal to the one there is no change.
    void set_cell(int column, int row, std::int16_t value) {
        const std::int16_t before = picture_.cell(column, row);
        if (before == value) return;
        picture_.set_cell(column, row, value);
        if (recording_)
            recording_->cells.push_back(
                {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), before, value});
    }
    // False, changing nothing, for a size the picture cannot have.
    [[nodiscard]] bool set_grid_size(int n);
    void set_palette_entry(int k, float value);

    // Changes are noted into `change` from now on; null notes none.
    void record_into(PictureChange* change) { recording_ = change; }

    // Back or forward by a recorded change, which is not noted again.
    void undo(const PictureChange& change) { change.undo(picture_); }
    void redo(const PictureChange& change) { change.redo(picture_); }

  private:
    Picture picture_;
    PictureChange* recording_ = nullptr;
};

} // namespace cellpaint
