#!/usr/bin/env python3
"""Fails when an #include crosses the layers the wrong way.

Layers point down only: base <- process_support <- the subsystem libraries
<- the two programs. Each folder below may include itself and the folders
it lists; product code never includes testing/ or tests/. Unit tests
(*_unittest.cc) may include testing/ besides their own folder's layers.
testing/ and tests/ may include anything but each other's direction
(testing/ never includes tests/).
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
TEST_FOLDERS = {"testing", "tests"}
SOURCE = re.compile(r"\.(cc|h|c|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for folder in sorted(set(ALLOWED) | TEST_FOLDERS):
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                is_unittest = name.endswith("_unittest.cc")
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for include in INCLUDE.findall(text):
                    top = include.split("/")[0]
                    if top == folder or "/" not in include:
                        continue
                    if folder == "tests":
                        continue
                    if folder == "testing":
                        if top == "tests":
                            problems.append(f"{rel}: test helpers include "
                                            f"end-to-end tests: {include}")
                        continue
                    if top in TEST_FOLDERS:
                        if not is_unittest:
                            problems.append(f"{rel}: product code includes "
                                            f"test code: {include}")
                        continue
                    if top in ALLOWED and top not in ALLOWED[folder]:
                        problems.append(f"{rel}: {folder}/ may not include "
                                        f"{top}/: {include}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
