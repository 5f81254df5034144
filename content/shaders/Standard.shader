// The jelly: glossy, slightly translucent, with a bright rim; the texture colour shows through
// (_MainTex x _Color x vertex colour). Premultiplied alpha, so highlights stay bright over what is
// behind. A depth-only pass first keeps a piece's own far side from showing through its near side;
// a second layer over the same mesh (the painted jelly over its body) reuses the first one's depth.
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
@vertex
uniform vec4 _MainTex_ST;
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_WorldPos = jm_ObjectToWorldPos(a_Position);
    v_Normal = jm_ObjectToWorldNormal(a_Normal);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color;
    gl_Position = jm_WorldToClipPos(v_WorldPos);
}
@fragment
@include Lighting.glsl
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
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

void main() {
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = ViewDirection(v_WorldPos);
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
    float grey = dot(albedo.rgb, vec3(0.299, 0.587, 0.114));
    albedo.rgb = clamp(mix(vec3(grey), albedo.rgb, _Saturation), 0.0, 1.0);

    float nv = clamp(dot(n, v), 0.0, 1.0);
    float fresnel = pow(1.0 - nv, _RimPower);
    float shininess = Shininess(_Glossiness);
    // Towards the silhouette the eye looks through more jelly: the colour is absorbed more.
    vec3 body = pow(max(albedo.rgb, vec3(0.002)), vec3(1.0 + _Depth * (1.0 - nv) * (1.0 - nv)));

    vec3 diffuse = jm_Ambient(n);
    vec3 specular = vec3(0.0);
    vec3 scatter = jm_Ambient(vec3(0.0, 1.0, 0.0)) * 0.6;
    if (HasLight(jm_LightColor0)) {
        vec3 l = normalize(jm_LightDir0);
        float shadow = jm_Shadow(v_WorldPos, n);
        diffuse += jm_LightColor0 * WrapDiffuse(n, l, _Wrap) * shadow;
        // Light that entered anywhere and scattered: barely depends on the facing, softened in shadow.
        scatter += jm_LightColor0 * (0.6 + 0.4 * shadow) * (0.75 + 0.45 * WrapDiffuse(n, l, 1.0));
        // A sharp highlight plus a broad sheen: the wet look of jelly.
        specular += jm_LightColor0 * (BlinnPhong(n, v, l, shininess) + _SheenStrength * BlinnPhong(n, v, l, shininess * 0.05)) * shadow;
    }
    if (HasLight(jm_LightColor1)) {
        vec3 l = normalize(jm_LightDir1);
        diffuse += jm_LightColor1 * WrapDiffuse(n, l, _Wrap);
        specular += jm_LightColor1 * BlinnPhong(n, v, l, shininess) * 0.5;
    }
    vec3 lit = body * mix(diffuse, scatter, clamp(_Translucency, 0.0, 1.0));
    lit = SoftLimit(lit, 0.78);
    specular *= _SpecColor.rgb * _SpecStrength * (1.0 + fresnel);
    vec3 rim = _RimColor.rgb * (_RimStrength * fresnel) * (0.55 + 0.45 * jm_Ambient(n));

    float alpha = clamp(albedo.a * _Opacity, 0.0, 1.0);
    alpha = mix(alpha, 1.0, clamp(fresnel * _FresnelOpacity, 0.0, 1.0));
    vec3 glow = specular + rim;
    float glowAlpha = clamp(dot(glow, vec3(0.333)), 0.0, 1.0);
    fragColor = vec4(lit * alpha + glow, clamp(alpha + glowAlpha * (1.0 - alpha), 0.0, 1.0));
}
