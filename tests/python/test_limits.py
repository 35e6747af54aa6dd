"""The length limits each protocol's module keeps of its own are the ones its
library's header states for hosts."""

import re

import pytest

import dunmere
import kovent
from conftest import PYTHON_DIR


def header_limits(library):
    text = (PYTHON_DIR.parent / library / "include" / (library + ".h")).read_text()
    return {name: int(value) for name, value in
            re.findall(r"^#define (\w+_MAX_\w+) (\d+)$", text, re.MULTILINE)}


@pytest.mark.parametrize("module, library, copies", [
    (kovent, "kovent", {"RS_MAX_READ_LENGTH": "_MAX_READ_LENGTH",
                        "RS_MAX_WRITE_LENGTH": "_MAX_WRITE_LENGTH",
                        "RS_MAX_PAYLOAD_LENGTH": "_MAX_PAYLOAD_LENGTH"}),
    (dunmere, "dunmere", {"B3M_MAX_READ_LENGTH": "_MAX_READ_LENGTH",
                          "B3M_MAX_WRITE_END": "_MAX_WRITE_END",
                          "B3M_MAX_SYNC_LENGTH": "_MAX_SYNC_LENGTH"}),
], ids=["kovent", "dunmere"])
def test_the_modules_limits_are_the_headers(module, library, copies):
    stated = header_limits(library)
    assert set(stated) == set(copies), "a limit the module does not keep, or one it lost"
    assert {name: getattr(module, copy) for name, copy in copies.items()} == stated


def test_the_b3m_send_limit_is_the_one_its_header_documents():
    text = (PYTHON_DIR.parent / "dunmere" / "include" / "dunmere.h").read_text()
    documented = re.search(r"payload  length bytes \(0 to (\d+)\)", text)
    assert documented and int(documented.group(1)) == dunmere._MAX_PAYLOAD_LENGTH
