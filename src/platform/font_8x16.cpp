#include "platform/font_8x16.h"

namespace cellpaint {

// TODO: the generated table.
const Glyph& glyph_for(std::uint8_t) {
    static const Glyph blank{};
    return blank;
}

} // namespace cellpaint
