#pragma once
// Everything a host program uses, one header per concern.
#include "kernel/faceting.h"
#include "kernel/files.h"
#include "kernel/geometry.h"
#include "kernel/journal.h"
#include "kernel/modelling.h"
#include "kernel/startup.h"
#include "kernel/topology.h"
