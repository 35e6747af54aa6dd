#!/usr/bin/env python3
"""Runs the commands of some sections of the documentation as written, in order.

Each SECTION is `FILE:TITLE`, FILE a Markdown file relative to SOURCE_DIR
and TITLE one of its `## ` headings. In each section named on the command line:
  - an indented block is shell commands; each line runs in one bash session
    per section (so `export` and `&` carry over), and a failing one fails the
    test;
  - a ```c, ```cmake or ```python block that the paragraph before it names
    as a file (`host/host.c`, `host/CMakeLists.txt`, `example.py`) is
    written there; a python one is then run by the command that paragraph
    gives for it ("runs with `venv/bin/python example.py`");
  - any other ```python block runs, after the import lines of the section's
    python blocks before it, as typed into one interpreter: the one that ran
    the section's last python file, else `python3`;
  - a ```bat block is a Windows command, listed and not run;
  - every "prints `TEXT`" in the section's prose, and every one-word result
    that a python line `print(...)  # RESULT` promises, must appear in the
    section's output;
  - a table row of the section "Linking from every toolchain" that names
    files of `build/dist/` must name every file there.

The commands run from a scratch copy of the source tree's top folder, in which
build/release is this build tree and build/dist its dist folder, with HOME
a fresh folder there, so that nothing outside the scratch folder is written.
The programs a user has on PATH after installing (servo-sim, rs-bus, b3m-bus,
servo-tap) come from the build tree's folders, which lead PATH.
`python3` is the PYTHON given (Debian's, with its python3-* packages, which
the README's `--system-site-packages` environments lend from).

After a command ending in `&` that names `--link PATH`, the next command
waits until PATH exists, as a person typing the next line would.

The scratch folder is a fresh one under /tmp, not in the build tree: the
documents' commands are typed for a home folder without spaces ($HOME
unquoted), and the build tree may be anywhere. The documents' virtual bus,
/tmp/servo-bus, is one path for every tree on the machine (another test run,
or a user's own bus, may stand there): the commands and files run with it
replaced by a path in the scratch folder (the commands are shown as written).
The scratch folder is removed when every section passed, and kept otherwise.

  run_readme_commands.py SOURCE_DIR BUILD_DIR DIST_DIR WORK PYTHON SECTION...
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import textwrap

DOCUMENTED_BUS = "/tmp/servo-bus"


def sections_of(readme):
    found, name, lines = {}, None, []
    for line in readme.splitlines():
        if line.startswith("## "):
            if name:
                found[name] = lines
            name, lines = line[3:].strip(), []
        elif name:
            lines.append(line)
    if name:
        found[name] = lines
    return found


def blocks_of(lines):
    """Yields ("prose", text), ("shell", lines), ("fence", lang, text) in order."""
    i, prose = 0, []
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^```(\w*)\s*$", line)
        if fence:
            yield ("prose", "\n".join(prose))
            prose = []
            body = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            yield ("fence", fence.group(1), "\n".join(body) + "\n")
            i += 1
            continue
        if line.startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            yield ("prose", "\n".join(prose))
            prose = []
            body = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                if lines[i].strip():
                    body.append(lines[i][4:])
                i += 1
            yield ("shell", body)
            continue
        prose.append(line)
        i += 1
    yield ("prose", "\n".join(prose))


def file_named(prose, lang):
    """The path that the paragraph before a source block names for it, and
    the command that the paragraph gives to run it."""
    paragraph = prose.strip().split("\n\n")[-1]
    names = re.findall(r"`([\w./-]+)`", paragraph)
    wanted = {"c": lambda n: n.endswith(".c"),
              "cmake": lambda n: os.path.basename(n) == "CMakeLists.txt",
              "python": lambda n: n.endswith(".py")}[lang]
    paths = [n for n in names if wanted(n)]
    if not paths:
        return None, None
    path = paths[-1]
    runs = [c for c in re.findall(r"`([^`]+)`", paragraph.replace("\n", " "))
            if " " in c and c.split()[-1] == path]
    return path, (runs[-1] if runs else None)


def script_for(name, lines, root, bus):
    """The section's bash script and the texts its prose says are printed;
    `bus` stands for the documents' virtual bus."""
    steps, expected, prose = [], [], ""
    link_pending = None
    imports = []
    interpreter = "python3"
    for block in blocks_of(lines):
        if block[0] == "prose":
            prose = block[1]
            expected += re.findall(r"prints\s+`([^`]+)`", prose.replace("\n", " "))
            continue
        if block[0] == "fence":
            lang, text = block[1], block[2]
            path, run = file_named(prose, lang) if lang in ("c", "cmake", "python") else (None, None)
            if lang == "python":
                expected += re.findall(r"^\s*print\(.*\)\s+#\s*(\S+)\s*$", text, re.M)
            if path:
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text.replace(DOCUMENTED_BUS, bus))
                print("[%s] wrote %s" % (name, path))
                if lang == "python":
                    if not run:
                        sys.exit("%s: the text names %s but no command that runs it" % (name, path))
                    steps.append((run, run))
                    interpreter = run.split()[0]
                    imports += [l + "\n" for l in text.splitlines()
                                if re.match(r"(import|from\s+\S+\s+import)\s", l)]
            elif lang in ("c", "cmake"):
                sys.exit("%s: a ```%s block whose file the text before it does not name" % (name, lang))
            elif lang == "python":
                # As typed into one interpreter: the imports of the blocks
                # before stand.
                program = ("".join(imports) + text).replace(DOCUMENTED_BUS, bus)
                imports += [l + "\n" for l in text.splitlines() if re.match(r"(import|from\s+\S+\s+import)\s", l)]
                steps.append(("%s - <<'README_PYTHON'\n%sREADME_PYTHON" % (interpreter, program),
                              "%s - <<... (%d lines)" % (interpreter, len(text.splitlines()))))
            elif lang == "bat":
                for line in text.splitlines():
                    print("[%s] Windows only, not run: %s" % (name, line))
            else:
                sys.exit("%s: a ```%s block that this harness does not know how to run" % (name, lang))
            continue
        for command in block[1]:
            steps.append((command.replace(DOCUMENTED_BUS, bus), command))
    # Whatever the section started in the background ends with it, also when a
    # command fails, and before the next section starts.
    body = ["set -euo pipefail",
            "trap 'jobs -p | xargs -r kill 2>/dev/null || true; wait 2>/dev/null || true' EXIT",
            "cd %s" % shlex.quote(root)]
    for command, shown in steps:
        if link_pending:
            body.append("for _ in $(seq 100); do [ -e %s ] && break; sleep 0.05; done"
                        % shlex.quote(link_pending))
            link_pending = None
        body.append("printf '%%s\\n' %s" % shlex.quote("$ " + shown))
        link = re.search(r"--link\s+(\S+)", command) if command.rstrip().endswith("&") else None
        # An earlier bus's link at the same path would end the wait below at
        # once, and the next command would open that bus's device.
        if link:
            body.append("rm -f %s" % shlex.quote(link.group(1)))
        body.append(command)
        link_pending = link.group(1) if link else None
    return "\n".join(body) + "\n", expected


def dist_listing_gaps(lines, dist):
    """Files of the dist folder that the section's table of it leaves out."""
    listed = set()
    for line in lines:
        if not line.startswith("| `"):
            continue
        cell = line.split("|")[1]
        names = re.findall(r"`([^`]+)`", cell)
        full = [n for n in names if not n.startswith(".")]
        listed.update(n.rstrip("/") for n in full)
        # "libkovent.so.<version> ... with its `.so.1` and `.so` links"
        for suffix in (n for n in names if n.startswith(".")):
            for name in full:
                if ".so." in name:
                    listed.add(name[:name.index(".so.")] + suffix)
    return sorted(set(os.listdir(dist)) - listed)


def main():
    source, build, dist, work, python = sys.argv[1:6]
    wanted = []
    for argument in sys.argv[6:]:
        document, _, title = argument.partition(":")
        sections = sections_of(open(os.path.join(source, document), encoding="utf-8").read())
        if title not in sections:
            sys.exit("%s has no section %r" % (document, title))
        wanted.append((title, sections[title]))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    scratch = tempfile.mkdtemp(prefix="servo-readme-", dir="/tmp")
    root = os.path.join(scratch, "tree")
    bus = os.path.join(scratch, "servo-bus")
    os.makedirs(os.path.join(root, "build"))
    os.makedirs(os.path.join(root, "home"))
    os.symlink(os.path.abspath(build), os.path.join(root, "build", "release"))
    os.symlink(os.path.abspath(dist), os.path.join(root, "build", "dist"))
    for name in ("examples", "cmake", "kovent", "dunmere", "core", "sim"):
        os.symlink(os.path.join(source, name), os.path.join(root, name))
    # pip writes its build files into the tree it installs: a copy keeps them
    # out of the sources.
    shutil.copytree(os.path.join(source, "python"), os.path.join(root, "python"),
                    ignore=shutil.ignore_patterns("__pycache__", "*.egg-info", "build"))

    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_LIBRARY_PATH", "PKG_CONFIG_PATH", "KOVENT_LIBRARY", "DUNMERE_LIBRARY",
                        "PYTHONPATH", "VIRTUAL_ENV", "CMAKE_PREFIX_PATH")}
    env["HOME"] = os.path.join(root, "home")
    shim = os.path.join(work, "python-shim")
    os.makedirs(shim)
    os.symlink(python, os.path.join(shim, "python3"))
    installed = [os.path.join(root, "build", "release", *folder.split("/"))
                 for folder in ("tools/servo_sim", "tools/bus", "tools/tap")]
    env["PATH"] = os.pathsep.join([shim] + installed + [env["PATH"]])
    failed = []
    for name, lines in wanted:
        print("== %s" % name, flush=True)
        script, expected = script_for(name, lines, root, bus)
        section_env = dict(env)
        path = os.path.join(work, re.sub(r"\W+", "_", name) + ".sh")
        with open(path, "w") as f:
            f.write(script)
        try:
            run = subprocess.run(["bash", path], env=section_env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=600)
        finally:
            # The next section starts its own bus there.
            try:
                os.remove(bus)
            except FileNotFoundError:
                pass
        print(textwrap.indent(run.stdout, "  "), flush=True)
        if run.returncode != 0:
            failed.append("%s: a command failed (exit %d)" % (name, run.returncode))
        for text in expected:
            if text not in run.stdout:
                failed.append("%s: the text says it prints %r, which did not appear" % (name, text))
    for name, lines in wanted:
        if name == "Linking from every toolchain":
            for missing in dist_listing_gaps(lines, dist):
                failed.append("build/dist/ holds %s, which the list of it leaves out" % missing)
    for failure in failed:
        print("FAILED: " + failure)
    if failed:
        print("The scratch folder is kept: " + scratch)
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
