#pragma once

namespace cellpaint {

// SDL wakes its own event wait by sending a message to the window over a second connection to
// the X server. Sent just before the window closes, such a message can reach the server after
// the window is gone, and the error that comes back would end the program with status 1 while
// SDL shuts down. This lets that one error pass; every other X error is handled as before.
// Call it before SDL starts; it does nothing where the window host is built without X11.
void let_late_window_messages_pass();

} // namespace cellpaint
