#pragma once
// The start-up work of layers above the runtime that the entry routine runs at every notification,
// after the runtime's own start-up and before the message table is loaded. A layer registers its
// steps from a static constructor, so the runtime never names them; steps run in the order they
// were registered, which a layer that has several keeps by registering them together.

using EntryStep = void (*)();

// Appends step to the list; the list holds a fixed number of steps and a registration past it
// ends the process, since a step left out would run nothing of its layer's start-up.
void entry_steps_register(EntryStep step);
// Runs every registered step, oldest first.
void entry_steps_run();
