#pragma once
// The camera that photographs the finished picture and the levels' example pictures: orthographic,
// straight down at the mould so that its view covers exactly the picture area, drawing only the
// pieces' layer with the unlit replacement pass (the texture colour as it is) over a transparent
// background. It stays disabled and renders only when asked.
//
// In the picture, mould x runs to the right and mould y (world z, away from the player) upwards, so
// the picture stands as the player sees the mould.

#include "engine/math/Math.h"

#include <memory>
#include <span>
#include <vector>

namespace jm {

class ColorsStorage;

class Camera;
class RenderTexture;
class Scene;
class Texture2D;
class Transform;

namespace capture {

constexpr int PictureSize = 1080;         // pixels, width and height
constexpr float PictureHalfExtent = 1.3f; // the picture area is [-1.3, 1.3] squared in mould units
constexpr float CameraHeight = 4.0f;      // above the mould

// Makes `camera` the capture camera (its object's pose included: above the origin of its parent,
// which is the mould's frame, looking down).
void ConfigureCaptureCamera(Camera& camera);
// A new capture camera object under `mouldFrame` (null: under a new frame at the world's origin).
Camera* CreateCaptureCamera(Scene& scene, Transform* mouldFrame);

// Renders `camera` once into a width x height RGBA8 target (with a depth buffer) and returns the
// target, its pixels still on the GPU: `reuse` when it is such a target, else a new one. The
// camera's own target is left as it was. Null, logged, when there is no GL context or the target
// cannot be made.
std::shared_ptr<RenderTexture> RenderToTarget(Camera& camera, int width, int height,
                                              std::shared_ptr<RenderTexture> reuse = nullptr);
// A target RenderToTarget can reuse (made now, so that the photo's frame does not pay for it); null
// without a GL context.
std::shared_ptr<RenderTexture> MakeTarget(int width, int height);
// The same, read back at once: its pixels as a texture (readable, applied, no mipmaps).
std::shared_ptr<Texture2D> RenderToTexture(Camera& camera, int width, int height);

// How far (in bytes, per channel) a pixel's colour may lie from a jelly colour and still show as
// that colour: dye that has all but saturated a piece photographs as the very colour of the
// level's example picture, which the score compares byte for byte.
constexpr int SaturationTolerance = 12;

// Every pixel that is not transparent and lies within SaturationTolerance of one of `colors` in
// red, green and blue takes that colour's bytes (the nearest one; alpha is kept).
void SaturateToColors(std::span<Color32> pixels, std::span<const Color32> colors);
// The same over a captured picture with the game's jelly colours, uploaded again. The photo and the
// examples both go through it, so equal colours give equal bytes.
void SaturateToJellyColors(Texture2D& picture, const ColorsStorage& colors);
// The game's jelly colours as SaturateToColors takes them (a copy, for work off the main thread).
std::vector<Color32> JellyColors(const ColorsStorage& colors);

} // namespace capture
} // namespace jm
