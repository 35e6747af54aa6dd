"""The package's readers of numbers, profiles and saved files against the
tables in tests/cases, which the bus tool's C++ tests run too: one table of
cases, so that the workbench and rs-bus cannot come to read one text two
ways. A refusal is the package's own error, with the words both programs'
messages hold."""

import json
from pathlib import Path

import pytest

from _servo_bus import numbers
from _servo_bus.profile import Profile, ProfileError
from servo_workbench import arguments, memory_file
from servo_workbench.arguments import BadRequest
from servo_workbench.loaded_profile import LoadedProfile

CASES = Path(__file__).resolve().parents[1] / "cases"


def table(name, key):
    return json.loads((CASES / name).read_text(encoding="utf-8"))[key]


def named(key):
    return lambda case: repr(case[key])


@pytest.mark.parametrize("case", table("numbers.json", "whole"), ids=named("text"))
def test_a_whole_number_reads_as_the_bus_tool_reads_it(case):
    got = numbers.whole(case["text"])
    assert (got if got is not None and got <= case["max"] else None) == case["value"]
    # The workbench's query numbers, by the same rule within their range.
    if case["value"] is None:
        with pytest.raises(BadRequest, match="must be a number|must be from"):
            arguments.integer({"n": case["text"]}, "n", 0, case["max"])
    else:
        assert arguments.integer({"n": case["text"]}, "n", 0, case["max"]) == case["value"]


@pytest.mark.parametrize("case", table("numbers.json", "in_unit"), ids=named("text"))
def test_a_value_in_a_unit_reads_as_the_bus_tool_reads_it(case):
    got = numbers.in_unit(case["text"])
    if case["value"] is None:
        assert got is None
    else:
        assert got == pytest.approx(case["value"])


@pytest.mark.parametrize("case", table("profiles.json", "profiles"), ids=named("case"))
def test_a_profile_is_taken_or_refused_as_the_bus_tool_does(case):
    if "error" in case:
        with pytest.raises(ProfileError) as refused:
            Profile.from_dict(case["profile"])
        assert case["error"] in str(refused.value)
        return
    profile = Profile.from_dict(case["profile"])
    assert [[f.name, f.address, f.width, f.signed] for f in profile.fields] == case["fields"]


@pytest.mark.parametrize("case", table("profiles.json", "values"),
                         ids=lambda case: "%s=%r" % (case["field"]["name"], case["text"]))
def test_a_value_typed_for_a_field_is_written_as_the_bus_tool_writes_it(case):
    field = Profile.from_dict({"profile": "case", "fields": [case["field"]]}).fields[0]
    if "error" in case:
        with pytest.raises(BadRequest) as refused:
            LoadedProfile().raw_for(field, case["text"])
        assert case["error"] in str(refused.value)
    else:
        assert field.raw_of(LoadedProfile().raw_for(field, case["text"])) == case["raw"]


@pytest.mark.parametrize("case", table("save_files.json", "cases"), ids=named("case"))
def test_a_saved_file_is_read_as_the_bus_tool_reads_it(case):
    if "error" in case:
        with pytest.raises(BadRequest) as refused:
            memory_file.parse(case["file"], "case.json")
        assert str(refused.value).startswith("case.json: ")
        assert case["error"] in str(refused.value)
        return
    saved = memory_file.parse(case["file"], "case.json")
    held = {str(address): byte for address, byte in enumerate(saved.bytes) if byte is not None}
    assert held == case["bytes"]


@pytest.mark.parametrize("case", table("profiles.json", "texts"),
                         ids=lambda case: "%s=%d" % (case["field"]["name"], case["raw"]))
def test_a_raw_number_is_shown_as_the_bus_tool_shows_it(case):
    field = Profile.from_dict({"profile": "case", "fields": [case["field"]]}).fields[0]
    assert field.text_of(case["raw"]) == case["text"]
