/*
 * Keeps a material's own values as a flat list of (property id, value) pairs beside a shared
 * shader. Setters turn the name into an id with Shader::PropertyToID and end in SetValue, while
 * getters go through Lookup, which tries the list first and then the shader's declared default.
 * Changes to values, shader or queue call Changed(), which takes a new version number, and
 * AppearanceVersion() folds that number together with the content versions of the textures in the
 * list.
 */
#include "engine/render/Material.h"

#include "engine/core/Fnv.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <atomic>

namespace jm {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    if (shader_) name_ = shader_->Name();
    Changed();
}

// The copy takes a version of its own, so it can't be mistaken for its source even while both hold
// equal values. Textures are held by shared pointer, so the two materials go on sharing them.
Material::Material(const Material& other)
    : shader_(other.shader_), name_(other.name_), queue_(other.queue_), values_(other.values_) {
    Changed();
}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    auto shader = Shader::Find(shaderName);
    if (!shader)
        Log::Warning("render: material of the missing shader '%.*s' will draw nothing",
                     static_cast<int>(shaderName.size()), shaderName.data());
    auto material = std::make_shared<Material>(std::move(shader));
    // The local pointer has been moved from by now, so the test reads the member. Keeping the
    // requested name lets a material without a shader still be identified.
    if (!material->shader_) material->name_ = std::string(shaderName);
    return material;
}

int Material::GetRenderQueue() const {
    // Zero is a real queue here; any negative number means unset.
    if (queue_ >= 0) return queue_;
    return shader_ ? shader_->RenderQueue() : RenderQueue::Geometry;
}

const ShaderValue* Material::FindValue(int id) const {
    // A linear search; the pointer it returns holds only until the list next changes.
    for (const auto& [key, value] : values_)
        if (key == id) return &value;
    return nullptr;
}

// One counter serves all materials and is atomic, so two threads can't draw the same number. The
// first number given out is 1.
void Material::Changed() {
    static std::atomic<std::uint64_t> next{0};
    version_ = ++next;
}

std::uint64_t Material::AppearanceVersion() const {
    // The material's own version and its textures' content versions.
    Fnv1a hash;
    hash.Mix(version_);
    // Only textures are mixed in here, because a change to any other value has already moved
    // version_.
    for (const auto& [key, value] : values_)
        if (value.texture) hash.Mix(value.texture->ContentVersion());
    return hash.value;
}

void Material::SetValue(int id, const ShaderValue& value) {
    Changed();
    // Overwriting in place keeps at most one entry per id, which FindValue relies on when it stops
    // at the first match.
    for (auto& [key, v] : values_)
        if (key == id) {
            v = value;
            return;
        }
    values_.emplace_back(id, value);
}

// Null means that neither the material nor its shader knows the name. Global values are not
// consulted.
const ShaderValue* Material::Lookup(std::string_view name) const {
    const int id = Shader::PropertyToID(name);
    if (const ShaderValue* v = FindValue(id)) return v;
    if (shader_)
        if (const ShaderProperty* p = shader_->FindProperty(id)) return &p->value;
    return nullptr;
}

namespace {

ShaderValue Vec(ShaderPropertyType type, const Vector4& v) {
    ShaderValue value;
    value.type = type;
    value.vector = v;
    return value;
}

} // namespace

void Material::SetColor(std::string_view name, const Color& c) {
    SetValue(Shader::PropertyToID(name), Vec(ShaderPropertyType::Color, c.ToVector4()));
}

void Material::SetFloat(std::string_view name, float f) {
    SetValue(Shader::PropertyToID(name), Vec(ShaderPropertyType::Float, Vector4(f, 0, 0, 0)));
}

void Material::SetInt(std::string_view name, int i) {
    // Ints travel as floats in x, so they are exact only up to 16777216 in magnitude.
    SetValue(Shader::PropertyToID(name),
             Vec(ShaderPropertyType::Int, Vector4(static_cast<float>(i), 0, 0, 0)));
}

void Material::SetVector(std::string_view name, const Vector4& v) {
    SetValue(Shader::PropertyToID(name), Vec(ShaderPropertyType::Vector, v));
}

void Material::SetMatrix(std::string_view name, const Matrix4x4& m) {
    ShaderValue value;
    value.type = ShaderPropertyType::Matrix;
    value.matrix = m;
    SetValue(Shader::PropertyToID(name), value);
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    const int id = Shader::PropertyToID(name);
    if (!texture) {
        // Removing the entry, rather than storing a null texture, is what lets Lookup fall through
        // to the shader's default.
        std::erase_if(values_, [id](const auto& p) { return p.first == id; });
        Changed();
        return;
    }
    ShaderValue value;
    value.type = ShaderPropertyType::Texture;
    value.texture = std::move(texture);
    SetValue(id, value);
}

// The getters do not check the stored type: GetFloat on a colour returns its red component, since
// both live in the same vector.
Color Material::GetColor(std::string_view name) const {
    const ShaderValue* v = Lookup(name);
    return v ? Color(v->vector.x, v->vector.y, v->vector.z, v->vector.w) : Color(0, 0, 0, 0);
}

float Material::GetFloat(std::string_view name) const {
    const ShaderValue* v = Lookup(name);
    return v ? v->vector.x : 0.0f;
}

int Material::GetInt(std::string_view name) const {
    const ShaderValue* v = Lookup(name);
    // Rounds to the nearest int instead of cutting off, so 2.9999 reads as 3.
    return v ? static_cast<int>(std::lround(v->vector.x)) : 0;
}

Vector4 Material::GetVector(std::string_view name) const {
    const ShaderValue* v = Lookup(name);
    return v ? v->vector : Vector4(0.0f);
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
    const ShaderValue* v = Lookup(name);
    return v ? v->matrix : Matrix4x4(1.0f);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    const ShaderValue* v = Lookup(name);
    return v ? v->texture : nullptr;
}

bool Material::HasProperty(std::string_view name) const {
    return Lookup(name) != nullptr;
}

void Material::ClearProperty(std::string_view name) {
    const int id = Shader::PropertyToID(name);
    std::erase_if(values_, [id](const auto& p) { return p.first == id; });
    Changed();
}

// Reads the current vector first so that the offset in z and w survives. With nothing set or
// declared, a scale of (2, 2) stores (2, 2, 0, 0), and a later offset of (0.5, 0) makes it (2, 2,
// 0.5, 0).
void Material::SetTextureScale(std::string_view name, const Vector2& scale) {
    const std::string key = std::string(name) + "_ST";
    Vector4 st = HasProperty(key) ? GetVector(key) : Vector4(1, 1, 0, 0);
    st.x = scale.x;
    st.y = scale.y;
    SetVector(key, st);
}

void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
    const std::string key = std::string(name) + "_ST";
    Vector4 st = HasProperty(key) ? GetVector(key) : Vector4(1, 1, 0, 0);
    st.z = offset.x;
    st.w = offset.y;
    SetVector(key, st);
}

} // namespace jm
