#pragma once
// Faceting to a fraction of the size: settings that give no length limit (no view deviation and
// no model deviation, as the built-in settings) hold a face, and each edge, to a model deviation of
// k_facet_relative_deviation of the diagonal of its box, so that a face faceted with them keeps
// within 1% of its size at any scale and from any view. Each edge is held to its own box, never
// larger than the box of a face around it, so that the edge's points are fine enough for every
// face that shares them.

class FacetSettings;
struct Box3;

extern const double k_facet_relative_deviation;

// Null when the settings give a length limit (they are used as they are); otherwise new settings
// (one reference, the caller's: lose them) with the same values and the model deviation of the
// box.
FacetSettings *facet_settings_relative(const FacetSettings *settings, const Box3 &box);
