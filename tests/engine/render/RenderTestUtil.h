#pragma once
// Small scene pieces shared by the render tests.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <memory>

namespace jm::test {

// A square of side 2 in the z = 0 plane facing -z (towards a camera on -z looking along +z),
// texture coordinates 0..1.
inline std::shared_ptr<Mesh> MakeQuad() {
    auto mesh = Mesh::Create("quad");
    const Vector3 v[] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    const Vector2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const std::uint32_t tris[] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(v);
    mesh->SetUvs(uv);
    mesh->SetTriangles(tris);
    mesh->RecalculateNormals();
    return mesh;
}

inline MeshRenderer* AddRenderer(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh,
                                 std::shared_ptr<Material> material,
                                 const Vector3& position = Vector3(0.0f)) {
    GameObject* go = scene.CreateGameObject(name);
    go->GetTransform().SetPosition(position);
    go->AddComponent<MeshFilter>(std::move(mesh));
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
}

// A camera at (0, 0, -5) looking along +z.
inline Camera* AddCamera(Scene& scene, const char* name = "camera") {
    GameObject* go = scene.CreateGameObject(name);
    go->GetTransform().SetPosition({0, 0, -5});
    return go->AddComponent<Camera>();
}

inline Color32 PixelAt(const Image& image, int x, int yFromTop) {
    const std::uint8_t* p = image.PixelAt(x, yFromTop);
    return {p[0], p[1], p[2], p[3]};
}

} // namespace jm::test
