#include "standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

void HoldClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number, so this one: the lower ones are open by now.
        int standIn = open("/dev/null", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (standIn < 0)
            standIn = open("/", O_PATH | O_CLOEXEC);
        if (standIn >= 0 && standIn != descriptor)
            close(standIn);
    }
}
