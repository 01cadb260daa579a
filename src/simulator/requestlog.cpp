#include "simulator/requestlog.h"

#include <QtGlobal>

void RequestLog::append(const LoggedRequest &request)
{
    // Dropped half a log at a time, so that a request costs no shifting of the rest.
    if (entries.size() >= 2 * minimumKept) {
        entries.erase(entries.begin(), entries.begin() + minimumKept);
        dropped += minimumKept;
    }
    entries.append(request);
}

void RequestLog::clear()
{
    entries.clear();
    dropped = 0;
}

// Checked in every build: a program fault that floods the log must stop the test that reads
// past what is kept with a message, not leave it reading freed memory.
const LoggedRequest &RequestLog::operator[](int index) const
{
    if (index < dropped || index >= size())
        qFatal("RequestLog: request %d is not kept (kept: %d to %d)", index, dropped, size() - 1);
    return entries.at(index - dropped);
}
