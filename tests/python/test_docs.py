"""Every public name carries its documentation: help(kovent.Port) and the
rest read as the package's reference."""

import inspect
import pydoc

import pytest

import dunmere
import kovent


def public_members(obj):
    for name, member in inspect.getmembers(obj):
        if name.startswith("_"):
            continue
        if inspect.isclass(obj):
            # Properties and methods of the class and its bases, not data.
            if not (inspect.isfunction(member) or isinstance(
                    inspect.getattr_static(obj, name), property)):
                continue
            member = inspect.getattr_static(obj, name)
        yield name, member


@pytest.mark.parametrize("module", [kovent, dunmere], ids=["kovent", "dunmere"])
def test_every_public_name_has_a_docstring(module):
    missing = []
    assert inspect.getdoc(module)
    for name in module.__all__:
        value = getattr(module, name)
        if not (inspect.isclass(value) or inspect.isfunction(value)):
            continue  # constants and the version
        if not inspect.getdoc(value):
            missing.append(name)
        if inspect.isclass(value):
            for member_name, member in public_members(value):
                if not (member.__doc__ or "").strip():
                    missing.append("%s.%s" % (name, member_name))
    assert missing == []


@pytest.mark.parametrize("module", [kovent, dunmere], ids=["kovent", "dunmere"])
def test_help_on_port_reads_as_a_reference(module):
    text = pydoc.render_doc(module.Port, renderer=pydoc.plaintext)
    for topic in ("Threads:", "close()", "ServoTimeout", "PortClosedError", "signed=True",
                  "timeout_ms", "baudrate", "Lengths:"):
        assert topic in text, topic
