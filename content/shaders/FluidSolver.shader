// The painter's velocity solver for the GL compute backend: the six kernels of the Stable Fluids
// method, one fragment per texel (see engine/compute/GlComputeBackend.h for what each kernel is
// given). They compute what the CPU kernels in game/paint/FluidKernels.cpp compute, formula for
// formula, so both backends paint the same swirl:
//
//   grid       texel (x, y) sits at ((x + 0.5) / W - 0.5, (y + 0.5) / H - 0.5): the texture spans
//              -0.5..0.5 on each axis; velocity is in those units per second (u * dt * W texels
//              per frame)
//   Advect     W_out = U_in sampled bilinearly (clamped to the texture) at p - u(p) * dt * W
//   Force      W_out = W_in + ForceVector * Falloff(p - ForceOrigin)
//   PSetup     DivW_out = divergence of W_in, P_out = 0
//   Jacobi1/2  X_out = (the 4 neighbours of X_in, edges repeated, + Alpha * B_in) / Beta
//   PFinish    U_out = W_in - gradient of P_in
// Divergence and gradient are the staggered pair: the x velocity of a texel is the flow through
// its right edge, the y velocity through its top edge, and the texture's border is a wall.
// h, the grid spacing, is DeltaTime / W; a zero DeltaTime leaves the projection out.
@compute FluidSolver

@common
ivec2 Texel() { return ivec2(gl_FragCoord.xy); }
ivec2 LastTexel() { return jm_ComputeSize - 1; }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
vec4 Lerp(vec4 a, vec4 b, float t) { return a + (b - a) * t; }

// Bilinear sample at texel position p (texel centres at whole numbers), clamped to the texture.
vec4 Bilinear(highp sampler2D s, vec2 p) {
    vec2 hi = vec2(LastTexel());
    p.x = p.x > 0.0 ? p.x : 0.0; // so that NaN lands on 0
    p.x = p.x < hi.x ? p.x : hi.x;
    p.y = p.y > 0.0 ? p.y : 0.0;
    p.y = p.y < hi.y ? p.y : hi.y;
    ivec2 i = ivec2(p);
    vec2 f = p - vec2(i);
    ivec2 j = min(i + 1, LastTexel());
    vec4 bottom = Lerp(texelFetch(s, i, 0), texelFetch(s, ivec2(j.x, i.y), 0), f.x);
    vec4 top = Lerp(texelFetch(s, ivec2(i.x, j.y), 0), texelFetch(s, j, 0), f.x);
    return Lerp(bottom, top, f.y);
}

// Weight of the force at this texel: exp(-exponent * |d|^2) around the origin, 0 beyond 2 along
// either axis and below 1e-6.
float AxisFalloff(float d, float exponent) { return abs(d) < 2.0 ? exp(-exponent * d * d) : 0.0; }
float Falloff(ivec2 t, vec2 origin, float exponent) {
    exponent = max(exponent, 0.0);
    vec2 d = (vec2(t) + 0.5) / vec2(jm_ComputeSize) - 0.5 - origin;
    float w = AxisFalloff(d.x, exponent) * AxisFalloff(d.y, exponent);
    return w < 1e-6 ? 0.0 : w;
}

// 1 / h, h = DeltaTime / W; 0 for a zero time step.
float InverseSpacing() {
    float h = DeltaTime / float(jm_ComputeSize.x);
    return h > 1e-9 ? 1.0 / h : 0.0;
}

@kernel Advect
void main() {
    ivec2 t = Texel();
    vec2 u = texelFetch(U_in, t, 0).xy;
    vec2 scale = DeltaTime * vec2(jm_ComputeSize);
    vec2 p = vec2(t) - scale * u;
    W_out = vec4(Bilinear(U_in, p).xy, 0.0, 0.0);
}

@kernel Force
void main() {
    ivec2 t = Texel();
    vec2 w = texelFetch(W_in, t, 0).xy;
    W_out = vec4(w + ForceVector.xy * Falloff(t, ForceOrigin.xy, ForceExponent), 0.0, 0.0);
}

@kernel PSetup
void main() {
    ivec2 t = Texel();
    ivec2 last = LastTexel();
    vec2 w = texelFetch(W_in, t, 0).xy;
    float uRight = t.x < last.x ? w.x : 0.0;
    float uLeft = t.x > 0 ? texelFetch(W_in, t - ivec2(1, 0), 0).x : 0.0;
    float vTop = t.y < last.y ? w.y : 0.0;
    float vBelow = t.y > 0 ? texelFetch(W_in, t - ivec2(0, 1), 0).y : 0.0;
    DivW_out = vec4((uRight - uLeft + (vTop - vBelow)) * InverseSpacing(), 0.0, 0.0, 0.0);
    P_out = vec4(0.0);
}

@kernel PFinish
void main() {
    ivec2 t = Texel();
    ivec2 last = LastTexel();
    float invH = InverseSpacing();
    vec2 w = texelFetch(W_in, t, 0).xy;
    float p = texelFetch(P_in, t, 0).x;
    float u = 0.0; // the right wall
    float v = 0.0; // the top wall
    if (t.x < last.x) u = w.x - (texelFetch(P_in, t + ivec2(1, 0), 0).x - p) * invH;
    if (t.y < last.y) v = w.y - (texelFetch(P_in, t + ivec2(0, 1), 0).x - p) * invH;
    U_out = vec4(u, v, 0.0, 0.0);
}

@kernel Jacobi1
void main() {
    ivec2 t = Texel();
    ivec2 last = LastTexel();
    float left = texelFetch(X1_in, ivec2(max(t.x - 1, 0), t.y), 0).x;
    float right = texelFetch(X1_in, ivec2(min(t.x + 1, last.x), t.y), 0).x;
    float up = texelFetch(X1_in, ivec2(t.x, min(t.y + 1, last.y)), 0).x;
    float down = texelFetch(X1_in, ivec2(t.x, max(t.y - 1, 0)), 0).x;
    float b = texelFetch(B1_in, t, 0).x;
    X1_out = vec4((left + right + up + down + Alpha * b) * (1.0 / Beta), 0.0, 0.0, 0.0);
}

@kernel Jacobi2
void main() {
    ivec2 t = Texel();
    ivec2 last = LastTexel();
    vec2 left = texelFetch(X2_in, ivec2(max(t.x - 1, 0), t.y), 0).xy;
    vec2 right = texelFetch(X2_in, ivec2(min(t.x + 1, last.x), t.y), 0).xy;
    vec2 up = texelFetch(X2_in, ivec2(t.x, min(t.y + 1, last.y)), 0).xy;
    vec2 down = texelFetch(X2_in, ivec2(t.x, max(t.y - 1, 0)), 0).xy;
    vec2 b = texelFetch(B2_in, t, 0).xy;
    X2_out = vec4((left + right + up + down + Alpha * b) * (1.0 / Beta), 0.0, 0.0);
}
