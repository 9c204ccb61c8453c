#pragma once

namespace cellpaint {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null. Run first thing: the next
// file opened would otherwise get the number, and a notice meant for stderr would go into a
// picture, the display connection or the signal pipe. False when /dev/null cannot be opened.
bool open_closed_standard_streams();

} // namespace cellpaint
