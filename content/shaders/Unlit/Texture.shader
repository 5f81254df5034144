// The texture's colour exactly as it is (no tint, no lighting, alpha as stored): the capture
// camera's replacement shader, so a piece of a flat colour photographs as exactly that colour.
@shader Unlit/Texture
@queue Geometry
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@pass Forward
@cull off
@vertex
uniform vec4 _MainTex_ST;
out vec2 v_UV;
void main() {
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = jm_ObjectToClipPos(a_Position);
}
@fragment
in vec2 v_UV;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, v_UV); }
