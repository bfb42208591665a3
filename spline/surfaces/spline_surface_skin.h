#pragma once
// Chains of spline library curves made compatible and skinned into one surface.

struct SplComposite;
struct SplSurface;

// 1 when every member of the chain is compatible with the others afterwards, else 0.
int spline_chain_make_compatible(SplComposite *chain);
// The surface through the chain's members (null for fewer than two or a library failure);
// raises 302001 when they cannot be made compatible.
SplSurface *spline_chain_skin(SplComposite *chain);
