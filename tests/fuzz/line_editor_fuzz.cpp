// The line editor on arbitrary key sequences: a 0 byte and the byte behind it are an extended
// key (code 0 and a scan code), any other byte a character key. Besides not failing, the line
// keeps within its length, the edit position within the line, the moving keys switch the
// insert flag off, and the change the editor reports covers every character that changed,
// since the console redraws from there alone.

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
    std::string drawn;
    while (!bytes.empty()) {
        const std::uint8_t code = bytes.byte();
        const cellpaint::Key key = code != 0 ? keys::character(code) : keys::extended(bytes.byte());
        line.apply(key);

        const std::string& text = line.text();
        check(text.size() <= cellpaint::InputLine::longest, "the line keeps within its length");
        check(line.position() <= text.size(), "the edit position lies within the line");
        if (std::find(insert_off_keys.begin(), insert_off_keys.end(), key) != insert_off_keys.end())
            check(!line.insert(), "a moving key switches the insert flag off");

        const std::size_t changed_from = line.take_changed_from();
        if (text != drawn) {
            const std::size_t common = std::min(text.size(), drawn.size());
            const std::size_t first_difference =
                std::mismatch(text.begin(), text.begin() + common, drawn.begin()).first -
                text.begin();
            check(changed_from <= first_difference,
                  "the reported change starts no later than the first changed character");
        }
        drawn = text;
    }
    return 0;
}
