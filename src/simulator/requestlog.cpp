#include "simulator/requestlog.h"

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

const LoggedRequest &RequestLog::operator[](int index) const
{
    Q_ASSERT_X(index >= dropped && index < size(), "RequestLog", "request no longer kept");
    return entries.at(index - dropped);
}
