#pragma once
// Structural checks of restored or copied topology, run once every reference is fixed: a graph
// that the walks could not finish is refused before anything walks it. Raises 12001 when a loop's
// half-edge ring does not close, a wire's chain runs into a cycle that misses its start or an
// edge's partner ring does not close, and 12011 when a list does not end or a face group's parent
// chain is cyclic.

class ModelObject;

// Checks the rings and lists that start at object (any class; non-topology objects pass).
void topology_check_object(const ModelObject *object);
// topology_check_object on every non-null entry of table.
void topology_check_objects(ModelObject **table, int count);
