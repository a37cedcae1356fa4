/*
 * Raises the open-files soft limit to the hard one, then derives how many sessions the limit
 * allows, never more than `wanted`.
 */
#include "server/session/serverlimits.h"

#include <algorithm>
#include <sys/resource.h>

namespace korvalis {

int honouredConnectionCap(int wanted, qint64 *limit)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
        if (limit)
            *limit = -1;
        return wanted;
    }
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    const qint64 soft = files.rlim_cur == RLIM_INFINITY ? qint64(1) << 30 : qint64(files.rlim_cur);
    if (limit)
        *limit = soft;
    // A soft limit of 1024 allows (1024-64)/6 = 160 sessions; never fewer than one.
    const qint64 possible = std::max<qint64>(1, (soft - kFilesReserved) / kFilesPerSession);
    return int(std::min<qint64>(wanted, possible));
}

} // namespace korvalis
