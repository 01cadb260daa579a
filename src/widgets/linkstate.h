#pragma once

// STAND-IN: the HID layer in src/link owns the "a connection uses the device" flag. Until it lands,
// the widgets read this definition of the same name; once it exists, include the link header here
// and delete linkstate.cpp.

#include <atomic>

extern std::atomic<bool> deviceConnected;
