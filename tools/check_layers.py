#!/usr/bin/env python3
"""Fails when an #include crosses the layers the wrong way.

Layers point down only: base <- process_support <- the subsystem libraries
<- the two programs. Each folder below may include itself and the folders
it lists; product code never includes testing/ or tests/. Unit tests
(*_unittest.cc) may include testing/ besides their own folder's layers.
testing/ and tests/ may include anything but each other's direction
(testing/ never includes tests/).

What the check cannot place fails too: a source file in a folder it does
not know, an include of a folder it does not know, and an include that is
not a path from the repository's root ("../x.h", "./x.h", "a/../b.h",
backslashes). An include without a folder names a file beside the includer
or one the build generates there.

Product code may offer a test seam, a function named *ForTesting, by
declaring and defining it, but never use one: any other mention of such a
name in product code (a call, its address taken) fails, except inside the
body of a *ForTesting function, which only tests reach.
"""
import os
import re
import sys

ALLOWED = {
    "base": set(),
    "process_support": {"base"},
    "pe_tag_helper": {"base", "process_support"},
    "device_identity": {"base", "process_support"},
    "crash_handler": {"base", "process_support"},
    "elevation_service": {"base", "process_support", "pe_tag_helper"},
    "data_reporter": {"base", "process_support", "device_identity"},
    "launcher": {"base", "process_support", "pe_tag_helper",
                 "device_identity", "crash_handler", "elevation_service",
                 "data_reporter"},
    "dump_courier": {"base", "process_support", "third_party_stand_ins"},
    # The stand-ins use base's handle owners, nothing else of ours.
    "third_party_stand_ins": {"base"},
}
# tools/ holds the benchmark's programs, test code like testing/.
TEST_FOLDERS = {"testing", "tests", "tools"}
# Libraries outside the tree that some files include with quotes; only test
# code may use them.
TEST_LIBRARIES = {"gtest", "gmock"}
SOURCE = re.compile(r"\.(cc|h|c|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# Comments, literals and preprocessor lines, which hold no use of a seam.
# Raw strings first: they may hold quotes and comment markers.
NOT_CODE = re.compile(
    r'R"([^()\\\s]{0,16})\(.*?\)\1"'
    r'|//[^\n]*|/\*.*?\*/'
    r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
    r'|^[ \t]*#(?:\\\n|[^\n])*',
    re.DOTALL | re.MULTILINE)
TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.]*|::|&&|\S")
SEAM = re.compile(r"\w*ForTesting$")
# Words that start an expression: a seam's name after one of them is used,
# not declared.
EXPRESSION_WORDS = {"return", "throw", "case", "else", "do", "co_return",
                    "co_yield", "co_await", "sizeof", "alignof", "new",
                    "delete", "goto"}
# What may stand before a declared name: its type, qualifiers and
# attributes.
DECLARATOR_PUNCTUATION = {"::", "*", "&", "&&", "<", ">", ",", "[", "]"}


def is_build_tree(path):
    return os.path.exists(os.path.join(path, "CMakeCache.txt"))


def source_files(root):
    """Yields (top folder, path) for every source file below root, skipping
    hidden folders and CMake build trees. Files right in root have the top
    folder ""."""
    for dirpath, dirnames, files in os.walk(root):
        dirnames[:] = sorted(
            d for d in dirnames
            if not d.startswith(".")
            and not is_build_tree(os.path.join(dirpath, d)))
        rel_dir = os.path.relpath(dirpath, root)
        top = "" if rel_dir == "." else rel_dir.split(os.sep)[0]
        for name in sorted(files):
            if SOURCE.search(name):
                yield top, os.path.join(dirpath, name)


def include_problem(folder, include, is_unittest):
    """What is wrong with folder/'s file including include, or None."""
    parts = include.split("/")
    if "\\" in include or include.startswith("/") or any(
            part in ("", ".", "..") for part in parts):
        return f"include is not a path from the root: {include}"
    if len(parts) == 1:
        return None
    top = parts[0]
    is_test_code = folder in TEST_FOLDERS or is_unittest
    if top in TEST_LIBRARIES:
        if is_test_code:
            return None
        return f"product code includes a test library: {include}"
    if top not in ALLOWED and top not in TEST_FOLDERS:
        return f"include of a folder the layers do not know: {include}"
    if top == folder or folder == "tests":
        return None
    if folder in ("testing", "tools"):
        if top == "tests":
            return f"test helpers include end-to-end tests: {include}"
        return None
    if top in TEST_FOLDERS:
        if is_unittest:
            return None
        return f"product code includes test code: {include}"
    if top not in ALLOWED[folder]:
        return f"{folder}/ may not include {top}/: {include}"
    return None


def tokens_of(text):
    return TOKEN.findall(NOT_CODE.sub(" ", text))


def is_identifier(token):
    return token[0].isalpha() or token[0] == "_"


def declares(prefix):
    """Whether the tokens from the start of a statement up to a name make
    that name declared (a type before it) rather than used."""
    if not prefix:
        return False
    for token in prefix:
        if is_identifier(token):
            if token in EXPRESSION_WORDS:
                return False
        elif token not in DECLARATOR_PUNCTUATION and not token[0].isdigit():
            return False
    return True


def closing(tokens, i):
    """The index of the bracket that closes the one at tokens[i]."""
    pair = {"(": ")", "{": "}", "[": "]"}[tokens[i]]
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j] == tokens[i]:
            depth += 1
        elif tokens[j] == pair:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens)


def seam_uses(text):
    """The names of test seams (*ForTesting) that text uses: every mention
    that is neither a declaration nor a definition, outside the bodies of
    seams."""
    tokens = tokens_of(text)
    uses = []
    statement = 0  # where the statement holding token i starts
    seam_body_end = -1  # inside a seam's body up to this token
    i = 0
    while i < len(tokens):
        token = tokens[i]
        if token in (";", "{", "}") or (token == ":" and i > 0):
            statement = i + 1
        if not SEAM.match(token) or i <= seam_body_end:
            i += 1
            continue
        # The qualified name: "Class::Name", "::Name".
        start = i
        while (start >= 1 and tokens[start - 1] == "::"):
            if start >= 2 and is_identifier(tokens[start - 2]) and \
                    tokens[start - 2] not in EXPRESSION_WORDS:
                start -= 2
            else:
                start -= 1
                break
        if not declares(tokens[statement:start]):
            uses.append(token)
            i += 1
            continue
        # Declared or defined: a body after the parameters is the seam's own.
        if i + 1 < len(tokens) and tokens[i + 1] == "(":
            j = closing(tokens, i + 1) + 1
            while j < len(tokens) and tokens[j] not in ("{", ";"):
                j += 1
            if j < len(tokens) and tokens[j] == "{":
                seam_body_end = closing(tokens, j)
        i += 1
    return uses


def check(root):
    """The layer problems of the tree at root, one line each."""
    problems = []
    for folder, path in source_files(root):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        if folder not in ALLOWED and folder not in TEST_FOLDERS:
            problems.append(f"{rel}: source in a folder the layers do not "
                            f"know: {folder or '.'}/")
            continue
        is_unittest = path.endswith("_unittest.cc")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for include in INCLUDE.findall(text):
            problem = include_problem(folder, include, is_unittest)
            if problem:
                problems.append(f"{rel}: {problem}")
        if folder in ALLOWED and not is_unittest:
            for seam in seam_uses(text):
                problems.append(f"{rel}: product code uses a test seam: "
                                f"{seam}")
    return problems


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) with the layers")
        return 1
    print("layers: every include points down, no product code uses a test "
          "seam")
    return 0


if __name__ == "__main__":
    sys.exit(main())
