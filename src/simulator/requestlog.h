#pragma once

// The simulated processor's log of the requests it decoded. A program that runs against the
// simulator for hours sends a status poll every few milliseconds, so the log keeps only the
// latest requests; its indexes still count every request since it was last cleared, so that a
// size() noted earlier marks where the later requests start, however many were dropped since.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

struct LoggedRequest {
    quint8 direction = 0;
    quint8 group = 0;
    quint8 dataClass = 0;
    quint8 channel = 0;
    quint8 record = 0;
    QByteArray payload;
};

class RequestLog {
public:
    using const_iterator = QVector<LoggedRequest>::const_iterator;

    // At least this many of the latest requests are kept, and never more than twice as many.
    static constexpr int minimumKept = 8192;

    void append(const LoggedRequest &request);
    void clear();

    // Every request since the last clear, the dropped ones included.
    int size() const { return dropped + entries.size(); }
    bool isEmpty() const { return size() == 0; }
    // The index of the oldest request still kept.
    int firstKept() const { return dropped; }
    // `index` counts from the last clear and must be a kept request's (firstKept() .. size() - 1).
    const LoggedRequest &operator[](int index) const;
    const LoggedRequest &first() const { return entries.first(); }
    const LoggedRequest &last() const { return entries.last(); }

    // The kept requests, oldest first.
    const_iterator begin() const { return entries.cbegin(); }
    const_iterator end() const { return entries.cend(); }

private:
    QVector<LoggedRequest> entries;
    int dropped = 0;
};
