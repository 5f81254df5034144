// The jelly: glossy, slightly translucent, with a bright rim; the texture colour shows through
// (_MainTex x _Color x vertex colour). Premultiplied alpha, so highlights stay bright over what is
// behind. A depth-only pass first keeps a piece's own far side from showing through its near side.
@shader Standard
@queue Transparent
@property _Color color 1 1 1 1
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Opacity float 0.78
@property _Glossiness float 0.78
@property _SpecColor color 1 1 1 1
@property _SpecStrength float 0.55
@property _RimColor color 1 1 1 1
@property _RimPower float 3.0
@property _RimStrength float 0.6
@property _FresnelOpacity float 0.5
@property _Wrap float 0.45
@property _Translucency float 0.45
@property _SheenStrength float 0.18
@property _Saturation float 1.08

@pass Depth
@colormask none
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

void main() {
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = ViewDirection(v_WorldPos);
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
    float grey = dot(albedo.rgb, vec3(0.299, 0.587, 0.114));
    albedo.rgb = max(mix(vec3(grey), albedo.rgb, _Saturation), 0.0);

    float nv = clamp(dot(n, v), 0.0, 1.0);
    float fresnel = pow(1.0 - nv, _RimPower);
    float shininess = Shininess(_Glossiness);

    vec3 diffuse = jm_Ambient(n);
    vec3 specular = vec3(0.0);
    if (HasLight(jm_LightColor0)) {
        vec3 l = normalize(jm_LightDir0);
        float shadow = jm_Shadow(v_WorldPos, n);
        // Light scattered through the body, strongest when looking towards the lamp.
        float through = pow(clamp(dot(v, -normalize(l + n * 0.4)), 0.0, 1.0), 3.0) * _Translucency;
        diffuse += jm_LightColor0 * (WrapDiffuse(n, l, _Wrap) * shadow + through);
        // A sharp highlight plus a broad sheen: the wet look of jelly.
        specular += jm_LightColor0 * (BlinnPhong(n, v, l, shininess) + _SheenStrength * BlinnPhong(n, v, l, shininess * 0.06)) * shadow;
    }
    if (HasLight(jm_LightColor1)) {
        vec3 l = normalize(jm_LightDir1);
        diffuse += jm_LightColor1 * WrapDiffuse(n, l, _Wrap);
        specular += jm_LightColor1 * BlinnPhong(n, v, l, shininess) * 0.5;
    }
    specular *= _SpecColor.rgb * _SpecStrength * (1.0 + fresnel);
    vec3 rim = _RimColor.rgb * (_RimStrength * fresnel) * (0.6 + 0.4 * jm_Ambient(n));

    float alpha = clamp(albedo.a * _Opacity, 0.0, 1.0);
    alpha = mix(alpha, 1.0, clamp(fresnel * _FresnelOpacity, 0.0, 1.0));
    vec3 body = albedo.rgb * diffuse * alpha;
    vec3 glow = specular + rim;
    float glowAlpha = clamp(dot(glow, vec3(0.333)), 0.0, 1.0);
    fragColor = vec4(body + glow, clamp(alpha + glowAlpha * (1.0 - alpha), 0.0, 1.0));
}
