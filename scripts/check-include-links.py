#!/usr/bin/env python3
"""Checks that every project header a target includes is backed by a link dependency in the CMake graph.

    scripts/check-include-links.py [build-dir]      (default: build)

A file belongs to the targets that compile it; a header to the targets that compile the source of its name
beside it, else to those that compile a source of its folder and to the first library of the nearest
CMakeLists.txt above it. A target T may read a file of target U when T is U or reaches U over link edges
(T's own edges of any kind, from there on PUBLIC or INTERFACE ones, since PRIVATE links do not pass on); this
holds for every file that T's sources include, directly or through other headers. A plug-in (module library)
is never linked: the ids and interfaces of its headers are free to include.

Reads build/compile_commands.json, the files each compilation read as ninja recorded them (`ninja -t deps`,
so after a build, with the preprocessor's choices) and the link graph from `cmake --graphviz`; prints each
include without a link behind it and exits 1 when there is one, or when the build recorded no compilation.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

ADD_LIBRARY = re.compile(r"^\s*add_library\(\s*([A-Za-z0-9_]+)", re.M)
OBJECT = re.compile(r"\s-o\s+(\S*?CMakeFiles/([^/]+)\.dir/\S+)")


def link_graph(build):
    """The link edges, {target: [(dependency, private)]}, and the plug-ins (module libraries)."""
    with tempfile.TemporaryDirectory() as folder:
        dot = os.path.join(folder, "graph.dot")
        subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True, stdout=subprocess.DEVNULL)
        text = open(dot, encoding="utf-8").read()
    nodes = re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)",\s*shape\s*=\s*(\w+)', text)
    names = {node: name for node, name, _ in nodes}
    modules = {name for _, name, shape in nodes if shape == "tripleoctagon"}
    edges = {name: [] for name in names.values()}
    for source, target, attributes in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"\s*(\[[^\]]*\])?', text):
        edges[names[source]].append((names[target], "dotted" in attributes))
    return edges, modules


def compiled_headers(build, objects):
    """(object, target, source, the files its compilation read), from the dependencies ninja recorded."""
    text = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    for block in text.split("\n\n"):
        lines = block.strip().splitlines()
        if not lines:
            continue
        obj = lines[0].split(":")[0]
        if obj in objects:
            target, source = objects[obj]
            yield obj, target, source, [os.path.realpath(line.strip()) for line in lines[1:]]


def reachable(edges, start):
    """Targets whose headers `start` may include."""
    seen = {start}
    frontier = [target for target, _ in edges.get(start, [])]
    while frontier:
        target = frontier.pop()
        if target in seen:
            continue
        seen.add(target)
        frontier.extend(next_target for next_target, private in edges.get(target, []) if not private)
    return seen


def first_library(top, folder):
    """The first library of the nearest CMakeLists.txt at or above folder."""
    while folder.startswith(top):
        lists = os.path.join(folder, "CMakeLists.txt")
        if os.path.exists(lists):
            match = ADD_LIBRARY.search(open(lists, encoding="utf-8").read())
            if match:
                return match.group(1)
        if folder == top:
            break
        folder = os.path.dirname(folder)
    return None


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build"))
    edges, modules = link_graph(build)

    compiled = {}  # source path -> targets compiling it
    objects = {}  # object file, as the build names it -> (target, source)
    for entry in json.load(open(os.path.join(build, "compile_commands.json"), encoding="utf-8")):
        match = OBJECT.search(entry["command"])
        if match:
            source = os.path.realpath(entry["file"])
            compiled.setdefault(source, set()).add(match.group(2))
            objects[match.group(1)] = (match.group(2), source)

    by_folder = {}  # folder -> targets compiling a source in it
    for path, targets in compiled.items():
        by_folder.setdefault(os.path.dirname(path), set()).update(targets)

    owners_of = {}

    def owners(path):
        if path not in owners_of:
            found = set(compiled.get(path, ()))
            stem = os.path.splitext(path)[0]
            for extension in (".cpp", ".cc", ".c"):
                found |= compiled.get(stem + extension, set())
            if not found:
                found = set(by_folder.get(os.path.dirname(path), ()))
                library = first_library(top, os.path.dirname(path))
                if library:
                    found.add(library)
            owners_of[path] = found
        return owners_of[path]

    reach = {}
    faults = set()
    checked = 0
    for obj, target, source, headers in compiled_headers(build, objects):
        checked += 1
        if target not in reach:
            reach[target] = reachable(edges, target)
        for header in headers:
            if not header.startswith(top + os.sep) or header == source:
                continue
            relative = os.path.relpath(header, top)
            if relative.split(os.sep)[0].startswith("build"):
                continue  # generated in a build folder
            owning = owners(header)
            if owning and owning <= modules:
                continue  # a plug-in's ids and interfaces: reached at run time, never linked
            if not owning & reach[target]:
                faults.add(f"{target}: {relative} (in {os.path.relpath(source, top)}; owned by "
                           f"{' or '.join(sorted(owning)) or 'no target'})")
    for fault in sorted(faults):
        print(fault)
    print(f"include links: {checked} compilations checked, {len(faults)} includes without a link")
    if checked == 0:
        print("include links: the build recorded no compilation; build first")
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
