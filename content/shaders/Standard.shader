// The jelly: glossy, slightly translucent, with a bright rim; the texture colour shows through
// (_MainTex x _Color x vertex colour). Premultiplied alpha, so highlights stay bright over what is
// behind. A depth-only pass first keeps a piece's own far side from showing through its near side;
// a second layer over the same mesh (the painted jelly over its body) reuses the first one's depth
// and is drawn in the first one's draw: the lighting and the shadow worked out once, the upper
// layer blended over the lower in the shader exactly as a second draw would blend it.
//
// The look, term by term: the body colour deepens and saturates where the eye looks through more
// jelly (towards the silhouette, _Depth); light scattered inside gives the body a glow of its own
// colour that never goes flat in the shadow (_Translucency); a sharp highlight plus a broad sheen
// make it wet; a thin bright Fresnel rim outlines it; bright values roll off softly instead of
// clipping, so pale jelly keeps its shading.
@shader Standard
@queue Transparent
@property _Color color 1 1 1 1
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Opacity float 0.8
@property _Glossiness float 0.8
@property _SpecColor color 1 1 1 1
@property _SpecStrength float 0.6
@property _RimColor color 1 1 1 1
@property _RimPower float 3.5
@property _RimStrength float 0.55
@property _FresnelOpacity float 0.45
@property _Wrap float 0.5
@property _Translucency float 0.35
@property _SheenStrength float 0.2
@property _Saturation float 1.25
@property _Depth float 1.2

@pass Depth
@colormask none
@sharedepth
@vertex
void main() { gl_Position = jm_ObjectToClipPos(a_Position); }
@fragment
void main() { fragColor = vec4(0.0); }

@pass Forward
@blend One OneMinusSrcAlpha One OneMinusSrcAlpha
@zwrite off
@ztest lequal
@layered
@vertex
uniform vec4 _MainTex_ST;
uniform vec4 jm_Over_MainTex_ST;
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec2 v_OverUV;
out vec4 v_Color;
void main() {
    v_WorldPos = jm_ObjectToWorldPos(a_Position);
    v_Normal = jm_ObjectToWorldNormal(a_Normal);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_OverUV = a_UV * jm_Over_MainTex_ST.xy + jm_Over_MainTex_ST.zw;
    v_Color = a_Color;
    gl_Position = jm_WorldToClipPos(v_WorldPos);
}
@fragment
@include Lighting.glsl
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec2 v_OverUV;
in vec4 v_Color;
uniform int jm_Layers;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Opacity;
uniform float _Glossiness;
uniform vec4 _SpecColor;
uniform float _SpecStrength;
uniform vec4 _RimColor;
uniform float _RimPower;
uniform float _RimStrength;
uniform float _FresnelOpacity;
uniform float _Wrap;
uniform float _Translucency;
uniform float _Saturation;
uniform float _SheenStrength;
uniform float _Depth;
// The layer above (the painted jelly), when this draw has two.
uniform sampler2D jm_Over_MainTex;
uniform vec4 jm_Over_Color;
uniform float jm_Over_Opacity;
uniform float jm_Over_Glossiness;
uniform vec4 jm_Over_SpecColor;
uniform float jm_Over_SpecStrength;
uniform vec4 jm_Over_RimColor;
uniform float jm_Over_RimPower;
uniform float jm_Over_RimStrength;
uniform float jm_Over_FresnelOpacity;
uniform float jm_Over_Wrap;
uniform float jm_Over_Translucency;
uniform float jm_Over_Saturation;
uniform float jm_Over_SheenStrength;
uniform float jm_Over_Depth;

struct JellyLayer {
    vec4 albedo; // texture x colour x vertex colour
    float opacity, glossiness;
    vec3 specColor;
    float specStrength;
    vec3 rimColor;
    float rimPower, rimStrength, fresnelOpacity, wrap, translucency, saturation, sheenStrength, depth;
};

// What every layer sees at this point: its normal, the eye and the key light's shadow.
struct JellySurface {
    vec3 n, v;
    float nv, shadow;
};

// One layer's premultiplied colour.
vec4 ShadeLayer(JellyLayer j, JellySurface s) {
    vec3 n = s.n, v = s.v;
    vec4 albedo = j.albedo;
    float grey = dot(albedo.rgb, vec3(0.299, 0.587, 0.114));
    albedo.rgb = clamp(mix(vec3(grey), albedo.rgb, j.saturation), 0.0, 1.0);

    float nv = s.nv;
    float fresnel = pow(1.0 - nv, j.rimPower);
    float shininess = Shininess(j.glossiness);
    // Towards the silhouette the eye looks through more jelly: the colour is absorbed more.
    vec3 body = pow(max(albedo.rgb, vec3(0.002)), vec3(1.0 + j.depth * (1.0 - nv) * (1.0 - nv)));

    vec3 diffuse = jm_Ambient(n);
    vec3 specular = vec3(0.0);
    vec3 scatter = jm_Ambient(vec3(0.0, 1.0, 0.0)) * 0.6;
    if (HasLight(jm_LightColor0)) {
        vec3 l = normalize(jm_LightDir0);
        float shadow = s.shadow;
        diffuse += jm_LightColor0 * WrapDiffuse(n, l, j.wrap) * shadow;
        // Light that entered anywhere and scattered: barely depends on the facing, softened in shadow.
        scatter += jm_LightColor0 * (0.6 + 0.4 * shadow) * (0.75 + 0.45 * WrapDiffuse(n, l, 1.0));
        // A sharp highlight plus a broad sheen: the wet look of jelly.
        specular += jm_LightColor0 * (BlinnPhong(n, v, l, shininess) + j.sheenStrength * BlinnPhong(n, v, l, shininess * 0.05)) * shadow;
    }
    if (HasLight(jm_LightColor1)) {
        vec3 l = normalize(jm_LightDir1);
        diffuse += jm_LightColor1 * WrapDiffuse(n, l, j.wrap);
        specular += jm_LightColor1 * BlinnPhong(n, v, l, shininess) * 0.5;
    }
    vec3 lit = body * mix(diffuse, scatter, clamp(j.translucency, 0.0, 1.0));
    lit = SoftLimit(lit, 0.78);
    specular *= j.specColor * j.specStrength * (1.0 + fresnel);
    vec3 rim = j.rimColor * (j.rimStrength * fresnel) * (0.55 + 0.45 * jm_Ambient(n));

    float alpha = clamp(albedo.a * j.opacity, 0.0, 1.0);
    alpha = mix(alpha, 1.0, clamp(fresnel * j.fresnelOpacity, 0.0, 1.0));
    vec3 glow = specular + rim;
    float glowAlpha = clamp(dot(glow, vec3(0.333)), 0.0, 1.0);
    return vec4(lit * alpha + glow, clamp(alpha + glowAlpha * (1.0 - alpha), 0.0, 1.0));
}

void main() {
    JellySurface s;
    s.n = normalize(v_Normal);
    if (!gl_FrontFacing) s.n = -s.n;
    s.v = ViewDirection(v_WorldPos);
    s.nv = clamp(dot(s.n, s.v), 0.0, 1.0);
    s.shadow = HasLight(jm_LightColor0) ? jm_Shadow(v_WorldPos, s.n) : 1.0;

    JellyLayer lower = JellyLayer(texture(_MainTex, v_UV) * _Color * v_Color, _Opacity, _Glossiness,
                                  _SpecColor.rgb, _SpecStrength, _RimColor.rgb, _RimPower, _RimStrength,
                                  _FresnelOpacity, _Wrap, _Translucency, _Saturation, _SheenStrength, _Depth);
    vec4 colour = ShadeLayer(lower, s);
    if (jm_Layers > 1) {
        JellyLayer upper = JellyLayer(texture(jm_Over_MainTex, v_OverUV) * jm_Over_Color * v_Color,
                                      jm_Over_Opacity, jm_Over_Glossiness, jm_Over_SpecColor.rgb,
                                      jm_Over_SpecStrength, jm_Over_RimColor.rgb, jm_Over_RimPower,
                                      jm_Over_RimStrength, jm_Over_FresnelOpacity, jm_Over_Wrap,
                                      jm_Over_Translucency, jm_Over_Saturation, jm_Over_SheenStrength,
                                      jm_Over_Depth);
        // Premultiplied "over", as the blend of a second draw would put it over this one.
        vec4 top = ShadeLayer(upper, s);
        colour = top + (1.0 - top.a) * colour;
    }
    fragColor = colour;
}
