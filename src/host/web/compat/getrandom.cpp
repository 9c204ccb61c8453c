// The C library of the page declares getrandom without having it; the browser's random source
// is behind getentropy.

#include <sys/random.h>
#include <unistd.h>

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
    // getentropy gives at most 256 bytes a call.
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t done = 0; done < length;) {
        const size_t n = length - done < 256 ? length - done : 256;
        if (::getentropy(bytes + done, n) != 0) return -1;
        done += n;
    }
    return static_cast<ssize_t>(length);
}
