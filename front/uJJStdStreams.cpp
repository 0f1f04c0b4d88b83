/*
 * Walks descriptors 0 to 2 upwards, so lower gaps are filled first, and plugs each closed one with
 * the null device.
 */
#include "front/uJJStdStreams.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

void GuardStandardStreams()
{
    for (int Fd = 0; Fd <= 2; ++Fd) {
#ifdef _WIN32
        if (_get_osfhandle(Fd) != -1)
            continue;
        // The lowest free number: Fd itself, since every one below is open.
        const int Null = _open("NUL", _O_RDONLY);
        if (Null >= 0 && Null != Fd) {
            _dup2(Null, Fd);
            _close(Null);
        }
#else
        if (fcntl(Fd, F_GETFD) != -1)
            continue;
        const int Null = open("/dev/null", O_RDONLY);
        // When open returned Fd itself, closing Null would reopen the gap; a failed open leaves Fd
        // closed, silently.
        if (Null >= 0 && Null != Fd) {
            dup2(Null, Fd);
            close(Null);
        }
#endif
    }
}
