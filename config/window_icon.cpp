/*
 * Draws a 32 by 32 RGBA icon from geometric tests. default_window_icon samples each pixel at its
 * centre and paints square, drop and check in that order, a later hit replacing an earlier one.
 * Edges are hard: a pixel is fully opaque or fully transparent.
 */
#include "config/window_icon.h"

#include <algorithm>
#include <cmath>

namespace quorvel::config {

namespace {

constexpr int kSize = 32;

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Inside a square of side 30 with corner radius 7, centred in the icon.
bool in_rounded_square(double x, double y) {
  const double lo = 1.0, hi = 31.0, r = 7.0;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  // The nearest point of the inner square from 8 to 24. For (2, 2) that is (8, 8), and 36 + 36
  // exceeds 49, so the corner is cut off.
  double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// A drop: a circle below with a point above.
bool in_drop(double x, double y) {
  const double cx = 16, cy = 19, r = 8;
  if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) return true;
  if (y < 5 || y > cy) return false;
  // At y = 12 this gives 7 / 14 * 8 = 4.
  double half = (y - 5) / (cy - 5) * r;  // widens from the tip to the circle
  return std::abs(x - cx) <= half;
}

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  // Clamping measures points beyond an end to that end, which rounds the stroke's tips; the two
  // ends must differ, or this divides by zero.
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

bool in_check(double x, double y) {
  return distance_to_segment(x, y, 12, 19, 15, 22) <= 1.2 ||
         distance_to_segment(x, y, 15, 22, 20.5, 15.5) <= 1.2;
}

}  // namespace

shell::WindowIcon default_window_icon() {
  shell::WindowIcon icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double px = x + 0.5, py = y + 0.5;
      Rgba c{0, 0, 0, 0};
      if (in_rounded_square(px, py)) c = {255, 255, 255, 255};
      if (in_drop(px, py)) c = {28, 30, 46, 255};
      if (in_drop(px, py) && in_check(px, py)) c = {255, 255, 255, 255};
      // Rows run from the top, four bytes per pixel: x = 1, y = 1 starts at byte 132.
      std::uint8_t* p = &icon.rgba[(y * kSize + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  return icon;
}

}  // namespace quorvel::config
