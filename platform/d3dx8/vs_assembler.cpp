// A line-oriented assembler: each line is cleaned of comments, has its #defines substituted,
// and is then read as one instruction. Errors are collected per line so that an author sees
// every mistake at once; nothing is emitted unless the whole program is valid.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8_internal.h"
#include "platform/d3dx8/d3dx8shader.h"

using namespace vs_tokens;

namespace {

// Gives one instruction's mnemonic, token and operand shape; sources counts source operands after
// the destination, and -1 marks nop, which takes none.
struct OpInfo {
    const char* name;
    Opcode code;
    int sources;
    int slots;  // instruction slots it takes in the 128 of vs.1.1
};

// Searched by exact lower-case name in Line; exp and log take 10 slots each, so 12 of them fit in
// 128 but 13 do not.
constexpr OpInfo kOps[] = {
    {"nop", Nop, -1, 1},  {"mov", Mov, 1, 1},   {"add", Add, 2, 1},   {"sub", Sub, 2, 1},   {"mad", Mad, 3, 1},
    {"mul", Mul, 2, 1},   {"rcp", Rcp, 1, 1},   {"rsq", Rsq, 1, 1},   {"dp3", Dp3, 2, 1},   {"dp4", Dp4, 2, 1},
    {"min", Min, 2, 1},   {"max", Max, 2, 1},   {"slt", Slt, 2, 1},   {"sge", Sge, 2, 1},   {"exp", Exp, 1, 10},
    {"log", Log, 1, 10},  {"lit", Lit, 1, 3},   {"dst", Dst, 2, 1},   {"frc", Frc, 1, 3},   {"m4x4", M4x4, 2, 4},
    {"m4x3", M4x3, 2, 3}, {"m3x4", M3x4, 2, 4}, {"m3x3", M3x3, 2, 3}, {"m3x2", M3x2, 2, 2}, {"expp", ExpP, 1, 1},
    {"logp", LogP, 1, 1},
};

// Every instruction except nop and def counts against this limit, and Line reports the overflow
// only once.
constexpr int kMaxSlots = 128;

// Case folding for mnemonics, registers, masks and swizzles, so "MOV oPos, V0" reads as "mov opos,
// v0".
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Characters that make up #define names and the words Substitute may replace.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Used once per text: construct it, call Run, then read tokens, constantDecl and errors_. tokens
// receives the version token, then each instruction's opcode followed by its parameter tokens; the
// end token is left for the caller to append.
class Assembler {
public:
    explicit Assembler(std::string text) : text_(std::move(text)) {}

    bool Run()
    {
        StripBlockComments();
        size_t start = 0;
        int line = 1;
        // The <= test makes the text after the last newline a final line, even when it is empty,
        // so an empty text is read as one empty line.
        while (start <= text_.size()) {
            size_t end = text_.find('\n', start);
            if (end == std::string::npos) end = text_.size();
            line_ = line;
            Line(text_.substr(start, end - start));
            start = end + 1;
            ++line;
        }
        // The missing-version error is added only when nothing else failed, and it carries the
        // last line's number.
        if (!haveVersion_ && errors_.empty()) Error("the program has no version line (vs.1.0 or vs.1.1)");
        return errors_.empty();
    }

    std::vector<DWORD> tokens;
    // Holds one D3DVSD_CONST entry followed by four value bit patterns for each def, in source
    // order.
    std::vector<DWORD> constantDecl;
    // Holds one "(line): error: text" entry per error, each ending in a newline; empty means
    // success.
    std::string errors_;

private:
    // Takes its number from line_, so it must be called while the failing line is current.
    void Error(const std::string& what) { errors_ += "(" + std::to_string(line_) + "): error: " + what + "\n"; }

    // Block comments become blanks, keeping line breaks so that line numbers stay true.
    void StripBlockComments()
    {
        // An unclosed comment blanks everything up to the end of the text.
        for (size_t i = 0; i + 1 < text_.size(); ++i) {
            if (text_[i] != '/' || text_[i + 1] != '*') continue;
            size_t j = i + 2;
            while (j + 1 < text_.size() && !(text_[j] == '*' && text_[j + 1] == '/')) ++j;
            const size_t stop = (j + 1 < text_.size()) ? j + 2 : text_.size();
            for (size_t k = i; k < stop; ++k)
                if (text_[k] != '\n') text_[k] = ' ';
            i = stop - 1;
        }
    }

    // Replaces whole words only, in one pass, without rescanning inserted text. Stored values were
    // substituted when defined, so after "#define A 4" and "#define B A", B expands to 4.
    std::string Substitute(const std::string& s) const
    {
        if (defines_.empty()) return s;
        std::string out;
        for (size_t i = 0; i < s.size();) {
            // A word starts only at an identifier character not preceded by another, so parts
            // inside longer names are not replaced.
            if (IsIdentChar(s[i]) && (i == 0 || !IsIdentChar(s[i - 1]))) {
                size_t j = i;
                while (j < s.size() && IsIdentChar(s[j])) ++j;
                const std::string word = s.substr(i, j - i);
                auto it = defines_.find(word);
                out += (it != defines_.end()) ? it->second : word;
                i = j;
            } else {
                out += s[i++];
            }
        }
        return out;
    }

    void Line(std::string raw)
    {
        // Both ';' and '//' start a comment that runs to the end of the line.
        const size_t semi = raw.find(';');
        if (semi != std::string::npos) raw.resize(semi);
        const size_t slashes = raw.find("//");
        if (slashes != std::string::npos) raw.resize(slashes);
        std::string s = Trim(raw);
        if (s.empty()) return;
        // Directives are handled before substitution, so a #define name is never itself replaced
        // by an earlier definition.
        if (s[0] == '#') {
            Directive(s);
            return;
        }
        s = Substitute(s);
        size_t nameEnd = 0;
        while (nameEnd < s.size() && !std::isspace(static_cast<unsigned char>(s[nameEnd]))) ++nameEnd;
        const std::string op = Lower(s.substr(0, nameEnd));
        const std::string rest = Trim(s.substr(nameEnd));

        // Both spellings are accepted; the last character tells 1.1 from 1.0.
        if (op == "vs.1.0" || op == "vs.1.1" || op == "vs_1_0" || op == "vs_1_1") {
            if (haveVersion_) return Error("a second version line");
            if (!rest.empty()) return Error("unexpected text after the version");
            haveVersion_ = true;
            tokens.push_back(D3DVS_VERSION(1, (op.back() == '1') ? 1 : 0));
            return;
        }
        // Every instruction, def included, must come after the version line.
        if (!haveVersion_) return Error("the first instruction must be the version (vs.1.0 or vs.1.1)");

        std::vector<std::string> operands;
        if (!rest.empty()) {
            size_t b = 0;
            int depth = 0;
            // Commas inside brackets do not split, so an indexed constant stays one operand; the i
            // == rest.size() step flushes the last operand.
            for (size_t i = 0; i <= rest.size(); ++i) {
                if (i < rest.size() && rest[i] == '[') ++depth;
                if (i < rest.size() && rest[i] == ']') --depth;
                if (i == rest.size() || (rest[i] == ',' && depth == 0)) {
                    operands.push_back(Trim(rest.substr(b, i - b)));
                    b = i + 1;
                }
            }
        }
        // def is handled before the table lookup and uses no instruction slots.
        if (op == "def") return Define(operands);

        const OpInfo* info = nullptr;
        for (const OpInfo& o : kOps)
            if (op == o.name) info = &o;
        if (!info) return Error("unknown instruction '" + op + "'");
        // nop pushes only its opcode and counts no slots.
        if (info->sources < 0) {
            if (!operands.empty()) return Error("nop takes no operands");
            tokens.push_back(info->code);
            return;
        }
        if (static_cast<int>(operands.size()) != info->sources + 1)
            return Error(op + " takes " + std::to_string(info->sources + 1) + " operands");
        // Slots are added before the registers are parsed, so an instruction that later fails on a
        // register still uses up its slots.
        slots_ += info->slots;
        // After the first overflow, each later counted instruction is dropped without another
        // message.
        if (slots_ > kMaxSlots) {
            if (!overflowReported_) Error("more than 128 instruction slots");
            overflowReported_ = true;
            return;
        }

        std::vector<DWORD> params;
        DWORD dst;
        if (!Destination(operands[0], info->code, dst)) return;
        params.push_back(dst);
        // Holds the first constant this instruction reads; reading the same one twice, as in "add
        // r0, c1, c1", is allowed.
        int constantReg = -1;
        for (int i = 1; i <= info->sources; ++i) {
            DWORD src;
            int constIndex = -1;
            if (!Source(operands[i], src, constIndex)) return;
            if (constIndex != -1) {
                // Source encodes relative reads as 1000 plus the base, so c[a0.x + 1] and c1 count
                // as different constants.
                if (constantReg != -1 && constantReg != constIndex)
                    return Error("an instruction may read only one constant register");
                constantReg = constIndex;
            }
            params.push_back(src);
        }
        // Tokens are appended only after every operand has parsed, so a failing line adds nothing.
        tokens.push_back(info->code);
        tokens.insert(tokens.end(), params.begin(), params.end());
    }

    // Accepts only "#define NAME value"; the value may be empty, and a later define of the same
    // name replaces the earlier one.
    void Directive(const std::string& s)
    {
        std::string body = Trim(s.substr(1));
        // Whitespace must follow "define", so "#defineX" and a bare "#define" are rejected.
        if (body.compare(0, 6, "define") != 0 || body.size() < 7 || !std::isspace(static_cast<unsigned char>(body[6])))
            return Error("unsupported directive '" + s + "'");
        body = Trim(body.substr(6));
        size_t n = 0;
        while (n < body.size() && IsIdentChar(body[n])) ++n;
        // A name must be at least one character long and must not start with a digit.
        if (n == 0 || std::isdigit(static_cast<unsigned char>(body[0]))) return Error("#define needs a name");
        if (n < body.size() && body[n] == '(') return Error("#define with parameters is not supported");
        defines_[body.substr(0, n)] = Substitute(Trim(body.substr(n)));
    }

    // An integer sum such as "5", "A + 2" after substitution; `relative` is set by an "a0.x" term.
    bool Index(const std::string& expr, long& value, bool& relative)
    {
        // Spaces are dropped first, and terms must alternate with + or -; "a0.x" may appear once
        // and may not be negated. For "a0.x + 3 - 1" the value is 2 and relative is true.
        value = 0;
        relative = false;
        std::string e;
        for (char c : expr)
            if (!std::isspace(static_cast<unsigned char>(c))) e += c;
        size_t i = 0;
        int sign = 1;
        bool expectTerm = true;
        while (i < e.size()) {
            if (!expectTerm) {
                if (e[i] != '+' && e[i] != '-') return false;
                sign = (e[i] == '-') ? -1 : 1;
                ++i;
                expectTerm = true;
                continue;
            }
            if (Lower(e.substr(i, 4)) == "a0.x") {
                if (relative || sign < 0) return false;
                relative = true;
                i += 4;
            } else if (std::isdigit(static_cast<unsigned char>(e[i]))) {
                long v = 0;
                while (i < e.size() && std::isdigit(static_cast<unsigned char>(e[i]))) {
                    v = v * 10 + (e[i] - '0');
                    // The cap of 100000 per number keeps the sum far from overflowing long.
                    if (v > 100000) return false;
                    ++i;
                }
                value += sign * v;
            } else {
                return false;
            }
            expectTerm = false;
        }
        // An empty expression or one ending in an operator fails.
        return !expectTerm;
    }

    // Register name and number (without modifiers). For constants the index may be relative.
    bool Register(const std::string& text, bool asSource, DWORD& type, DWORD& number, bool& relative)
    {
        relative = false;
        const std::string t = Lower(text);
        // Expects one to three digits after the prefix, below limit: "r12" fails with limit 12,
        // while "v015" is read as 15.
        auto numberAfter = [&](size_t prefix, long limit, const char* what) -> bool {
            const std::string digits = t.substr(prefix);
            if (digits.empty() || digits.size() > 3)
                return Error(std::string("bad ") + what + " register '" + text + "'"), false;
            for (char c : digits)
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return Error(std::string("bad ") + what + " register '" + text + "'"), false;
            const long n = std::strtol(digits.c_str(), nullptr, 10);
            if (n >= limit) return Error(std::string(what) + " register out of range: '" + text + "'"), false;
            number = static_cast<DWORD>(n);
            return true;
        };
        // Accepted ranges: colour outputs 0 to 1, texture outputs 0 to 7, temporaries 0 to 11,
        // inputs 0 to 15 and constants 0 to 95.
        if (t == "opos") {
            type = RastOut;
            number = Position;
            return true;
        }
        if (t == "ofog") {
            type = RastOut;
            number = Fog;
            return true;
        }
        if (t == "opts") {
            type = RastOut;
            number = PointSize;
            return true;
        }
        if (t == "a0") {
            type = Address;
            number = 0;
            return true;
        }
        if (t.compare(0, 2, "od") == 0) {
            type = AttrOut;
            return numberAfter(2, 2, "colour output");
        }
        if (t.compare(0, 2, "ot") == 0) {
            type = TexCrdOut;
            return numberAfter(2, 8, "texture output");
        }
        if (t[0] == 'r') {
            type = Temp;
            return numberAfter(1, 12, "temporary");
        }
        if (t[0] == 'v') {
            type = Input;
            return numberAfter(1, 16, "input");
        }
        if (t[0] == 'c') {
            type = Const;
            // In the bracket form the range check applies to the base number, even when the index
            // is relative.
            if (t.size() > 1 && t[1] == '[') {
                if (t.back() != ']') return Error("unclosed '[' in '" + text + "'"), false;
                long index;
                if (!Index(t.substr(2, t.size() - 3), index, relative))
                    return Error("bad constant index in '" + text + "'"), false;
                if (index < 0 || index >= 96) return Error("constant register out of range: '" + text + "'"), false;
                // Only sources may be indexed by a0.x.
                if (relative && !asSource) return Error("a destination cannot be indexed"), false;
                number = static_cast<DWORD>(index);
                return true;
            }
            return numberAfter(1, 96, "constant");
        }
        Error("unknown register '" + text + "'");
        return false;
    }

    bool Destination(const std::string& text, Opcode op, DWORD& token)
    {
        if (text.empty()) return Error("missing destination"), false;
        std::string reg = text, mask;
        const size_t dot = text.find('.');
        if (dot != std::string::npos) {
            reg = text.substr(0, dot);
            mask = Lower(text.substr(dot + 1));
            if (mask.empty()) return Error("empty write mask in '" + text + "'"), false;
        }
        DWORD type, number;
        bool relative;
        if (!Register(Trim(reg), false, type, number, relative)) return false;
        // Inputs and constants are read-only.
        if (type == Input || type == Const) return Error("'" + text + "' cannot be written"), false;
        if (type == Address && op != Mov) return Error("only mov writes the address register"), false;
        DWORD bits = 0;
        if (mask.empty()) {
            bits = kWriteMaskAll;
        } else {
            int last = -1;
            for (char c : mask) {
                const char* comps = "xyzw";
                const char* at = std::strchr(comps, c);
                // strchr also matches the terminating null, hence the c == 0 test.
                if (!at || c == 0) return Error("bad write mask '." + mask + "'"), false;
                const int idx = static_cast<int>(at - comps);
                // Components must rise strictly: ".xz" is accepted, while ".zx" and ".xx" are not.
                if (idx <= last) return Error("write mask components must be in xyzw order"), false;
                last = idx;
                bits |= 1u << (kWriteMaskShift + idx);
            }
        }
        // a0 must be written with exactly the .x mask, and no mask means all four components,
        // which fails here.
        if (type == Address && bits != (1u << kWriteMaskShift))
            return Error("the address register is written as a0.x"), false;
        token = kParamBit | (type << kRegTypeShift) | number | bits;
        return true;
    }

    bool Source(const std::string& text, DWORD& token, int& constIndex)
    {
        std::string s = Trim(text);
        bool negate = false;
        if (!s.empty() && s[0] == '-') {
            negate = true;
            s = Trim(s.substr(1));
        }
        if (s.empty()) return Error("missing source operand"), false;
        std::string reg = s, swz;
        // The dot is searched for after any ']', so the '.' inside c[a0.x] is not taken as the
        // start of a swizzle.
        const size_t close = s.find(']');
        const size_t dot = s.find('.', close == std::string::npos ? 0 : close);
        if (dot != std::string::npos) {
            reg = s.substr(0, dot);
            swz = Lower(s.substr(dot + 1));
            if (swz.empty()) return Error("empty swizzle in '" + text + "'"), false;
        }
        DWORD type, number;
        bool relative;
        if (!Register(Trim(reg), true, type, number, relative)) return false;
        if (type == RastOut || type == AttrOut || type == TexCrdOut)
            return Error("the output register '" + reg + "' cannot be read"), false;
        if (type == Address) return Error("the address register is read only as a constant index"), false;
        DWORD swizzle = kNoSwizzle;
        if (!swz.empty()) {
            if (swz.size() > 4) return Error("bad swizzle '." + swz + "'"), false;
            swizzle = 0;
            // Short swizzles repeat their last component: ".xy" becomes xyyy and ".z" becomes
            // zzzz.
            for (size_t i = 0; i < 4; ++i) {
                const char c = swz[i < swz.size() ? i : swz.size() - 1];
                const char* at = std::strchr("xyzw", c);
                if (!at || c == 0) return Error("bad swizzle '." + swz + "'"), false;
                swizzle |= static_cast<DWORD>(at - "xyzw") << (kSwizzleShift + 2 * i);
            }
        }
        // Relative reads are encoded as 1000 plus the base so that Line's one-constant check tells
        // them apart from direct reads.
        if (type == Const) constIndex = relative ? 1000 + static_cast<int>(number) : static_cast<int>(number);
        token = kParamBit | (type << kRegTypeShift) | number | swizzle | (negate ? kSrcModNeg : 0) |
            (relative ? kRelativeAddress : 0);
        return true;
    }

    void Define(const std::vector<std::string>& operands)
    {
        // Needs the register plus exactly four values.
        if (operands.size() != 5) return Error("def takes a constant register and four values");
        DWORD type, number;
        bool relative;
        if (!Register(operands[0], false, type, number, relative)) return;
        if (type != Const || relative) return Error("def defines a constant register");
        float values[4];
        for (int i = 0; i < 4; ++i) {
            const std::string& v = operands[i + 1];
            char* end = nullptr;
            values[i] = std::strtof(v.c_str(), &end);
            // strtof must consume each value whole, so "1.0f" is rejected.
            if (v.empty() || end != v.c_str() + v.size()) return Error("bad value '" + v + "' in def");
        }
        // Each def goes both into the shader tokens and into constantDecl, with the floats stored
        // as their raw bit patterns.
        tokens.push_back(Def);
        tokens.push_back(kParamBit | (Const << kRegTypeShift) | number | kWriteMaskAll);
        constantDecl.push_back(D3DVSD_CONST(number, 1));
        for (float f : values) {
            DWORD bits;
            std::memcpy(&bits, &f, 4);
            tokens.push_back(bits);
            constantDecl.push_back(bits);
        }
    }

    // Blanked in place by StripBlockComments before lines are read.
    std::string text_;
    // Maps each name to its already substituted value.
    std::map<std::string, std::string> defines_;
    // Holds the 1-based number of the line being read, for error messages.
    int line_ = 0;
    // Running total of slots across the whole program, compared with kMaxSlots.
    int slots_ = 0;
    bool haveVersion_ = false;
    bool overflowReported_ = false;
};

// Creates a buffer of exactly bytes and copies the data in; zero bytes gives an empty buffer with
// no copy.
HRESULT ToBuffer(const void* data, size_t bytes, LPD3DXBUFFER* out)
{
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out);
    if (SUCCEEDED(hr) && bytes) std::memcpy((*out)->GetBufferPointer(), data, bytes);
    return hr;
}

}  // namespace

HRESULT D3DXAssembleShader(LPCVOID srcData, UINT srcDataLen, DWORD flags, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors)
{
    // All outputs are nulled first so that each failure path leaves them null, except the error
    // buffer.
    if (constants) *constants = nullptr;
    if (compiledShader) *compiledShader = nullptr;
    if (compilationErrors) *compilationErrors = nullptr;
    if (!srcData && srcDataLen) return D3DERR_INVALIDCALL;
    // The text, its tokens and the buffers are the memory an assembly needs; refused, the call
    // fails and no buffer is handed out.
    return d3dx_detail::OutOfMemoryUnless(
        "D3DXAssembleShader",
        [&]() -> HRESULT {
            const char* text = static_cast<const char*>(srcData);
            // The text ends at the first null byte or at srcDataLen, whichever comes first.
            const size_t length = srcDataLen ? strnlen(text, srcDataLen) : 0;
            Assembler assembler(std::string(text ? text : "", length));
            if (!assembler.Run()) {
                // Trace gets only the first error line; compilationErrors gets the whole list plus
                // its terminating null.
                d3dx_detail::Trace("D3DXAssembleShader", assembler.errors_.substr(0, assembler.errors_.find('\n')));
                if (compilationErrors)
                    ToBuffer(assembler.errors_.c_str(), assembler.errors_.size() + 1, compilationErrors);
                return D3DXERR_INVALIDDATA;
            }
            // The end token is appended only after a successful run.
            assembler.tokens.push_back(kEnd);
            if (compiledShader) {
                HRESULT hr = ToBuffer(assembler.tokens.data(), assembler.tokens.size() * sizeof(DWORD), compiledShader);
                if (FAILED(hr)) return hr;
            }
            // A constants buffer is made only when the program has def lines; otherwise *constants
            // stays null.
            if (constants && !assembler.constantDecl.empty()) {
                HRESULT hr =
                    ToBuffer(assembler.constantDecl.data(), assembler.constantDecl.size() * sizeof(DWORD), constants);
                if (FAILED(hr)) {
                    // The shader buffer is released too, so that a failure hands out neither
                    // buffer.
                    if (compiledShader && *compiledShader) {
                        (*compiledShader)->Release();
                        *compiledShader = nullptr;
                    }
                    return hr;
                }
            }
            return S_OK;
        },
        [&] {
            // Runs when memory is refused and releases whichever of the three buffers had already
            // been created.
            for (LPD3DXBUFFER* out : {constants, compiledShader, compilationErrors})
                if (out && *out) {
                    (*out)->Release();
                    *out = nullptr;
                }
        });
}
