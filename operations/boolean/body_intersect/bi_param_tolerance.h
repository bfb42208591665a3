#pragma once
// The tolerance on a curve's parameter that stands for g_resolution along the curve.
class CurveDef;

// g_resolution over the curve's speed at t (g_resolution itself without a curve or where the
// speed vanishes), and never below a few units in the last place of t: far from the origin an
// absolute length tolerance is finer than the parameter can resolve, and two parameters that
// stand for one point must still compare equal.
double bi_param_tolerance(const CurveDef *curve, double t);
// The same for a given speed.
double bi_param_tolerance_at_speed(double speed, double t);
