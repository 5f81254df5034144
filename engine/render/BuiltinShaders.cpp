#include "engine/render/BuiltinShaders.h"

namespace jm {
namespace {

// Copies _MainTex as it is (Graphics::Blit without a material, Graphics::CopyTexture).
const char* const Copy = R"(@shader Hidden/Copy
@property _MainTex texture white
@pass Copy
@cull off
@zwrite off
@ztest always
@fragment
in vec2 v_UV;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, v_UV); }
)";

// Depth only, for the key light's shadow map (materials whose shader has no ShadowCaster pass).
const char* const ShadowCaster = R"(@shader Hidden/ShadowCaster
@pass ShadowCaster
@cull off
@colormask none
@vertex
void main() { gl_Position = jm_ObjectToClipPos(a_Position); }
@fragment
void main() { fragColor = vec4(1.0); }
)";

} // namespace

const char* BuiltinShaderSource(std::string_view name) {
    if (name == "Hidden/Copy") return Copy;
    if (name == "Hidden/ShadowCaster") return ShadowCaster;
    return nullptr;
}

} // namespace jm
