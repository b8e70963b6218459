// Procedural textures: Perlin gradient noise summed over octaves, and cellular (Worley)
// noise. The renderers fill a context's image in place and keep its alpha as a mask: a
// pixel's new colour is the noise value weighted by its existing alpha. Called from drawing
// passes on the GUI thread; the Perlin tables are built once per process on first use and
// shared without a lock. Nothing here allocates.
#pragma once

class QZ_Colour;
class QZ_Context;

// Takes (x1, y1, x2, y2); cellular noise passes the squared Euclidean distance.
using QZ_NoiseDistance = float (*)(float x1, float y1, float x2, float y2);

float QZ_squaredDistance(float x1, float y1, float x2, float y2);

// Gradient noise of one point; 0 on every integer lattice point.
double QZ_noise2(double x, double y);

// Fractal sum: octave k adds noise2 at the point scaled by beta^k, divided by alpha^k.
double perlinNoise2D(double x, double y, double alpha, double beta, int octaves);

// Grey texture over the whole image; the larger image side spans the unit square.
void renderPerlinNoise(QZ_Context* context, double zoomX, double zoomY, double alpha, double beta, int octaves);

// The same, mapped through a colour or gradient.
void renderPerlinNoiseGradient(QZ_Context* context, double zoomX, double zoomY, double alpha, double beta,
                               int octaves, QZ_Colour* colour);

// 0..1: the distance to the nearest feature point, the same for the same seed and point.
float cellularNoise(float x, float y, int seed, QZ_NoiseDistance distance);

void renderCellularNoise(QZ_Context* context, int seed, float scale);
