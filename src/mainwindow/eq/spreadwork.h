#pragma once

#include <functional>

// Runs work(0) .. work(count - 1), each once, on this thread and on whatever threads of the
// application's pool are free now, and returns when all have run. The items must be independent of
// each other and must not touch widgets. With no thread free, this thread runs them all.
void spreadWork(int count, const std::function<void(int)> &work);
