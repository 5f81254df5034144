#pragma once
// A shader plus the values it reads: colours, floats, ints, vectors, matrices and textures by name.
//
// Materials are shared assets (std::shared_ptr): renderers that share one material change together;
// MeshRenderer::GetMaterial() gives a renderer its own copy. A value the material does not set comes
// from the global values or the shader's defaults (see Shader.h). Reading a value the material does
// not hold gives the shader's default (or zero / null).

#include "engine/math/Math.h"
#include "engine/render/Shader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jm {

class Texture;

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    // A material of the named shader (Shader::Find); its shader is null (logged) when there is none,
    // and such a material draws nothing.
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    static std::shared_ptr<Material> Create(std::shared_ptr<Shader> shader) {
        return std::make_shared<Material>(std::move(shader));
    }
    // A copy with the same shader, values and render queue.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    const std::shared_ptr<Shader>& GetShader() const { return shader_; }
    // Keeps the values (the new shader reads those it declares).
    void SetShader(std::shared_ptr<Shader> shader) {
        shader_ = std::move(shader);
        Changed();
    }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The queue it is drawn in: set here, else the shader's (see RenderQueue).
    int GetRenderQueue() const;
    // -1 returns to the shader's queue.
    void SetRenderQueue(int queue) {
        queue_ = queue;
        Changed();
    }

    void SetColor(std::string_view name, const Color& value);
    void SetFloat(std::string_view name, float value);
    void SetInt(std::string_view name, int value);
    void SetVector(std::string_view name, const Vector4& value);
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    // Null unsets it (the shader's default or a global then shows).
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    Color GetColor(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    Matrix4x4 GetMatrix(std::string_view name) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    // True if the material sets this name or its shader declares it.
    bool HasProperty(std::string_view name) const;
    // Drops the material's own value of this name.
    void ClearProperty(std::string_view name);

    // "_Color" and "_MainTex", the names most shaders use.
    Color GetMainColor() const { return GetColor("_Color"); }
    void SetMainColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> MainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    // Tiling and offset of a texture ("<name>_ST" = (scale.x, scale.y, offset.x, offset.y)).
    void SetTextureScale(std::string_view name, const Vector2& scale);
    void SetTextureOffset(std::string_view name, const Vector2& offset);

    // By property id (Shader::PropertyToID): the material's own value, or null.
    const ShaderValue* FindValue(int id) const;
    void SetValue(int id, const ShaderValue& value);

    // Changes whenever the material may draw differently: any value, its shader or queue, or what
    // one of its textures shows (a number no other material has had).
    std::uint64_t AppearanceVersion() const;

private:
    const ShaderValue* Lookup(std::string_view name) const;
    void Changed();

    std::shared_ptr<Shader> shader_;
    std::string name_;
    int queue_ = -1;
    std::vector<std::pair<int, ShaderValue>> values_;
    std::uint64_t version_ = 0;
};

} // namespace jm
