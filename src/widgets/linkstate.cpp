#include "linkstate.h"

// STAND-IN for the HID layer's flag; see linkstate.h.
std::atomic<bool> deviceConnected{false};
