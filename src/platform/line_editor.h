#pragma once

// The line being typed at a question: its characters, the edit position and the insert flag,
// changed key by key. It knows no screen; the console shows what part of it fits its field.

#include <cstddef>
#include <string>

#include "host_api/host.h"

namespace cellpaint {

enum class EditOutcome {
    edited,  // the key did its work (which may be nothing, as Del at the end)
    beep,    // the key is refused
    ignored, // the key means nothing here and is dropped silently
    enter,   // the line is done
    brk,     // the user breaks off the program
};

class InputLine {
  public:
    static constexpr std::size_t longest = 255;

    EditOutcome apply(Key key);

    const std::string& text() const { return text_; }
    std::size_t position() const { return position_; }
    bool insert() const { return insert_; }

  private:
    EditOutcome write(char c);
    EditOutcome move_to(std::size_t index);
    EditOutcome left();
    EditOutcome right();
    EditOutcome backspace();
    EditOutcome del();
    EditOutcome tab();
    EditOutcome cut();
    EditOutcome clear();
    EditOutcome word_left();
    EditOutcome word_right();
    EditOutcome toggle_insert();

    std::string text_;
    std::size_t position_ = 0;
    bool insert_ = false;
};

} // namespace cellpaint
