#pragma once

namespace Lumo {

// Free geometry helpers in single precision.
float DistanceSquared(float x1, float y1, float x2, float y2);
float Distance(float x1, float y1, float x2, float y2);
// Turns (x, y) about (cx, cy) in the same sense as Matrix3::Rotate.
void RotatePoint(float& x, float& y, float cx, float cy, float angle);
// Into [0, 360); a whole negative multiple of 360 comes out as 360.
float WrapDegrees(float angle);
// Into [0, 2 pi); a whole negative multiple of 2 pi comes out as 2 pi.
float WrapRadians(float angle);

} // namespace Lumo
