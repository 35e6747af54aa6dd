"""python/README.md's example, as written there, run by the interpreter of
a fresh virtual environment with the Linux wheel installed, against a
virtual bus, with no library path set."""

import re

import pytest

from conftest import PYTHON_DIR, run_in

README = PYTHON_DIR / "README.md"
EXAMPLE_DEVICE = "/tmp/servo-bus"


def python_section():
    text = README.read_text(encoding="utf-8")
    section = text.split("## Using the libraries from Python", 1)
    if len(section) != 2:
        pytest.fail("python/README.md has no section \"Using the libraries from Python\"")
    return section[1].split("\n## ", 1)[0]


def test_readme_installs_the_wheel_the_dist_build_writes():
    section = python_section()
    install = re.search(r"^    venv/bin/pip install --no-index build/dist/python/(\S+\.whl)$",
                        section, re.M)
    assert install, "no wheel install command in python/README.md"
    assert re.fullmatch(r"servo_bus-1\.0\.0-py3-none-manylinux_2_\d+_x86_64\.whl", install.group(1))


def test_readme_example_runs_against_the_bus(venv, buses, tmp_path):
    block = re.search(r"```python\n(.*?)```", python_section(), re.S)
    assert block, "no python block in python/README.md"
    code = block.group(1)
    assert EXAMPLE_DEVICE in code
    device = buses.start("rs", "--id", "1")
    done = run_in(venv, code.replace(EXAMPLE_DEVICE, device), tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "True\n900\n"
