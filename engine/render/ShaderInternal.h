#pragma once
// Internal to the render module: the parts of Shader that its parser and its GL side share.

#include "engine/render/GLState.h"
#include "engine/render/Shader.h"

#include <string>
#include <string_view>
#include <vector>

namespace jm {

struct ProgramUniform {
    int id = -1;
    int location = -1;
    unsigned int type = 0;
    int unit = -1;            // samplers: texture unit
    int texelSizeOf = -1;     // "<tex>_TexelSize": the sampler property it describes
    bool scaleOffset = false; // "<tex>_ST"
    bool over = false;        // "jm_Over<name>": the upper layer's value of <name> (id is <name>'s)
    bool layers = false;      // "jm_Layers": how many layers the draw has
};

struct ShaderProgram {
    gl::Handle program;
    std::vector<ProgramUniform> uniforms;
    int objectToWorld = -1;
    int worldToObject = -1;
    int shadowTaps = 0; // the soft-shadow filter's taps it was built with
};

struct Shader::Pass {
    std::string name;
    RenderState state;
    std::string vertex; // empty: the full-screen triangle
    std::string fragment;
    int vertexLine = 1;
    int fragmentLine = 1;
    std::vector<ShaderProgram> programs; // one per soft-shadow tap count (see Shader::Program)
    std::uint32_t failedGeneration = 0;  // compile failed in this context (logged)
};

// Reads the .shader text format (see Shader.h) into a Shader; null (logged) on an error.
class ShaderParser {
public:
    ShaderParser(std::string_view text, std::string_view origin) : text_(text), origin_(origin) {}
    std::shared_ptr<Shader> Parse();

private:
    std::shared_ptr<Shader> Fail(int line, const std::string& why);
    void NewPass(std::string name);
    Shader::Pass& CurrentPass();
    static bool ParseQueue(const std::string& w, int& queue);
    bool ParseProperty(const std::vector<std::string>& w);
    static bool ParseState(const std::string& directive, const std::vector<std::string>& w, RenderState& s);

    std::string_view text_;
    std::string_view origin_;
    Shader* shader_ = nullptr;
};

} // namespace jm
