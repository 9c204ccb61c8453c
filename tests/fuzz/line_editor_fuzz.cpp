// The line editor on arbitrary key sequences: a 0 byte and the byte behind it are an extended
// key (code 0 and a scan code), any other byte a character key. Besides not failing, the line
// keeps within its length, the edit position within the line, the moving keys switch the
// insert flag off, and a typed character (code 32 and up) lands exactly at the edit position,
// over the character there or inserted, or is refused with a beep on a full line and changes
// nothing.

#include <algorithm>
#include <array>
#include <string>

#include "fuzz_support.h"
#include "platform/keys.h"
#include "platform/line_editor.h"

namespace {

namespace keys = cellpaint::keys;

constexpr std::array<cellpaint::Key, 12> insert_off_keys = {
    keys::enter,    keys::esc,       keys::left,      keys::right,
    keys::home,     keys::end,       keys::ctrl_left, keys::ctrl_right,
    keys::ctrl_end, keys::ctrl('K'), keys::ctrl('N'), keys::ctrl('U')};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using cellpaint::fuzz::check;

    cellpaint::fuzz::Bytes bytes(data, size);
    cellpaint::InputLine line;
    while (!bytes.empty()) {
        const std::uint8_t code = bytes.byte();
        const cellpaint::Key key = code != 0 ? keys::character(code) : keys::extended(bytes.byte());
        const std::string before = line.text();
        const std::size_t at = line.position();
        const bool over = at < before.size() && !line.insert();
        const cellpaint::EditOutcome outcome = line.apply(key);

        const std::string& text = line.text();
        check(text.size() <= cellpaint::InputLine::longest, "the line keeps within its length");
        check(line.position() <= text.size(), "the edit position lies within the line");
        if (std::find(insert_off_keys.begin(), insert_off_keys.end(), key) != insert_off_keys.end())
            check(!line.insert(), "a moving key switches the insert flag off");

        if (code >= 32) {
            const bool full = !over && before.size() == cellpaint::InputLine::longest;
            if (full) {
                check(outcome == cellpaint::EditOutcome::beep && text == before,
                      "a character on a full line beeps and changes nothing");
                continue;
            }
            std::string want = before;
            if (over)
                want[at] = static_cast<char>(code);
            else
                want.insert(at, 1, static_cast<char>(code));
            check(text == want && line.position() == at + 1,
                  "a typed character lands at the edit position");
        }
    }
    return 0;
}
