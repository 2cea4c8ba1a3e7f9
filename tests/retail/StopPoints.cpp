// The crash tests' definition of the posting paths' stop points, linked into the kill tests'
// program only (it takes the place of the libraries' weak one that does nothing): when the
// environment variable TAVRIK_ISSUE_STOP names `point`, the process writes "<point>\n" to
// standard output and waits there to be killed.
#include "database/procedures/stop_points.h"

#include <QByteArray>
#include <QThread>
#include <cstdio>

namespace tavrik::database {

void IssueStopPoint(const char* point)
{
    static const QByteArray wanted = qgetenv("TAVRIK_ISSUE_STOP");
    if (wanted.isEmpty() || wanted != point)
        return;
    std::fprintf(stdout, "%s\n", point);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace tavrik::database
