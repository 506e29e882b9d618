// Large Properties texts for the reader's tests and its bench: files that
// inheritance would blow up, and files whose reading a scan per entry would
// make quadratic.
#pragma once

#include <string>

namespace propertiestexts {

// Level 0 holds one namespace of `count` variables of 2,000 bytes; each of
// four levels above holds 13 children that inherit the level below, so the
// variables are copied 13 + 13^2 + 13^3 + 13^4 times. With 16 variables the
// text is 33 KB, with 64 it is 130 KB.
inline std::string carriedVariables(int count)
{
    std::string text = "level l0\n{\n  values v\n  {\n";
    for (int i = 0; i < count; ++i)
        text += "    ${v" + std::to_string(i) + "} = " + std::string(2000, 'x') + "\n";
    text += "  }\n}\n";
    for (int level = 1; level <= 4; ++level) {
        text += "level l" + std::to_string(level) + "\n{\n";
        for (int copy = 0; copy < 13; ++copy)
            text += "  copy c" + std::to_string(copy) + " : l" + std::to_string(level - 1) + "\n  {\n  }\n";
        text += "}\n";
    }
    return text;
}

// `count` empty namespaces "n i<k> : parent {}", each naming a parent:
// "base" for every `baseEvery`-th one (none when 0) and a missing one for
// the others; then the namespace "base" with one property, a = 1.
inline std::string namespacesNamingParents(int count, int baseEvery)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const bool base = baseEvery > 0 && i % baseEvery == 0;
        text.append("n i").append(std::to_string(i)).append(base ? " : base {}\n" : " : missing {}\n");
    }
    return text + "base base\n{\n  a = 1\n}\n";
}

// `count` distinct variables at the top, "${v<k>} = <k>".
inline std::string distinctVariables(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "${v" + std::to_string(i) + "} = " + std::to_string(i) + "\n";
    return text;
}

// Namespace b with `inherited` properties "p<k> = base" and as many empty
// children "c i<k>"; namespace d inherits it and holds `own` properties
// "p<k> = own" and children "c i<k>", for k from `from` on. Its children that
// override one of b's hold "v = <k>"; the others are empty.
inline std::string overridingNamespace(int inherited, int own, int from)
{
    // Appended piece by piece: GCC 12 warns of an overlap, that is not
    // there, in a literal + std::string chain.
    std::string text = "base b\n{\n";
    for (int i = 0; i < inherited; ++i) {
        const std::string k = std::to_string(i);
        text.append("p").append(k).append(" = base\nc i").append(k).append(" {}\n");
    }
    text += "}\nderived d : b\n{\n";
    for (int i = from; i < from + own; ++i) {
        const std::string k = std::to_string(i);
        text.append("p").append(k).append(" = own\nc i").append(k);
        text.append(i < inherited ? "\n{\n  v = " + k + "\n}\n" : std::string(" {}\n"));
    }
    return text + "}\n";
}

// `text` inside `depth` namespaces "n", one inside the other, each brace
// on the namespace's line or on the next.
inline std::string nestedIn(int depth, const std::string& text, bool braceOnNextLine = false)
{
    std::string nested;
    for (int i = 0; i < depth; ++i)
        nested += braceOnNextLine ? "n\n{\n" : "n {\n";
    nested += text;
    for (int i = 0; i < depth; ++i)
        nested += "}\n";
    return nested;
}

// `count` empty siblings "c x {}" sharing the id x, `depth` namespaces
// deep, and at the root a namespace that inherits x, so that every id is
// indexed.
inline std::string siblingsSharingAnId(int count, int depth)
{
    std::string siblings;
    for (int i = 0; i < count; ++i)
        siblings += "c x {}\n";
    return nestedIn(depth, siblings) + "d : x {}\n";
}

// 255 siblings `depth` deep, each inheriting the next ("a<k> : a<k+1>"),
// the last holding `count` children that each inherit the empty namespace
// e at the root: every child is resolved while the whole chain waits; then
// each level of the chain copies the children, which passes the inheritance
// bound once `count` times the levels passes 65,536.
inline std::string waitingChain(int count, int depth)
{
    std::string chain;
    for (int i = 0; i < 255; ++i)
        chain.append("a a").append(std::to_string(i)).append(" : a").append(std::to_string(i + 1)).append(" {}\n");
    chain += "a a255\n{\n";
    for (int i = 0; i < count; ++i)
        chain += "c : e {}\n";
    chain += "}\n";
    return nestedIn(depth, chain) + "e e {}\n";
}

// "base b" holding k = 1, then `count` namespaces "n c<k> : c<k> {}" that
// each inherit themselves, each followed by one that inherits b when
// `heirs`.
inline std::string namespacesInheritingThemselves(int count, bool heirs)
{
    std::string text = "base b\n{\n  k = 1\n}\n";
    for (int i = 0; i < count; ++i) {
        const std::string k = std::to_string(i);
        text.append("n c").append(k).append(" : c").append(k).append(" {}\n");
        if (heirs)
            text.append("d : b {}\n");
    }
    return text;
}

// `count` short lines, six to a namespace as a form file writes them:
// "group g<k>", "{" on the next line, an assignment, two bare properties
// and "}". Every line ends in CR LF when asked.
inline std::string shortLines(int count, bool crlf = false)
{
    const char* end = crlf ? "\r\n" : "\n";
    std::string text;
    for (int line = 0; line < count; ++line) {
        const std::string k = std::to_string(line / 6);
        switch (line % 6) {
        case 0: text.append("group g").append(k); break;
        case 1: text.append("{"); break;
        case 2: text.append("    name = value").append(k); break;
        case 3: text.append("    flag"); break;
        case 4: text.append("    size big"); break;
        case 5: text.append("}"); break;
        }
        text.append(end);
    }
    return text;
}

}  // namespace propertiestexts
