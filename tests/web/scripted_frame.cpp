// The screen the program shows after a script, from the scripted host, for the page's tests to
// compare the canvas with: `scripted_frame SCRIPT FOLDER OUT` runs the program in FOLDER (its
// files' folder) and writes the last frame to OUT as 640 x 480 RGBA bytes, the palette's
// components widened to 8 bits as the window and the canvas show them.
//
// Script lines: "R buttons x y" a mouse reading, "T text" typed characters ("\r" is Enter),
// "K code scan shift" one key as the program sees it, "D name" a file dropped on the window,
// "I seconds" time passing. When the script runs out, the program ends where it waits.
//
// `scripted_frame --glyphs OUT` writes the font's glyphs of codes 32 to 126 instead, 16 bytes
// each, for reading text back from the canvas.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "editor/startup.h"
#include "host/scripted/scripted_host.h"
#include "platform/colour_depth.h"
#include "platform/font_8x16.h"

int main(int argc, char** argv) {
    using namespace cellpaint;
    if (argc == 3 && std::string_view(argv[1]) == "--glyphs") {
        std::ofstream out(argv[2], std::ios::binary);
        for (int code = 32; code <= 126; ++code)
            for (const auto row : glyph_for(static_cast<std::uint8_t>(code)))
                out.put(static_cast<char>(row));
        return out ? 0 : 1;
    }
    if (argc != 4) {
        std::cerr << "usage: scripted_frame SCRIPT FOLDER OUT\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    ScriptedHost host;
    for (std::string line; std::getline(script, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "R") {
            int buttons = 0, x = 0, y = 0;
            words >> buttons >> x >> y;
            host.reading(buttons, x, y);
        } else if (kind == "T") {
            std::string text = line.size() > 2 ? line.substr(2) : "";
            for (std::size_t at; (at = text.find("\\r")) != std::string::npos;)
                text.replace(at, 2, "\r");
            host.type(text);
        } else if (kind == "K") {
            int code = 0, scan = 0, shift = 0;
            words >> code >> scan >> shift;
            host.key(
                Key{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(scan), shift != 0});
        } else if (kind == "D") {
            host.drop(line.substr(2));
        } else if (kind == "I") {
            double seconds = 0;
            words >> seconds;
            host.idle(seconds);
        }
    }
    if (::chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    run_program(host, {});
    const Frame& frame = host.last_frame();
    std::ofstream out(argv[3], std::ios::binary);
    for (const std::uint8_t index : frame.pixels) {
        const Rgb6 c = frame.palette[index & 15];
        const char rgba[4] = {static_cast<char>(expand_6_to_8(c.red)),
                              static_cast<char>(expand_6_to_8(c.green)),
                              static_cast<char>(expand_6_to_8(c.blue)), static_cast<char>(255)};
        out.write(rgba, 4);
    }
    return out ? 0 : 1;
}
