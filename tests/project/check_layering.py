#!/usr/bin/env python3
"""Checks the include graph of the program's sources against the layering rules.

    check_layering.py SOURCE_ROOT BUILD_DIR

Every #include of a project header is resolved to a file and checked against the rules below;
each break is printed as "file:line: ..." and the exit status is 1 when there is any. The build
folder's compile_commands.json tells which target compiles each file under tools/.

The rules, by the folder a file lives in:
  src/data      data only, and no Qt: the engine is shared with the command-line tool
  src/toolkit   data, toolkit
  src/exchange  data, exchange, and no Qt: CSV and vCard, shared with the command-line tool
  src/transfer  data, toolkit, exchange, transfer: File, Import and Export in the program
  src/app       every library
  src/<other>   data, toolkit and its own folder: entry, labels, caption and any folder added
                beside them; siblings never include each other (the main window joins them)
  tools/        the files of quillory-table use data, tools and libraries without Qt (never
                toolkit or app), and no header they reach includes Qt; a file that only another
                target under tools/ compiles (the label printing command, which prints through
                Qt) may use data, toolkit, labels and Qt
  fuzz/         data and exchange, and no Qt (the fuzz build compiles those two alone)
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's headers: <QString>, <QtCore/QString>, <qdrawutil.h>.
QT_HEADER = re.compile(r'^(Qt\w*/|Q[A-Z]\w*$|q\w+\.h$)')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')
TOOL_TARGET = 'quillory-table'
SIBLING_USES = {'data', 'toolkit'}
SRC_USES = {'data': {'data'}, 'toolkit': {'data', 'toolkit'}, 'exchange': {'data', 'exchange'},
            'transfer': {'data', 'toolkit', 'exchange', 'transfer'}}
QT_FREE = {'src/data', 'src/exchange', 'fuzz'}
QT_LIBRARIES = {'src/toolkit', 'src/app'}  # Qt through and through


def project_files(root):
    for top in ('src', 'tools', 'fuzz'):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def includes(root, path):
    """(line number, '<' or '"', name, resolved project path or None) for each include."""
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        lines = f.readlines()
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, name = m.groups()
        candidates = [os.path.join(os.path.dirname(path), name)] if kind == '"' else []
        candidates += [os.path.join('src', name), os.path.join('tools', name)]
        resolved = None
        for c in candidates:
            c = os.path.normpath(c)
            if os.path.isfile(os.path.join(root, c)):
                resolved = c
                break
        yield number, kind, name, resolved


def area(path):
    """'src/data', 'src/entry', 'tools', 'fuzz', ...: the unit the rules speak of."""
    parts = path.split(os.sep)
    return '/'.join(parts[:2]) if parts[0] == 'src' else parts[0]


def src_allowed(folder):
    if folder == 'app':
        return None  # every library
    return SRC_USES.get(folder, SIBLING_USES | {folder})


def tool_targets(build):
    """Maps each source file under tools/ (relative to the root) to the targets compiling it."""
    database = os.path.join(build, 'compile_commands.json')
    if not os.path.isfile(database):
        sys.exit(f'{database}: missing; configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON')
    with open(database) as f:
        entries = json.load(f)
    targets = {}
    for e in entries:
        m = re.search(r'CMakeFiles/([^/]+)\.dir/', e.get('output', '') + ' ' + e['command'])
        if m:
            targets.setdefault(os.path.realpath(e['file']), set()).add(m.group(1))
    return targets


def main():
    root, build = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    files = list(project_files(root))
    graph = {path: list(includes(root, path)) for path in files}
    faults = []

    def fault(path, number, name, why):
        faults.append(f'{path}:{number}: #include {name}: {why}')

    for path in files:
        unit = area(path)
        for number, kind, name, resolved in graph[path]:
            shown = f'{kind}{name}{">" if kind == "<" else chr(34)}'
            if resolved is None:
                if unit in QT_FREE and kind == '<' and QT_HEADER.match(name):
                    fault(path, number, shown, f'{unit} uses no Qt')
                continue
            target = area(resolved)
            if unit.startswith('src/') and target.startswith('src/'):
                uses = src_allowed(unit[4:])
                if uses is not None and target[4:] not in uses:
                    fault(path, number, shown,
                          f'{unit} may use {", ".join(sorted(uses))}, not {target[4:]}')
            elif unit.startswith('src/') and not target.startswith('src/'):
                fault(path, number, shown, f'{unit} may not use {target}')
            elif unit == 'fuzz' and target not in ('src/data', 'src/exchange', 'fuzz'):
                fault(path, number, shown, 'fuzz may use data and exchange only')

    # tools: what each target's sources reach.
    targets = tool_targets(build)
    table_files, other_files = set(), set()
    for path in files:
        if area(path) == 'tools' and path.endswith(('.cpp', '.cc')):
            owners = targets.get(os.path.join(root, path), set())
            (table_files if TOOL_TARGET in owners or not owners else other_files).add(path)

    def reach(starts):
        seen, todo = set(), list(starts)
        while todo:
            path = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            todo += [r for _, _, _, r in graph.get(path, []) if r]
        return seen

    reported = set()
    for path in sorted(reach(table_files)):
        for number, kind, name, resolved in graph[path]:
            shown = f'{kind}{name}{">" if kind == "<" else chr(34)}'
            why = None
            if resolved is None and kind == '<' and QT_HEADER.match(name):
                why = f'{TOOL_TARGET} reaches no Qt (only a separate target under tools/ may)'
            elif resolved and area(path) == 'tools' and area(resolved) in QT_LIBRARIES:
                why = f'{TOOL_TARGET} may use data, tools and libraries without Qt, not ' + \
                    area(resolved)
            if why and (path, number) not in reported:
                reported.add((path, number))
                fault(path, number, shown, why)
    for path in sorted(reach(other_files) - reach(table_files)):
        if area(path) != 'tools':
            continue
        for number, kind, name, resolved in graph[path]:
            shown = f'{kind}{name}{">" if kind == "<" else chr(34)}'
            if resolved and area(resolved) not in ('src/data', 'src/toolkit', 'src/labels',
                                                   'tools'):
                fault(path, number, shown,
                      f'a tools target may use data, toolkit and labels, not {area(resolved)}')

    for line in faults:
        print(line)
    if faults:
        print(f'{len(faults)} include(s) break the layering')
        return 1
    print(f'layering: {len(files)} files, no include breaks it')
    return 0


if __name__ == '__main__':
    sys.exit(main())
