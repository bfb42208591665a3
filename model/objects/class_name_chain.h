#pragma once
// Resolving a record's class-name chain (parts joined by '-', the most derived class first and the
// class below ModelObject last) through the class registry.

class ClassInfo;

// The most derived registered class of the chain, or null (also for null names). names is
// changed in place: it is left holding the unresolved leading parts, empty when all resolved.
ClassInfo *class_resolve_name_chain(char *names);
// The type code of that class, or -1.
int class_type_code_by_name(char *names);
