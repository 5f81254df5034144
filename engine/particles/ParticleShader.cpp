/*
 * Holds the text of the one shader that draws every particle look, and maps a system's settings
 * onto its values. The fragment stage branches on _Look to shape the alpha, then multiplies colour
 * by alpha for the premultiplied blend. BillboardShader supplies the shader a material is made
 * from, and SetLook then fills in that material.
 */
#include "engine/particles/ParticleShader.h"

#include "engine/particles/ParticleSettings.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace jm::particles {
namespace {

// Premultiplied output: an additive particle writes its light with zero alpha, so one blend mode
// serves both kinds and one system needs one draw call.
constexpr const char* BillboardSource = R"(
@shader Particles/Billboard
@queue Transparent
@property _MainTex texture white
@property _Look float 1
@property _Additive float 0
@pass Forward
@blend One OneMinusSrcAlpha One OneMinusSrcAlpha
@zwrite off
@cull off
@vertex
out vec2 v_UV;
out vec4 v_Color;
void main() {
    vec4 viewPos = jm_MatrixV * (jm_ObjectToWorld * vec4(a_Position, 1.0));
    viewPos.xy += a_Normal.xy;
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = jm_MatrixP * viewPos;
}
@fragment
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform float _Look;
uniform float _Additive;

// Coverage of a shape edge at signed distance d (negative inside), one pixel wide.
float Edge(float d) {
    float w = max(fwidth(d), 1e-4);
    return clamp(0.5 - d / w, 0.0, 1.0);
}

void main() {
    vec2 q = v_UV * 2.0 - 1.0;
    float r = length(q);
    vec4 c = v_Color;
    int look = int(_Look + 0.5);
    if (look == 0) {
        c *= texture(_MainTex, v_UV);
    } else if (look == 1) {
        c.a *= Edge(r - 0.95);
    } else if (look == 2) {
        float g = clamp(1.0 - r, 0.0, 1.0);
        c.a *= g * g;
    } else if (look == 3) {
        // A drop: darker towards its edge, a bright spot where the light catches it.
        float body = Edge(r - 0.92);
        float spot = exp(-dot(q - vec2(-0.32, 0.36), q - vec2(-0.32, 0.36)) * 22.0);
        c.rgb = c.rgb * (0.7 + 0.45 * (1.0 - r * r)) + vec3(spot) * 0.9;
        c.a = max(c.a * body * (0.55 + 0.45 * r), spot * body);
    } else if (look == 4) {
        // Four thin rays and a round core.
        float rays = 1.0 / (1.0 + 90.0 * abs(q.x * q.y)) * clamp(1.0 - r, 0.0, 1.0);
        float core = exp(-r * r * 14.0);
        c.rgb = mix(c.rgb, vec3(1.0), core * 0.55);
        c.a *= clamp(rays * 1.4 + core, 0.0, 1.0);
    } else {
        // Paper: a rectangle with a faint crease of shade across it.
        vec2 d = abs(q) - vec2(0.92);
        c.a *= Edge(max(d.x, d.y));
        c.rgb *= 0.88 + 0.12 * smoothstep(-0.3, 0.3, q.x + q.y * 0.4);
    }
    c.a = clamp(c.a, 0.0, 1.0);
    fragColor = vec4(c.rgb * c.a, c.a * (1.0 - _Additive));
}
)";

} // namespace

std::shared_ptr<Shader> BillboardShader() {
    // A function-local static is built once, on the first call, and later calls return the same
    // shader.
    static std::shared_ptr<Shader> shader =
        Shader::FromSource(BillboardSource, "particle billboard (built in)");
    return shader;
}

void SetLook(Material& material, const ParticleSettings& settings) {
    // The enum's numeric order is the shader's branch order: Texture is 0, Circle 1, up to Sparkle
    // 4, and Paper takes the final else. Reordering ParticleLook without the shader text would
    // swap looks.
    material.SetFloat("_Look", static_cast<float>(settings.look));
    // At 1 the output alpha becomes zero, so the blend keeps all of the background and adds the
    // particle's light to it.
    material.SetFloat("_Additive", settings.additive ? 1.0f : 0.0f);
    // Only look 0 samples _MainTex, so a texture left in the settings under another look is not
    // passed on. Sheet columns and rows are not needed here, as the mesh's texture coordinates
    // already select the frame.
    material.SetTexture("_MainTex", settings.look == ParticleLook::Texture ? settings.texture : nullptr);
}

} // namespace jm::particles
