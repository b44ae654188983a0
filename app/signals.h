#pragma once

namespace listlinks::app {

// Broken pipe: caught and ignored, so writes fail with EPIPE. Terminal stop: the process stops
// and carries on where it was when continued. Interrupt: caught once and noted.
void installSignalHandlers() noexcept;

// True once the interrupt signal has arrived.
bool interruptPending() noexcept;

// Throws Interrupted when the interrupt signal has arrived: the safe points of the run call it.
void throwIfInterrupted();

// Blocks the interrupt signal: one that arrives from now on stays pending and unseen.
void holdOffInterrupt() noexcept;

// Ends the process by the interrupt signal (default action restored, unblocked, sent to itself);
// exits with status 255 should the process survive it.
[[noreturn]] void dieOfInterrupt() noexcept;

}  // namespace listlinks::app
