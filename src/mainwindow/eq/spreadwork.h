#pragma once

#include <functional>

// Runs work(0) .. work(count - 1), each once, on this thread and on whatever threads of the
// application's pool are free now, and returns when all have run. The items must be independent of
// each other and must not touch widgets. With no thread free, this thread runs them all.
void spreadWork(int count, const std::function<void(int)> &work);

// The same in two phases on the same threads: first(0) .. first(firstCount - 1), then, once all of
// those have run, between() on this thread, which says how many items the second phase has, and
// second(0) .. second(n - 1). Waking a pooled thread takes longer than many an item, so the
// threads woken for the first phase stay for the second.
void spreadWorkInTwo(int firstCount, const std::function<void(int)> &first,
                     const std::function<int()> &between, const std::function<void(int)> &second);
