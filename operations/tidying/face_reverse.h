#pragma once
// Turning a face over: its sense flips and every loop runs the other way, each half-edge reversed
// with its next and previous links exchanged. Logged, so it rolls back with the step.

class Face;

void face_reverse(Face *face);
