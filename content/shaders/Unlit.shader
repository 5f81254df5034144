// Flat colour: _MainTex x _Color x vertex colour, no lighting, opaque (alpha written as it is).
@shader Unlit
@queue Geometry
@property _Color color 1 1 1 1
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@pass Forward
@vertex
uniform vec4 _MainTex_ST;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color;
    gl_Position = jm_ObjectToClipPos(a_Position);
}
@fragment
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { fragColor = texture(_MainTex, v_UV) * _Color * v_Color; }
