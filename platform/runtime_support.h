#pragma once
// The language-runtime start-up and termination that the entry routine brackets its work with.
// Static constructors have already run when the library was mapped; what remains is the list of
// teardown functions registered at exit, run newest first at process detach.

using RuntimeTeardown = int (*)();

// Per-notification start-up; 1 on success.
int runtime_startup(void *instance, int reason, void *reserved);
// Per-notification termination; at process detach runs the registered teardowns, newest first.
int runtime_termination(void *instance, int reason, void *reserved);
// Registers a teardown to run at process detach. Registering the same function twice runs it once.
void runtime_at_exit(RuntimeTeardown teardown);
