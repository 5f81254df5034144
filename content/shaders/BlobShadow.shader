// A soft contact shadow: put a quad (texture coordinates 0..1) just above the surface under an
// object. The darkness is a rounded rectangle that fades out towards the quad's edges:
// _Corner 1 gives an ellipse, 0 a sharp-cornered rectangle; _Softness is the width of the fade
// (0..1 of the half size). Drawn after the opaque scene and before the jelly.
@shader BlobShadow
@queue 2500
@property _Color color 0.1 0.06 0.03 0.45
@property _Corner float 1
@property _Softness float 0.6
@pass Forward
@blend SrcAlpha OneMinusSrcAlpha Zero One
@zwrite off
@cull off
@vertex
out vec2 v_UV;
void main() {
    v_UV = a_UV;
    gl_Position = jm_ObjectToClipPos(a_Position);
}
@fragment
in vec2 v_UV;
uniform vec4 _Color;
uniform float _Corner;
uniform float _Softness;
void main() {
    vec2 p = abs(v_UV * 2.0 - 1.0);
    float r = clamp(_Corner, 0.001, 1.0);
    vec2 q = p - vec2(1.0 - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r; // 0 on the quad's edge, < 0 inside
    float fade = 1.0 - smoothstep(-clamp(_Softness, 0.001, 1.0), 0.0, d);
    fragColor = vec4(_Color.rgb, _Color.a * fade);
}
