"""The README's Python example, as written there, run with the installed
package against a virtual bus."""

import re

import pytest

from conftest import PYTHON_DIR, library_of, run_python

README = PYTHON_DIR.parent / "README.md"
EXAMPLE_DEVICE = "/tmp/servo-bus"


def readme_example():
    text = README.read_text(encoding="utf-8")
    section = text.split("## Using the libraries from Python", 1)
    if len(section) != 2:
        pytest.fail("README.md has no section \"Using the libraries from Python\"")
    block = re.search(r"```python\n(.*?)```", section[1], re.S)
    assert block, "no python block in the README's Python section"
    return block.group(1)


@pytest.mark.parametrize("protocol", ["rs"])
def test_readme_example_runs_against_the_bus(installed, buses, module, tmp_path):
    code = readme_example()
    assert EXAMPLE_DEVICE in code
    device = buses.start("rs", "--id", "1")
    library = library_of(module).path
    done = run_python(code.replace(EXAMPLE_DEVICE, device), installed, tmp_path,
                      {module.ENV_VAR: library})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "True\n900\n"
