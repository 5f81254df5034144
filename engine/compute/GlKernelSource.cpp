/*
 * Splits a text with GLSL for several kernels into sections at its @ directives and fills in the
 * glsl of a ComputeProgram's kernels. One pass over the lines checks the directives and collects
 * the sections, then each kernel's source is joined from the common code and its own section. The
 * program is changed only after every check has passed, so a failed load leaves it as it was. The
 * file variant reads the text and hands it on.
 */
#include "engine/compute/GlKernelSource.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <optional>
#include <string>
#include <vector>

namespace jm {
namespace {

struct Section {
    std::string kernel; // empty: the common code
    int line = 0;       // first line of its code
    std::string code;
};

std::string_view Trim(std::string_view s) {
    // Removing '\r' lets directives match in files with Windows line endings. The result is a view
    // into the same characters.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool LoadGlKernelSources(ComputeProgram& program, std::string_view text, std::string_view origin) {
    const std::string where(origin);
    auto fail = [&](int line, const std::string& message) {
        Log::Warning("compute: %s:%d: %s", where.c_str(), line, message.c_str());
        return false;
    };

    // Optional, so that an empty @common still counts as present and a second one is refused.
    std::optional<Section> common;
    std::vector<Section> kernels;
    Section* current = nullptr;
    bool named = false;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack a newline: find then gives npos, which min turns into the text's
        // size, and pos moves past the end and stops the loop.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        const std::string_view trimmed = Trim(line);
        // This applies inside sections too, so no line of GLSL may begin with '@', even after
        // spaces.
        if (!trimmed.empty() && trimmed.front() == '@') {
            const std::size_t space = trimmed.find_first_of(" \t");
            const std::string_view directive = trimmed.substr(0, space);
            const std::string_view argument =
                space == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(space));
            if (directive == "@compute") {
                if (named) return fail(lineNumber, "a second @compute");
                if (!program.name.empty() && argument != program.name)
                    return fail(lineNumber,
                                "names \"" + std::string(argument) + "\", not \"" + program.name + "\"");
                named = true;
                // Closes the open section, so code after this line needs a new @common or @kernel.
                current = nullptr;
            } else if (directive == "@common") {
                if (common) return fail(lineNumber, "a second @common");
                common = Section{{}, lineNumber + 1, {}};
                current = &*common;
            } else if (directive == "@kernel") {
                if (argument.empty()) return fail(lineNumber, "@kernel needs a kernel name");
                for (const Section& s : kernels)
                    if (s.kernel == argument)
                        return fail(lineNumber, "kernel \"" + std::string(argument) + "\" comes twice");
                bool known = false;
                for (const ComputeKernelDesc& k : program.kernels)
                    known = known || k.name == argument;
                if (!known)
                    return fail(lineNumber,
                                "\"" + std::string(argument) + "\" is no kernel of " + program.name);
                kernels.push_back(Section{std::string(argument), lineNumber + 1, {}});
                current = &kernels.back();
            } else {
                return fail(lineNumber, "unknown directive " + std::string(directive));
            }
            continue;
        }
        if (!current) {
            if (trimmed.empty() || trimmed.starts_with("//")) continue;
            return fail(lineNumber, "code outside @common or @kernel");
        }
        // The untrimmed line goes in, blank ones included, so the code keeps the line count of the
        // text and #line stays right.
        current->code.append(line);
        current->code.push_back('\n');
    }
    if (!named) return fail(1, "no @compute line");

    std::vector<std::string> sources(program.kernels.size());
    for (std::size_t k = 0; k < program.kernels.size(); ++k) {
        const Section* section = nullptr;
        for (const Section& s : kernels)
            if (s.kernel == program.kernels[k].name) section = &s;
        if (!section) return fail(lineNumber, "no @kernel " + program.kernels[k].name);
        std::string& source = sources[k];
        if (common) source += "#line " + std::to_string(common->line) + "\n" + common->code;
        source += "#line " + std::to_string(section->line) + "\n" + section->code;
    }
    for (std::size_t k = 0; k < program.kernels.size(); ++k)
        program.kernels[k].glsl = std::move(sources[k]);
    return true;
}

bool LoadGlKernelFile(ComputeProgram& program, const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadFile(file);
    if (!text) {
        Log::Warning("compute: cannot read %s", file.string().c_str());
        return false;
    }
    // Messages show only the file's name, without its directory.
    return LoadGlKernelSources(program, *text, file.filename().string());
}

} // namespace jm
