#pragma once
// The topology classes a host builds, walks and reads: bodies down to vertices and their points.
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
