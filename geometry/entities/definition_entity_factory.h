#pragma once
// The one place that maps definition kinds to entity classes: a new entity (use count 0) of the
// kind's class embedding a copy of the definition, a spline kind sharing its implementation.
// Null for a kind without an entity class; the definition is left unchanged and stays the
// caller's.

class CurveDef;
class CurveEntity;
class SurfaceDef;
class SurfaceEntity;

CurveEntity *curve_def_make_entity(const CurveDef *def);
SurfaceEntity *surface_def_make_entity(const SurfaceDef *def);
