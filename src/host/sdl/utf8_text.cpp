#include "host/sdl/utf8_text.h"

#include <SDL.h>

#include <cstdint>

namespace cellpaint {

namespace {

// Code points in the machine's byte order. The strict form: the converter's UCS-4 takes UTF-8
// sequences beyond Unicode.
constexpr const char* utf32 = SDL_BYTEORDER == SDL_LIL_ENDIAN ? "UTF-32LE" : "UTF-32BE";

} // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    const SDL_iconv_t converter = SDL_iconv_open(utf32, "UTF-8");
    if (converter == reinterpret_cast<SDL_iconv_t>(std::intptr_t{-1})) return out;
    const char* in = text.data();
    std::size_t in_left = text.size();
    while (in_left > 0) {
        char32_t chunk[64];
        char* to = reinterpret_cast<char*>(chunk);
        std::size_t to_left = sizeof chunk;
        const std::size_t result = SDL_iconv(converter, &in, &in_left, &to, &to_left);
        out.append(chunk, (sizeof chunk - to_left) / sizeof(char32_t));
        if (result == SDL_ICONV_EILSEQ || result == SDL_ICONV_EINVAL) {
            out += U'\uFFFD';
            ++in;
            --in_left;
        } else if (result == SDL_ICONV_ERROR) {
            break;
        }
    }
    SDL_iconv_close(converter);
    return out;
}

std::string valid_utf8(std::string_view text) {
    // The converter ends its result at a zero it takes from the input, so the input has one.
    const std::u32string points = decode_utf8(text);
    char* utf8 = SDL_iconv_string("UTF-8", utf32, reinterpret_cast<const char*>(points.c_str()),
                                  (points.size() + 1) * sizeof(char32_t));
    if (!utf8) return {};
    std::string out(utf8);
    SDL_free(utf8);
    return out;
}

} // namespace cellpaint
