#!/usr/bin/env python3
"""Tests of check_layers.py on small trees of its own making."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def check_tree(files):
    """check_layers.check on a tree holding files (path: text)."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        return check_layers.check(root)


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_includes(self):
        # (file, include, the problem's words or None when it passes)
        cases = [
            ("launcher/run.cc", "base/logging.h", None),
            ("launcher/run.cc", "launcher/run.h", None),
            ("launcher/run.cc", "run.h", None),
            ("base/x.cc", "launcher/run.h", "base/ may not include launcher/"),
            ("process_support/x.cc", "crash_handler/h.h",
             "may not include crash_handler/"),
            ("launcher/run.cc", "testing/fake.h", "includes test code"),
            ("launcher/run_unittest.cc", "testing/fake.h", None),
            ("launcher/run_unittest.cc", "gtest/gtest.h", None),
            ("testing/fake.cc", "gtest/gtest.h", None),
            ("launcher/run.cc", "gtest/gtest.h", "includes a test library"),
            ("testing/host.cc", "tests/fixture.h",
             "test helpers include end-to-end tests"),
            ("tests/e2e.cc", "testing/fake.h", None),
            ("tests/e2e.cc", "launcher/run.h", None),
            # Folders nobody placed in the layers.
            ("launcher/run.cc", "newlib/x.h", "folder the layers do not know"),
            ("tests/e2e.cc", "newlib/x.h", "folder the layers do not know"),
            ("testing/fake.cc", "newlib/x.h", "folder the layers do not know"),
            # Paths that leave the folder without naming where they land.
            ("base/x.cc", "../launcher/run.h", "not a path from the root"),
            ("base/files/x.cc", "../x.h", "not a path from the root"),
            ("testing/fake.cc", "../tests/fixture.h",
             "not a path from the root"),
            ("base/x.cc", "./y.h", "not a path from the root"),
            ("base/x.cc", "base/../launcher/run.h",
             "not a path from the root"),
            ("base/x.cc", "base//y.h", "not a path from the root"),
            ("base/x.cc", "base\\y.h", "not a path from the root"),
            ("base/x.cc", "/usr/include/y.h", "not a path from the root"),
        ]
        for rel, include, expected in cases:
            with self.subTest(file=rel, include=include):
                problems = check_tree(
                    {rel: f'#include <windows.h>\n#include "{include}"\n'})
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(rel, problems[0])
                    self.assertIn(expected, problems[0])

    def test_test_seams(self):
        # (file, text, the seam it names as used, or None when it passes)
        cases = [
            # Declared and defined in product code.
            ("launcher/run.h", "void SetHookForTesting(Hook hook);\n", None),
            ("launcher/run.cc",
             "void SetHookForTesting(Hook hook) { g_hook = hook; }\n", None),
            ("launcher/run.h",
             "class Run {\n public:\n  static void ResetForTesting();\n"
             "  friend void PeekForTesting(Run* run);\n};\n", None),
            ("launcher/run.cc",
             "void Run::ResetForTesting() {\n  cache_.clear();\n}\n", None),
            ("launcher/run.h",
             "std::vector<int> const* ListForTesting() const override;\n",
             None),
            # A seam's body is reached from tests only.
            ("launcher/run.cc",
             "void ResetAllForTesting() {\n  if (x) { ResetForTesting(); }\n"
             "}\n", None),
            # Mentioned, not used.
            ("launcher/run.cc",
             "// Tests call SetHookForTesting(nullptr).\n"
             "const char* k = \"SetHookForTesting()\";\n"
             "/* ResetForTesting(); */\n", None),
            # Used by tests.
            ("launcher/run_unittest.cc",
             "TEST(R, S) { SetHookForTesting(nullptr); }\n", None),
            ("testing/host.cc",
             "int main() { launcher::SetHookForTesting(&Record); }\n", None),
            ("tests/e2e.cc", "void F() { ResetForTesting(); }\n", None),
            # Used by product code.
            ("launcher/run.cc", "void Go() { SetHookForTesting(nullptr); }\n",
             "SetHookForTesting"),
            ("launcher/run.cc",
             "void Go() {\n  launcher::SetHookForTesting(nullptr);\n}\n",
             "SetHookForTesting"),
            ("launcher/run.cc", "void Go() { ::ResetForTesting(); }\n",
             "ResetForTesting"),
            ("launcher/run.cc",
             "void Go() {\n  if (HookedForTesting()) Start();\n}\n",
             "HookedForTesting"),
            ("launcher/run.cc", "int Get() { return ValueForTesting(); }\n",
             "ValueForTesting"),
            ("launcher/run.cc",
             "void Go() { const bool hooked = HookedForTesting(); }\n",
             "HookedForTesting"),
            ("launcher/run.cc", "void Go() { Install(&HookForTesting); }\n",
             "HookForTesting"),
            ("launcher/run.cc",
             "void Go() { run_ ? Start() : ResetForTesting(); }\n",
             "ResetForTesting"),
            ("launcher/run.cc",
             "Run::Run() : hook_(HookForTesting()) {}\n", "HookForTesting"),
            ("launcher/run.h", "inline void Go() { ResetForTesting(); }\n",
             "ResetForTesting"),
            ("base/x.cc", "void Go() {\n  else ResetForTesting();\n}\n",
             "ResetForTesting"),
            # A seam's body ends with its closing brace.
            ("launcher/run.cc",
             "void ResetForTesting() { if (x) { y(); } }\n"
             "void Go() { ResetForTesting(); }\n", "ResetForTesting"),
        ]
        for rel, text, expected in cases:
            with self.subTest(file=rel, text=text):
                problems = check_tree({rel: text})
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(problems, [
                        f"{rel}: product code uses a test seam: {expected}"])

    def test_source_in_a_folder_it_does_not_know(self):
        self.assertEqual(check_tree({
            "newlib/x.cc": '#include "base/logging.h"\n',
            "main.cc": "",
            "base/ok.cc": '#include "base/logging.h"\n',
        }), [
            "main.cc: source in a folder the layers do not know: ./",
            "newlib/x.cc: source in a folder the layers do not know: "
            "newlib/",
        ])

    def test_build_trees_and_hidden_folders_are_not_sources(self):
        self.assertEqual(check_tree({
            "build/CMakeCache.txt": "",
            "build/testing/generated.c": '#include "../x.h"\n',
            ".git/x.cc": '#include "../x.h"\n',
            "base/ok.cc": '#include "base/logging.h"\n',
        }), [])

    # The script checks the tree it sits in and says so in its exit code.
    def test_script_exit_code(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "check_layers.py")
        with open(script, encoding="utf-8") as f:
            source = f.read()
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {
                "tools/check_layers.py": source,
                "base/ok.cc": '#include "base/logging.h"\n',
            })
            run = [sys.executable, os.path.join(root, "tools",
                                                "check_layers.py")]
            passed = subprocess.run(run, capture_output=True, text=True)
            self.assertEqual(passed.returncode, 0, passed.stdout)

            write_tree(root, {"base/bad.cc": '#include "../launcher/run.h"\n'})
            failed = subprocess.run(run, capture_output=True, text=True)
        self.assertEqual(failed.returncode, 1)
        self.assertIn("base/bad.cc: include is not a path from the root: "
                      "../launcher/run.h", failed.stdout)


if __name__ == "__main__":
    unittest.main()
