"""Which library file is loaded, from where, and what is said when none is."""

import ctypes
import json
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

from _servo_bus.library import LibraryKind, LibraryNotFoundError, library_file_name, loader_for
from conftest import MODULES, PYTHON_DIR, library_of


@pytest.mark.parametrize("stem, windows_bits, system, bits, name", [
    ("kovent", (64, 32), "Linux", 64, "libkovent.so"),
    ("dunmere", (64,), "Linux", 32, "libdunmere.so"),
    ("kovent", (64, 32), "Windows", 64, "kovent_x64.dll"),
    ("kovent", (64, 32), "Windows", 32, "kovent_x32.dll"),
    ("dunmere", (64,), "Windows", 64, "dunmere_x64.dll"),
])
def test_file_name_for_platform_and_bitness(stem, windows_bits, system, bits, name):
    assert library_file_name(stem, windows_bits, system, bits) == name


def test_no_file_name_for_a_build_that_does_not_exist():
    with pytest.raises(LibraryNotFoundError, match="64-bit Windows only; this Python is 32-bit"):
        library_file_name("dunmere", (64,), "Windows", 32)


@pytest.mark.parametrize("system, bits, convention", [
    ("Linux", 64, "CDLL"), ("Windows", 64, "CDLL"), ("Windows", 32, "WinDLL")])
def test_calling_convention(system, bits, convention, monkeypatch):
    # WinDLL exists only on Windows; stand one in to see it chosen.
    monkeypatch.setattr(ctypes, "WinDLL", type("WinDLL", (), {}), raising=False)
    assert loader_for(system, bits).__name__ == convention


@pytest.fixture
def copies(protocol, tmp_path):
    """Three copies of the protocol's built library, in folders given, env
    and package, and a LibraryKind of the protocol whose package folder is
    the third."""
    module = MODULES[protocol]
    built = library_of(module).path
    file_name = library_file_name(module._KIND.stem, module._KIND.windows_bits)
    places = {}
    for place in ("given", "env", "package"):
        (tmp_path / place).mkdir()
        places[place] = tmp_path / place / file_name
        shutil.copyfile(built, places[place])
    kind = LibraryKind(module._KIND.stem, module._KIND.prefix, module._KIND.names,
                       module._KIND.windows_bits, module.ENV_VAR, str(tmp_path / "package"))
    return kind, places


def test_search_order(copies, monkeypatch):
    kind, places = copies
    monkeypatch.setenv(kind.env_var, str(places["env"]))
    assert kind.load(places["given"]).path == str(places["given"])
    assert kind.load(places["given"].parent).path == str(places["given"])  # its folder will do
    assert kind.load().path == str(places["env"])
    monkeypatch.setenv(kind.env_var, str(places["given"].parent / "missing.so"))
    assert kind.load(places["given"].parent / "missing.so").path == str(places["package"])


def test_default_library_is_loaded_once(copies, monkeypatch):
    kind, places = copies
    monkeypatch.delenv(kind.env_var, raising=False)
    first = kind.load()
    assert first.path == str(places["package"]) and kind.load() is first
    assert kind.load(places["package"]) is first  # the same file, declared once


def load_in_a_fresh_process(kind, given, env_value):
    """kind.load(given) in an interpreter that has loaded no library yet (a
    loaded one would answer the system search by its name); returns the
    LibraryNotFoundError's message and tried list, or None if it loaded."""
    script = textwrap.dedent("""
        import json, sys
        sys.path.insert(0, %r)
        from _servo_bus.library import LibraryKind, LibraryNotFoundError
        kind = LibraryKind(*%r)
        try:
            kind.load(%r)
        except LibraryNotFoundError as error:
            print(json.dumps([str(error), error.tried]))
        else:
            print("null")
    """) % (str(PYTHON_DIR), (kind.stem, kind.prefix, kind.names, kind.windows_bits,
                              kind.env_var, kind.package_dir), str(given))
    env = {key: value for key, value in os.environ.items()
           if key not in (kind.env_var, "LD_LIBRARY_PATH")}
    if env_value is not None:
        env[kind.env_var] = str(env_value)
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                          text=True, check=True)
    return json.loads(done.stdout)


def test_none_found_names_every_place_tried(copies, tmp_path):
    kind, places = copies
    for place in places.values():
        place.unlink()
    message, tried = load_in_a_fresh_process(kind, tmp_path / "given.so", tmp_path / "from-env.so")
    file_name = places["package"].name
    expected = ["%s (given path)" % (tmp_path / "given.so"),
                "%s (%s)" % (tmp_path / "from-env.so", kind.env_var),
                "%s (package folder)" % places["package"],
                "%s (system search path)" % file_name]
    assert [place for place, _ in tried] == expected
    positions = [message.find(place) for place in expected]
    assert -1 not in positions and positions == sorted(positions), message
    assert [why for _, why in tried][:3] == ["no such file"] * 3


def test_a_file_that_is_no_library_is_reported(copies, tmp_path):
    kind, places = copies
    places["package"].unlink()
    bogus = tmp_path / "bogus.so"
    bogus.write_bytes(b"not a shared object")
    message, tried = load_in_a_fresh_process(kind, bogus, None)
    assert tried[0][0] == "%s (given path)" % bogus
    assert tried[0][1] not in ("", "no such file")


def test_the_other_protocols_library_says_which_was_expected(protocol, tmp_path):
    module = MODULES[protocol]
    other = MODULES["b3m" if protocol == "rs" else "rs"]
    wrong = library_of(other).path
    kind = LibraryKind(module._KIND.stem, module._KIND.prefix, module._KIND.names,
                       module._KIND.windows_bits, module.ENV_VAR, str(tmp_path))
    message, tried = load_in_a_fresh_process(kind, wrong, None)
    assert tried[0] == ["%s (given path)" % wrong,
                        "this is the %s library (%s_OpenPort), not the %s library (%s_OpenPort) "
                        "expected" % (other.__name__, other._KIND.prefix, module.__name__,
                                      module._KIND.prefix)]
    assert tried[0][1] in message


def test_a_port_given_the_other_library_says_which_it_needs(buses, module, protocol):
    other = MODULES["b3m" if protocol == "rs" else "rs"]
    with pytest.raises(ValueError, match="%s.Port needs the %s library" % (
            module.__name__, module.__name__)):
        module.Port(buses.start(protocol, "--id", "1"), 115200, library=library_of(other))
