// Linked into every program of a sanitizer build, so the same options hold however it is
// started: by ctest, by a window test script, by a fuzzer or by hand.

extern "C" {

// The system's message bus library keeps a buffer for the whole process that the window
// host cannot free; nothing of ours is hidden by leaving it out.
const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

// A run that leaks nothing of ours says nothing, as a normal run would.
const char* __lsan_default_options() {
    return "print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

const char* __asan_default_options() {
    return "detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1";
}
}
