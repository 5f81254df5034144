#include "game/art/BoxModels.h"

#include "game/art/ProfileSweep.h"

#include <cstdint>
#include <vector>

namespace jm {

MeshBuilder MouldMesh(float halfSize, float floorY) {
    const auto path = RoundedRect(Vector2(halfSize), 0.24f, 8);
    std::vector<ProfilePoint> profile{{0.0f, 0.0f, true}, {-0.006f, 0.055f}};
    Arc(profile, -0.045f, 0.068f, 0.04f, 0.0f, 180.0f, 10);
    profile.push_back({-0.098f, 0.052f});
    // Down the inside into a small cove at the floor.
    Arc(profile, -0.146f, floorY + 0.028f, 0.028f, 0.0f, -90.0f, 4);
    profile.push_back({-0.15f, floorY, true});
    // Baked shading: the crease at the floor and the foot of the outer wall a little darker.
    const Shade shade = [](float offset, float y) {
        const float inner = offset < -0.09f ? 1.0f - 0.16f * (1.0f - glm::smoothstep(0.0f, 0.05f, y)) : 1.0f;
        const float foot = offset > -0.02f ? 0.82f + 0.18f * glm::smoothstep(0.0f, 0.06f, y) : 1.0f;
        const float s = inner * foot;
        return Color(s, s, s, 1.0f);
    };
    MeshBuilder m;
    Sweep(m, path, profile, shade);
    m.NextSubmesh();
    // The floor a touch darker towards the rim, so it reads as sunk into the tray.
    Fill(m, path, -0.15f, floorY, true, Color::White(), Color(0.9f, 0.89f, 0.87f, 1.0f));
    return m;
}

namespace {

std::vector<PathPoint> BoxPath(float halfSize) {
    return RoundedRect(Vector2(halfSize), 0.16f, 6);
}

} // namespace

MeshBuilder BoxWallsMesh(float halfSize, float wall, float height) {
    const float round = 0.03f;
    std::vector<ProfilePoint> profile{{0.0f, 0.0f, true}, {0.0f, height - round}};
    Arc(profile, -round, height - round, round, 0.0f, 90.0f, 4);
    profile.push_back({-wall + round, height});
    Arc(profile, -wall + round, height - round, round, 90.0f, 180.0f, 4);
    profile.push_back({-wall, 0.001f, true});
    const Shade shade = [wall, height](float offset, float y) {
        float s = 0.78f + 0.22f * glm::smoothstep(0.0f, height, y);
        if (offset < -wall * 0.5f) s *= 0.9f; // the inside sees less sky
        return Color(s, s, s, 1.0f);
    };
    MeshBuilder m;
    Sweep(m, BoxPath(halfSize), profile, shade);
    return m;
}

MeshBuilder BoxFloorMesh(float halfSize, float wall) {
    MeshBuilder m;
    const Color floor(0.78f, 0.78f, 0.78f, 1.0f);
    Fill(m, BoxPath(halfSize), -wall, 0.001f, true, floor, floor);
    return m;
}

MeshBuilder LidShellMesh(float halfSize, float height, float wall, float round) {
    const auto path = RoundedRect(Vector2(halfSize), 0.19f, 6);
    // Up the inside, over the bottom edge, up the outside, round over the top (the lid lies with
    // its open side down).
    std::vector<ProfilePoint> profile{
        {-wall, height - 0.03f, true}, {-wall, 0.0f, true}, {0.0f, 0.0f, true}, {0.0f, height - round}};
    Arc(profile, -round, height - round, round, 0.0f, 90.0f, 5);
    const Shade shade = [](float, float y) {
        const float s = 0.82f + 0.18f * glm::smoothstep(0.0f, 0.12f, y);
        return Color(s, s, s, 1.0f);
    };
    MeshBuilder m;
    Sweep(m, path, profile, shade);
    Fill(m, path, -round, height, true, Color::White(), Color::White());
    const Color underside(0.7f, 0.7f, 0.7f, 1.0f);
    Fill(m, path, -wall, height - 0.03f, false, underside, underside);
    return m;
}

MeshBuilder RibbonBandMesh(int axis, float halfSize, float height) {
    const auto band = RoundedRect(
        axis == 0 ? Vector2(halfSize + 0.006f, 0.12f) : Vector2(0.12f, halfSize + 0.006f), 0.0f, 1);
    MeshBuilder r;
    Fill(r, band, 0.0f, height + 0.004f, true, Color::White(), Color::White());
    // Down the two ends, as thin quads.
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 n = axis == 0 ? Vector3(side, 0, 0) : Vector3(0, 0, side);
        const Vector3 across = axis == 0 ? Vector3(0, 0, 0.12f) : Vector3(0.12f, 0, 0);
        const Vector3 out = n * (halfSize + 0.006f);
        const std::uint32_t a =
            r.Add(out - across + Vector3(0, 0.004f, 0), n, {0, 0}, Color(0.85f, 0.85f, 0.85f, 1.0f));
        const std::uint32_t b =
            r.Add(out + across + Vector3(0, 0.004f, 0), n, {1, 0}, Color(0.85f, 0.85f, 0.85f, 1.0f));
        const std::uint32_t c =
            r.Add(out + across + Vector3(0, height + 0.004f, 0), n, {1, 1}, Color::White());
        const std::uint32_t d =
            r.Add(out - across + Vector3(0, height + 0.004f, 0), n, {0, 1}, Color::White());
        r.Quad(a, b, c, d, n);
    }
    return r;
}

MeshBuilder BowLoopMesh() {
    // The ribbon itself, a thin flat band bent into a ring.
    const float loopRadius = 0.2f, thickness = 0.014f, width = 0.11f;
    const auto ring = RoundedRect(Vector2(loopRadius), loopRadius, 8);
    const ProfilePoint band[] = {{thickness, -width, true},
                                 {thickness, width, true},
                                 {-thickness, width, true},
                                 {-thickness, -width, true},
                                 {thickness, -width, true}};
    const Shade shade = [](float offset, float) {
        const float s = offset > 0.0f ? 1.0f : 0.8f; // the inside of the loop is in its own shade
        return Color(s, s, s, 1.0f);
    };
    MeshBuilder loop;
    Sweep(loop, ring, band, shade);
    return loop;
}

} // namespace jm
