#pragma once

// Puts the simulated processor behind the HID seam when the environment asks for it
// (TARSEL_SIMULATED_PROCESSOR=1), so that the editor can be tried without the processor.
// Call once in main, before the first connection attempt. Returns whether it did.
bool installSimulatedProcessorFromEnvironment();

// The path of the processor installed by installSimulatedProcessorFromEnvironment.
constexpr char simulatedProcessorPath[] = "simulated-1:1.0";
