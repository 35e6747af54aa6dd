#!/usr/bin/python3
"""Builds the Windows installer (NSIS) and a zip of the same files.

    build_installer.py --x64-tree TREE --x86-tree TREE --version X.Y.Z
                       --source SOURCE_DIR --out DIR [--makensis PATH]

What is installed is what the Windows sub-builds install (`cmake --install
--strip`): the x86-64 tree at the top (bin\\ with the DLLs and the 64-bit
tools, lib\\ with the import libraries, .def files, CMake packages and
pkg-config files, include\\, share\\doc\\) and the i386 library with its own
import libraries and CMake package under x86\\, a prefix of its own, since a
CMake package is for one pointer size. The installer is per user (no
administrator rights: %LOCALAPPDATA%\\Programs\\servo-bus), shows the licence,
installs silently with /S, and registers an uninstaller that removes exactly
the files it installed and the folders they leave empty.
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

NAME = "servo-bus"


def install(tree, prefix, components=None):
    commands = [["cmake", "--install", str(tree), "--prefix", str(prefix), "--strip"]]
    if components:
        commands = [c + ["--component", component] for c in commands for component in components]
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def windows_path(relative):
    return str(relative).replace("/", "\\")


def nsis_script(stage, version, licence, out_file):
    files = sorted(p.relative_to(stage) for p in stage.rglob("*") if p.is_file())
    folders = sorted({p.parent for p in files if str(p.parent) != "."},
                     key=lambda p: (-len(p.parts), str(p)))
    # Every folder up to the top, deepest first, for the uninstaller.
    every = set()
    for folder in folders:
        for i in range(1, len(folder.parts) + 1):
            every.add(Path(*folder.parts[:i]))
    every = sorted(every, key=lambda p: (-len(p.parts), str(p)))

    lines = [
        "Unicode true",
        f'!define NAME "{NAME}"',
        f'!define VERSION "{version}"',
        '!define UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${NAME}"',
        'Name "servo-bus ${VERSION}"',
        f'OutFile "{out_file}"',
        "RequestExecutionLevel user",
        'InstallDir "$LOCALAPPDATA\\Programs\\${NAME}"',
        'InstallDirRegKey HKCU "Software\\${NAME}" "InstallDir"',
        "SetCompressor /SOLID lzma",
        '!include "MUI2.nsh"',
        f'!insertmacro MUI_PAGE_LICENSE "{licence}"',
        "!insertmacro MUI_PAGE_DIRECTORY",
        "!insertmacro MUI_PAGE_INSTFILES",
        "!insertmacro MUI_UNPAGE_CONFIRM",
        "!insertmacro MUI_UNPAGE_INSTFILES",
        '!insertmacro MUI_LANGUAGE "English"',
        f'VIProductVersion "{version}.0"',
        'VIAddVersionKey "ProductName" "servo-bus"',
        'VIAddVersionKey "ProductVersion" "${VERSION}"',
        'VIAddVersionKey "FileVersion" "${VERSION}"',
        'VIAddVersionKey "FileDescription" "servo-bus ${VERSION} installer"',
        'VIAddVersionKey "LegalCopyright" "The servo-bus developers (MIT licence)"',
        "",
        'Section "servo-bus"',
    ]
    current = None
    for f in files:
        folder = f.parent
        if folder != current:
            target = "$INSTDIR" if str(folder) == "." else f"$INSTDIR\\{windows_path(folder)}"
            lines.append(f'  SetOutPath "{target}"')
            current = folder
        lines.append(f'  File "{stage / f}"')
    lines += [
        '  WriteUninstaller "$INSTDIR\\uninstall.exe"',
        '  WriteRegStr HKCU "Software\\${NAME}" "InstallDir" "$INSTDIR"',
        '  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "servo-bus ${VERSION}"',
        '  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"',
        '  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The servo-bus developers"',
        '  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"',
        '  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" \'"$INSTDIR\\uninstall.exe"\'',
        '  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" \'"$INSTDIR\\uninstall.exe" /S\'',
        '  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1',
        '  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1',
        "SectionEnd",
        "",
        'Section "Uninstall"',
    ]
    # Only what was installed: a file the user put in the folder stays, and
    # so does the folder that holds it (RMDir leaves a folder that is not empty).
    lines += [f'  Delete "$INSTDIR\\{windows_path(f)}"' for f in files]
    lines.append('  Delete "$INSTDIR\\uninstall.exe"')
    lines += [f'  RMDir "$INSTDIR\\{windows_path(d)}"' for d in every]
    lines += [
        '  RMDir "$INSTDIR"',
        '  DeleteRegKey HKCU "${UNINSTALL_KEY}"',
        '  DeleteRegKey HKCU "Software\\${NAME}"',
        "SectionEnd",
    ]
    return "\n".join(lines) + "\n"


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--x64-tree", required=True)
    p.add_argument("--x86-tree")
    p.add_argument("--version", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--makensis", default="makensis")
    args = p.parse_args(argv)

    out = Path(args.out)
    work = out / "work"
    shutil.rmtree(work, ignore_errors=True)
    stage = work / f"{NAME}-{args.version}"
    install(args.x64_tree, stage)
    if args.x86_tree:
        install(args.x86_tree, stage / "x86", ["kovent_runtime", "kovent_development"])

    installer = out / f"{NAME}-{args.version}-windows-setup.exe"
    script = work / f"{NAME}.nsi"
    # NSIS shows the licence as it is; CRLF line ends read well in its box.
    licence = work / "LICENSE.txt"
    licence.write_text(Path(args.source, "LICENSE").read_text().replace("\n", "\r\n"), newline="")
    script.write_text(nsis_script(stage, args.version, licence, installer))
    subprocess.run([args.makensis, "-V2", "-WX", str(script)], check=True)

    # The same files in a zip, under one top folder.
    archive = out / f"{NAME}-{args.version}-windows.zip"
    part = archive.with_suffix(".zip.part")
    with zipfile.ZipFile(part, "w", zipfile.ZIP_DEFLATED) as z:
        for path in sorted(stage.rglob("*")):
            if path.is_file():
                z.write(path, path.relative_to(stage.parent))
    os.replace(part, archive)
    shutil.rmtree(work)
    print(installer)
    print(archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())
