// Opaque lit surfaces (the table, the mould, the box, the syringe's plastic): _MainTex x _Color x
// vertex colour, wrapped diffuse from the key (with its shadow) and fill lights, hemisphere ambient
// and a soft Blinn-Phong highlight.
@shader Lit
@queue Geometry
@property _Color color 1 1 1 1
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Glossiness float 0.45
@property _SpecStrength float 0.25
@property _Wrap float 0.15
@property _Emission color 0 0 0 0

@pass Forward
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
uniform float _Glossiness;
uniform float _SpecStrength;
uniform float _Wrap;
uniform vec4 _Emission;

void main() {
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = ViewDirection(v_WorldPos);
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
    float shininess = Shininess(_Glossiness);
    vec3 diffuse = jm_Ambient(n);
    vec3 specular = vec3(0.0);
    if (HasLight(jm_LightColor0)) {
        vec3 l = normalize(jm_LightDir0);
        float shadow = jm_Shadow(v_WorldPos, n);
        diffuse += jm_LightColor0 * WrapDiffuse(n, l, _Wrap) * shadow;
        specular += jm_LightColor0 * BlinnPhong(n, v, l, shininess) * shadow;
    }
    if (HasLight(jm_LightColor1)) {
        vec3 l = normalize(jm_LightDir1);
        diffuse += jm_LightColor1 * WrapDiffuse(n, l, _Wrap);
    }
    fragColor = vec4(albedo.rgb * diffuse + specular * _SpecStrength + _Emission.rgb * _Emission.a, albedo.a);
}
