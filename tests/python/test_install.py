"""The package as pip installs it: importable on its own, finding a
library dropped next to its module, and saying so when a command has no
program to run."""

import shutil

import pytest

from _servo_bus.library import library_file_name
from conftest import library_of, run_python


def test_installed_modules_import_from_the_install(installed, tmp_path):
    done = run_python("import kovent, dunmere, _servo_bus\n"
                      "print(kovent.__file__); print(dunmere.__file__)", installed, tmp_path)
    assert done.returncode == 0, done.stderr
    files = done.stdout.split()
    assert len(files) == 2 and all(path.startswith(str(installed)) for path in files), files


def test_installed_module_loads_a_library_next_to_it(installed, module, tmp_path):
    built = library_of(module).path
    file_name = library_file_name(module._KIND.stem, module._KIND.windows_bits)
    folder = installed / module.__name__
    shutil.copyfile(built, folder / file_name)
    try:
        done = run_python("import %s; print(%s.load_library().path)"
                          % (module.__name__, module.__name__), installed, tmp_path,
                          drop=(module.ENV_VAR, "LD_LIBRARY_PATH"))
    finally:
        (folder / file_name).unlink()
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == str(folder / file_name)


def test_installed_workbench_carries_its_page(installed, tmp_path):
    done = run_python("import servo_workbench.static_files as s\n"
                      "print(s.FOLDER); print(s.find('app.js')[0])", installed, tmp_path)
    assert done.returncode == 0, done.stderr
    folder, app = done.stdout.split()
    assert folder.startswith(str(installed)) and app == folder + "/app.js"


@pytest.mark.parametrize("program, status, words", [
    # Installed from the source, not a platform wheel: no native program.
    (None, 127, "carries no rs-bus program"),
    # A file there that will not run (here: not executable).
    (b"not a program", 126, "cannot run"),
])
def test_installed_bus_tool_command_fails_clearly_without_its_program(installed, tmp_path,
                                                                      program, status, words):
    placed = installed / "kovent" / "rs-bus"
    if program is not None:
        placed.write_bytes(program)
    try:
        done = run_python("import sys, kovent.__main__ as tool\nsys.exit(tool.main())",
                          installed, tmp_path)
    finally:
        placed.unlink(missing_ok=True)
    assert done.returncode == status, done.stderr
    assert words in done.stderr and "Traceback" not in done.stderr
