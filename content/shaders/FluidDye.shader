// The painter's colour pass (pass 0), drawn as a blit from the latest colour (_MainTex) into the
// other colour buffer of the same size: the colour is carried back along the velocity field over
// the frame (_DeltaTime seconds; the whole texture is 1 wide, so a texel moves v * dt * W texels)
// and blended towards _Color by exp(-_ForceExponent * |d|^2) around _ForceOrigin (centred texture
// coordinates, -0.5..0.5; 0 beyond 2 along either axis and below 1e-6, so an origin far outside the
// texture adds no dye). Texels are fetched, not filtered, so it computes what the CPU dye pass does,
// rounded to the nearest half float.
@shader FluidDye
@property _MainTex texture white
@property _VelocityField texture black
@property _ForceOrigin vector 10000000 10000000 0 0
@property _ForceExponent float 200
@property _Color color 1 1 1 1
@property _DeltaTime float 0
@pass Dye
@cull off
@zwrite off
@ztest always
@fragment
uniform highp sampler2D _MainTex;
uniform highp sampler2D _VelocityField;
uniform vec4 _ForceOrigin;
uniform float _ForceExponent;
uniform vec4 _Color;
uniform float _DeltaTime;

vec4 Lerp(vec4 a, vec4 b, float t) { return a + (b - a) * t; }

vec4 Bilinear(highp sampler2D s, vec2 p, ivec2 size) {
    ivec2 last = size - 1;
    vec2 hi = vec2(last);
    p.x = p.x > 0.0 ? p.x : 0.0;
    p.x = p.x < hi.x ? p.x : hi.x;
    p.y = p.y > 0.0 ? p.y : 0.0;
    p.y = p.y < hi.y ? p.y : hi.y;
    ivec2 i = ivec2(p);
    vec2 f = p - vec2(i);
    ivec2 j = min(i + 1, last);
    vec4 bottom = Lerp(texelFetch(s, i, 0), texelFetch(s, ivec2(j.x, i.y), 0), f.x);
    vec4 top = Lerp(texelFetch(s, ivec2(i.x, j.y), 0), texelFetch(s, j, 0), f.x);
    return Lerp(bottom, top, f.y);
}

// The nearest value a half float holds (ties away from zero): the colour buffer then stores exactly
// what was computed. Left to the driver, the conversion may round towards zero (llvmpipe does), and
// white would then sink into grey a little every frame.
vec4 NearestHalf(vec4 v) {
    return uintBitsToFloat((floatBitsToUint(v) + 0x1000u) & 0xFFFFE000u);
}

float AxisFalloff(float d, float exponent) { return abs(d) < 2.0 ? exp(-exponent * d * d) : 0.0; }

void main() {
    ivec2 size = textureSize(_MainTex, 0);
    ivec2 t = ivec2(gl_FragCoord.xy);
    vec2 v = texelFetch(_VelocityField, min(t, textureSize(_VelocityField, 0) - 1), 0).xy;
    vec2 p = vec2(t) - _DeltaTime * vec2(size) * v;
    vec4 c = Bilinear(_MainTex, p, size);
    float exponent = max(_ForceExponent, 0.0);
    vec2 d = (vec2(t) + 0.5) / vec2(size) - 0.5 - _ForceOrigin.xy;
    float w = AxisFalloff(d.x, exponent) * AxisFalloff(d.y, exponent);
    w = w < 1e-6 ? 0.0 : w;
    fragColor = NearestHalf(c + (_Color - c) * w);
}
