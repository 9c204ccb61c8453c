/*
 * Plays a recorded change backwards or forwards on a picture, and makes the size and palette edits
 * that fill such a record. An edit writes the picture first and notes old and new values only
 * while a record is set. Undo and redo write to the picture directly, so they note nothing.
 */
#include "picture/picture_edits.h"

#include <bit>

namespace cellpaint {

void PictureChange::undo(Picture& picture) const {
    for (auto c = cells.rbegin(); c != cells.rend(); ++c)
        picture.set_cell(c->column, c->row, c->before);
    for (auto e = palette.rbegin(); e != palette.rend(); ++e)
        picture.set_palette_entry(e->index, e->before);
    (void)picture.set_grid_size(size_before);
}

void PictureChange::redo(Picture& picture) const {
    for (const CellChange& c : cells)
        picture.set_cell(c.column, c.row, c.after);
    for (const EntryChange& e : palette)
        picture.set_palette_entry(e.index, e.after);
    (void)picture.set_grid_size(size_after);
}

bool PictureEdits::set_grid_size(int n) {
    const std::int16_t before = static_cast<std::int16_t>(picture_.grid_size());
    if (!picture_.set_grid_size(n)) return false;
    if (recording_ && before != n) {
        // Size changes merge: 20 to 30 to 40 is kept as 20 and 40, and 20 to 30 to 20 counts as
        // none.
        if (recording_->size_before == recording_->size_after) recording_->size_before = before;
        recording_->size_after = static_cast<std::int16_t>(n);
    }
    return true;
}

void PictureEdits::set_palette_entry(int k, float value) {
    const float before = picture_.palette()[k];
    // Compared as stored, so a value read from a file is kept bit for bit.
    if (std::bit_cast<std::uint32_t>(before) == std::bit_cast<std::uint32_t>(value)) return;
    picture_.set_palette_entry(k, value);
    if (recording_) recording_->palette.push_back({static_cast<std::uint8_t>(k), before, value});
}

} // namespace cellpaint
